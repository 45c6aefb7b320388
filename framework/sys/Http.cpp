// Http.cpp - placeholder bodies until this area is written.
#include "ZOLTSys.h"

void ZOLTSys::URLData(std::string, std::string) { }
void ZOLTSys::URLDataOld(std::string, std::string) { }
int ZOLTSys::OpenBrowser_Sys(std::string) { return 0; }
