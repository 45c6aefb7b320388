// Files.cpp - the engine's file calls: names relative to the home folder,
// everything else forwarded to the platform file layer.
#include <cstring>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace {

// home + "/" + name.
std::string HomePath(const char* home, const std::string& name) {
    std::string path(home, strnlen(home, 4100));
    path += '/';
    path += name;
    return path;
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Opening and closing
//------------------------------------------------------------------------
// Opens home/name for binary writing; 1 on success.
int ZOLTCore::WriteFile(std::string name) { return ASys.WriteFile_Sys(HomePath(home, name).c_str()); }
// Opens home/name for binary reading; 1 on success.
int ZOLTCore::ReadFile(std::string name) { return ASys.ReadFile_Sys(HomePath(home, name).c_str()); }
void ZOLTCore::CloseFile() { ASys.CloseFile_Sys(); }

//------------------------------------------------------------------------
// [SECTION] Writing
//------------------------------------------------------------------------
void ZOLTCore::WriteInt(int v) { ASys.WriteInt_Sys(v); }
void ZOLTCore::WriteByte(char c) { ASys.WriteByte_Sys(c); }
void ZOLTCore::WriteBytes(char* data, int len) { ASys.WriteBytes_Sys(data, len); }
void ZOLTCore::WriteString(std::string s) { ASys.WriteString_Sys(s); }
void ZOLTCore::WriteLine(std::string s) { ASys.WriteLine_Sys(s); }
void ZOLTCore::BulkClear() { ASys.BulkClear_Sys(); }
void ZOLTCore::BulkInt(int v) { ASys.BulkInt_Sys(v); }
void ZOLTCore::BulkWrite() { ASys.BulkWrite_Sys(); }

//------------------------------------------------------------------------
// [SECTION] Reading
//------------------------------------------------------------------------
int ZOLTCore::ReadInt() { return ASys.ReadInt_Sys(); }
int ZOLTCore::ReadByte() { return ASys.ReadByte_Sys(); }
std::string ZOLTCore::ReadLine() { return ASys.ReadLine_Sys(); }

// Reads a line into the next formatting buffer; returns that buffer's number.
int ZOLTCore::ReadString() {
    std::string line = ASys.ReadLine_Sys();
    fstrAt = ((fstrAt % kFstrCount) + kFstrCount + 1) % kFstrCount;
    char* buf = FstrBuf(fstrAt);
    size_t n = line.size() < (size_t)kFstrSize - 1 ? line.size() : (size_t)kFstrSize - 1;
    memcpy(buf, line.data(), n);
    buf[n] = 0;
    return fstrAt;
}

int ZOLTCore::FilePos() { return ASys.FilePos_Sys(); }
int ZOLTCore::FileSeek(int pos) { return ASys.FileSeek_Sys(pos); }

// Replaces home/final by home/part once part is complete (see the header).
int ZOLTCore::ReplaceFile(std::string part, std::string final, long long size) {
    std::string from = std::string(home) + "/" + part;
    std::string to = std::string(home) + "/" + final;
    return ASys.ReplaceFile_Sys(from.c_str(), to.c_str(), size);
}
