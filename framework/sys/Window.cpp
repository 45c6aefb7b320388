// Window.cpp - placeholder bodies until this area is written.
#include "ZOLTSys.h"

void ZOLTSys::SysInit(const char*) { }
void ZOLTSys::SetScreen(int, int) { }
void ZOLTSys::FlipFull() { }
void ZOLTSys::HiResRender() { }
void ZOLTSys::Force1920() { }
void ZOLTSys::Close() { }
void ZOLTSys::SwapAndPoll() { }
