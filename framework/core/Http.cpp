// Http.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

std::string ZOLTCore::GetURL(std::string, std::string, std::string) { return std::string(); }
int ZOLTCore::OpenBrowser(std::string) { return 0; }
