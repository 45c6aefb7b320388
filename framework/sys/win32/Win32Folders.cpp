// Win32Folders.cpp - where the program's data and the player's files live
// on Windows: Data beside quillhop.exe, the player's files in
// %APPDATA%\Quillhop (or QUILLHOP_HOME).
//
// Notes: reading the facts (the executable's path, the environment, which
// folders exist) is apart from choosing, which is pure.
#include <windows.h>

#include <cerrno>
#include <string>

#include "Backend.h"
#include "Wide.h"
#include "ZOLTSys.h"

namespace {

bool IsDir(const std::string& path) {
    DWORD a = GetFileAttributesW(win::Wide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Env(const wchar_t* name) {
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    return n > 0 && n < 32768 ? win::Narrow(std::wstring(buf, n)) : std::string();
}

// "C:\..." or "\\server\..." (or either slash): not relative to anything.
bool Absolute(const std::string& p) {
    if (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) return true;
    return p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/');
}

std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    char last = a.back();
    return a + (last == '\\' || last == '/' ? "" : "\\") + b;
}

// Creates path and its missing parents; 0 or an error code.
int MakeFolders(const std::string& path) {
    if (path.empty()) return ENOENT;
    if (IsDir(path)) return 0;
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '\\' && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (part.size() <= 3 && part.size() >= 2 && part[1] == ':') continue;   // the drive
        if (part.size() <= 2 || IsDir(part)) continue;
        if (!CreateDirectoryW(win::Wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return win::LastError();
    }
    return IsDir(path) ? 0 : ENOTDIR;
}

}  // namespace

ZOLTSys::FolderChoice ZOLTSys::ChooseFolders(const FolderFacts& f) {
    FolderChoice c;
    c.Data = f.ExeDir;
    if (!f.EnvHome.empty() && !Absolute(f.EnvHome) && !f.WorkDir.empty()) {
        std::string rel = f.EnvHome;
        while (rel.compare(0, 2, ".\\") == 0 || rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
        c.Files = Join(f.WorkDir, rel);
        c.Why = "QUILLHOP_HOME, relative to the working folder";
    } else if (!f.EnvHome.empty()) {
        c.Files = f.EnvHome;
        c.Why = "QUILLHOP_HOME";
    } else if (Absolute(f.AppData)) {
        c.Files = Join(f.AppData, "Quillhop");
        c.Why = "the user's application data folder";
    } else {
        c.Files = f.ExeDir;
        c.Why = "beside the program";
    }
    return c;
}

ZOLTSys::FolderChoice ZOLTSys::LocateFolders_Sys(const char*, int& err) {
    FolderFacts f;
    std::wstring exe(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &exe[0], (DWORD)exe.size());
    exe.resize(n < exe.size() ? n : 0);
    std::string path = win::Narrow(exe);
    size_t cut = path.find_last_of("\\/");
    f.ExeDir = cut == std::string::npos ? "." : path.substr(0, cut);
    f.DataBeside = IsDir(f.ExeDir + "\\Data");
    f.EnvHome = Env(L"QUILLHOP_HOME");
    wchar_t cwd[32768];
    DWORD w = GetCurrentDirectoryW(32768, cwd);
    if (w > 0 && w < 32768) f.WorkDir = win::Narrow(std::wstring(cwd, w));
    f.AppData = Env(L"APPDATA");
    f.UserHome = Env(L"USERPROFILE");
    FolderChoice c = ChooseFolders(f);
    err = MakeFolders(c.Files);
    return c;
}
