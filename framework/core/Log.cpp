// Log.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

int ZOLTCore::Print(const char*) { return 0; }
int ZOLTCore::Debuglog(const char*) { return 0; }
int ZOLTCore::DebugLog(const char*) { return 0; }
int ZOLTCore::Debug(const char*) { return 0; }
int ZOLTCore::Date_Day() { return 0; }
int ZOLTCore::Date_Month() { return 0; }
int ZOLTCore::Date_Year() { return 0; }
int ZOLTCore::Time_Hour() { return 0; }
int ZOLTCore::Time_Minute() { return 0; }
int ZOLTCore::Time_Second() { return 0; }
std::string ZOLTCore::Date_str() { return std::string(); }
std::string ZOLTCore::Time_str() { return std::string(); }
std::string ZOLTCore::DateTime_str() { return std::string(); }
std::string ZOLTCore::DateTime_file() { return std::string(); }
std::string ZOLTCore::DateTime_fileb() { return std::string(); }
std::string ZOLTCore::MyName() { return std::string(); }
void ZOLTCore::SetTitle(std::string) { }
std::string ZOLTCore::GetTitle() { return std::string(); }
