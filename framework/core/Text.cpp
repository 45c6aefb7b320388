// Text.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

void ZOLTCore::Text(float, float, std::string) { }
void ZOLTCore::Text(float, float, std::string, float) { }
void ZOLTCore::Text(float, float, std::string, float, float) { }
void ZOLTCore::Text(float, float, const char*) { }
void ZOLTCore::Text(float, float, const char*, float) { }
void ZOLTCore::Text(float, float, const char*, float, float) { }
void ZOLTCore::Text(float, float, int) { }
void ZOLTCore::Text(float, float, int, float) { }
void ZOLTCore::Text(float, float, int, float, float) { }
void ZOLTCore::Text(float, float, float) { }
void ZOLTCore::Text(float, float, float, float) { }
void ZOLTCore::Text(float, float, float, float, float) { }
void ZOLTCore::Text(float, float, char) { }
void ZOLTCore::Text(float, float, char, float) { }
void ZOLTCore::Text(float, float, char, float, float) { }
float ZOLTCore::StringWidth(std::string) { return 0; }
float ZOLTCore::StringWidth(char) { return 0; }
float ZOLTCore::CharWidth(char) { return 0; }
