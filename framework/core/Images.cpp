// Images.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

void ZOLTCore::LoadImg(int, std::string, int) { }
void ZOLTCore::LoadImgFull(int, std::string, int) { }
void ZOLTCore::LoadFont(int, std::string) { }
void ZOLTCore::CreateBuffer(int, int) { }
void ZOLTCore::BufferCLS(int) { }
void ZOLTCore::BufferFill(int, int, int, int, int) { }
void ZOLTCore::BufferLine(int, float, float, float, float) { }
void ZOLTCore::BufferPlot(int, float, float) { }
void ZOLTCore::BufferTile(int, int, float, float, int) { }
void ZOLTCore::TakeScreenshot() { }
void ZOLTCore::CopyBuffer() { }
