// Scramble.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

void ZOLTCore::SetKeyword(std::string) { }
void ZOLTCore::Rescramble() { }
std::string ZOLTCore::ScrambleTxt(std::string) { return std::string(); }
std::string ZOLTCore::UnscrambleTxt(std::string) { return std::string(); }
void ZOLTCore::SetNum(int) { }
int ZOLTCore::GetNum() { return 0; }
