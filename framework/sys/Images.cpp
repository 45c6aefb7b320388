// Images.cpp - placeholder bodies until this area is written.
#include "ZOLTSys.h"

void ZOLTSys::GetPNG(int, const char*, unsigned) { }
void ZOLTSys::Buffer_Create(int, int) { }
void ZOLTSys::Buffer_Fill(int, int, int, int, int) { }
void ZOLTSys::Buffer_Line(int, float, float, float, float, int, int, int, int) { }
void ZOLTSys::Buffer_Plot(int, float, float, int, int, int, int) { }
void ZOLTSys::Buffer_Tile(int, int, float, float, int) { }
void ZOLTSys::Screenshot() { }
void ZOLTSys::GrabBuffer() { }
void ZOLTSys::ScreenToBuffer() { }
void ZOLTSys::SavePNG(const char*, int, unsigned, unsigned) { }
