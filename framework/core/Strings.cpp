// Strings.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

const char* ZOLTCore::fstr(const char*, ...) { return ""; }
int ZOLTCore::tstr(const char*, ...) { return 0; }
std::string ZOLTCore::Hex(int) { return std::string(); }
int ZOLTCore::HexToInt(std::string) { return 0; }
std::string ZOLTCore::Bin(int) { return std::string(); }
int ZOLTCore::BinToInt(std::string) { return 0; }
int ZOLTCore::StrToInt(std::string) { return 0; }
int ZOLTCore::ToInt(std::string) { return 0; }
int ZOLTCore::Char64(int) { return 0; }
int ZOLTCore::Char64b(int) { return 0; }
int ZOLTCore::Int64(char) { return 0; }
std::string ZOLTCore::Char64x4(long) { return std::string(); }
int ZOLTCore::Int64x4(const char*) { return 0; }
std::string ZOLTCore::iniLeft(std::string) { return std::string(); }
std::string ZOLTCore::iniRight(std::string) { return std::string(); }
std::string ZOLTCore::Trim(std::string) { return std::string(); }
std::string ZOLTCore::Mid(std::string, int, int) { return std::string(); }
std::string ZOLTCore::Left(std::string, int) { return std::string(); }
std::string ZOLTCore::Right(std::string, int) { return std::string(); }
std::string ZOLTCore::LeftPad(std::string, unsigned, char) { return std::string(); }
std::string ZOLTCore::RightPad(std::string, unsigned, char) { return std::string(); }
std::string ZOLTCore::Strip(std::string) { return std::string(); }
int ZOLTCore::SixDigitString(std::string) { return 0; }
std::string ZOLTCore::SixDigitString(long) { return std::string(); }
std::string ZOLTCore::SixDigitString(long, long) { return std::string(); }
std::string ZOLTCore::SixDigitString(long, long, long) { return std::string(); }
std::string ZOLTCore::PackRuns(std::string) { return std::string(); }
std::string ZOLTCore::UnpackRuns(std::string) { return std::string(); }
std::string ZOLTCore::Split(std::string, char, int) { return std::string(); }
int ZOLTCore::SplitCount(std::string, char) { return 0; }
int ZOLTCore::Checksum(std::string, int) { return 0; }
int ZOLTCore::Checksum(std::string) { return 0; }
const char* ZOLTCore::nth(int) { return ""; }
