// Files.cpp - placeholder bodies until this area is written.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

int ZOLTCore::WriteFile(std::string) { return 0; }
int ZOLTCore::ReadFile(std::string) { return 0; }
void ZOLTCore::WriteInt(int) { }
void ZOLTCore::WriteByte(char) { }
void ZOLTCore::WriteBytes(char*, int) { }
void ZOLTCore::WriteString(std::string) { }
void ZOLTCore::WriteLine(std::string) { }
void ZOLTCore::BulkClear() { }
void ZOLTCore::BulkInt(int) { }
void ZOLTCore::BulkWrite() { }
int ZOLTCore::ReadInt() { return 0; }
int ZOLTCore::ReadByte() { return 0; }
std::string ZOLTCore::ReadLine() { return std::string(); }
int ZOLTCore::ReadString() { return 0; }
int ZOLTCore::FilePos() { return 0; }
int ZOLTCore::FileSeek(int) { return 0; }
void ZOLTCore::CloseFile() { }
