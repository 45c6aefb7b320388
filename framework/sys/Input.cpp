// Input.cpp - placeholder bodies until this area is written.
#include "ZOLTSys.h"

void ZOLTSys::PollInputB(int) { }
void ZOLTSys::PollRedef() { }
void ZOLTSys::FlushKeys() { }
int ZOLTSys::IsBut(int) { return 0; }
float ZOLTSys::vKey(int) { return 0; }
float ZOLTSys::vKey(int, int) { return 0; }
void ZOLTSys::DefineKey(int, int) { }
void ZOLTSys::ClearKeys() { }
void ZOLTSys::LockAll() { }
int ZOLTSys::AnyKey() { return 0; }
std::string ZOLTSys::ButtonName(int) { return std::string(); }
void ZOLTSys::BumpCursorSys() { }
