// Present.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

void ZOLTCore::BufferGame() { }
void ZOLTCore::RenderGame(float&, float&) { }
void ZOLTCore::SetWindow(int, int) { }
void ZOLTCore::FlipFullscreen() { }
