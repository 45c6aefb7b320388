// Files.cpp - placeholder bodies until this area is written.
#include "ZOLTSys.h"

int ZOLTSys::WriteFile_Sys(const char*) { return 0; }
int ZOLTSys::ReadFile_Sys(const char*) { return 0; }
void ZOLTSys::WriteInt_Sys(int) { }
void ZOLTSys::WriteByte_Sys(char) { }
void ZOLTSys::WriteBytes_Sys(const char*, int) { }
void ZOLTSys::WriteString_Sys(std::string) { }
void ZOLTSys::WriteLine_Sys(std::string) { }
void ZOLTSys::BulkClear_Sys() { }
void ZOLTSys::BulkInt_Sys(int) { }
void ZOLTSys::BulkWrite_Sys() { }
int ZOLTSys::ReadInt_Sys() { return 0; }
int ZOLTSys::ReadByte_Sys() { return 0; }
std::string ZOLTSys::ReadLine_Sys() { return std::string(); }
int ZOLTSys::FilePos_Sys() { return 0; }
int ZOLTSys::FileSeek_Sys(int) { return 0; }
void ZOLTSys::CloseFile_Sys() { }
