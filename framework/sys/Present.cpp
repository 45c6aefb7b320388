// Present.cpp - placeholder bodies until this area is written.
#include "ZOLTSys.h"

void ZOLTSys::RenderBuffer() { }
void ZOLTSys::RenderSys(float) { }
