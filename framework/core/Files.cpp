// Files.cpp - the engine's file calls: names relative to the home folder,
// everything else forwarded to the platform file layer.
#include <cstdio>
#include <cstring>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace {

// folder + "/" + name.
std::string HomePath(const char* folder, const std::string& name) {
    std::string path(folder, strnlen(folder, 4100));
    path += '/';
    path += name;
    return path;
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Opening and closing
//------------------------------------------------------------------------
// The folder of the player's files.
const char* ZOLTCore::FilesFolder() { return userHome[0] ? userHome : home; }

// Opens name in the player's folder for binary writing; 1 on success.
int ZOLTCore::WriteFile(std::string name) { return ASys.WriteFile_Sys(HomePath(FilesFolder(), name).c_str()); }
// Opens name for binary reading; 1 on success. Names under "Data/" are the
// game's own files and come from the data folder, all others from the
// player's folder.
int ZOLTCore::ReadFile(std::string name) {
    const char* folder = name.compare(0, 5, "Data/") == 0 ? home : FilesFolder();
    return ASys.ReadFile_Sys(HomePath(folder, name).c_str());
}
int ZOLTCore::CloseFile() { return ASys.CloseFile_Sys(); }
int ZOLTCore::FileError() { return ASys.FileError_Sys(); }
std::string ZOLTCore::FileErrorText(int err) { return ZOLTSys::ErrorText(err); }
int ZOLTCore::FileExists(std::string name) { return ASys.FileExists_Sys(HomePath(FilesFolder(), name).c_str()); }
int ZOLTCore::RemoveFile(std::string name) { return ASys.RemoveFile_Sys(HomePath(FilesFolder(), name).c_str()); }
int ZOLTCore::MakeFolder(std::string name) { return ASys.MakeFolder_Sys(HomePath(FilesFolder(), name).c_str()); }
int ZOLTCore::ReadAll(std::string name, std::vector<unsigned char>& out, size_t max) {
    // An absolute name is taken as it is (a replay named on a command line).
    std::string path = !name.empty() && name[0] == '/' ? name : HomePath(FilesFolder(), name);
    return ASys.ReadAll_Sys(path.c_str(), out, max);
}
int ZOLTCore::WriteAll(std::string name, const std::vector<unsigned char>& data) {
    return ASys.WriteAll_Sys(HomePath(FilesFolder(), name).c_str(), data.data(), data.size());
}
std::string ZOLTCore::StorageTrouble() { return ASys.StorageTrouble_Sys(); }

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

// Replaces final by part once part is complete (see the header).
int ZOLTCore::ReplaceFile(std::string part, std::string final, long long size) {
    int rc = ASys.ReplaceFile_Sys(HomePath(FilesFolder(), part).c_str(), HomePath(FilesFolder(), final).c_str(), size);
    // A finished file is the moment the folder is whole again: where files
    // need copying to lasting storage, this is when.
    if (rc == 0) ASys.KeepFiles_Sys();
    return rc;
}

//------------------------------------------------------------------------
// [SECTION] Program folders and quit signals
//------------------------------------------------------------------------
// Sets home (the folder holding Data/) and the player's folder from the
// program's path; why names the choice for the log.
int ZOLTCore::FindFolders(const char* path, std::string& why) {
    int err = 0;
    ZOLTSys::FolderChoice c = ASys.LocateFolders_Sys(path, err);
    snprintf(home, sizeof home, "%s", c.Data.c_str());
    snprintf(userHome, sizeof userHome, "%s", c.Files.c_str());
    why = c.Why;
    return err;
}

void ZOLTCore::CatchQuitSignals() { ASys.CatchQuitSignals_Sys(); }
int ZOLTCore::QuitSignalled() { return ASys.QuitSignal_Sys(); }
