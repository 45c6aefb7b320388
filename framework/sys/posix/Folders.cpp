// Folders.cpp - where the program's data and the player's files live, and
// the quit signals.
//
// Notes: finding the folders is split in two: reading the facts from the
// system (the executable's real path, which folders exist and are
// writable, the environment) and choosing from those facts, which is pure
// and tested on its own.
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Backend.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Reading the facts
//------------------------------------------------------------------------
namespace {

bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The real path of p (links resolved), or "" when it does not resolve.
std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    if (p.empty() || !realpath(p.c_str(), buf)) return std::string();
    return buf;
}

std::string FolderOf(const std::string& file) {
    size_t cut = file.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : file.substr(0, cut);
}

// The executable's real folder: /proc/self/exe first; then the command
// line's path, looked up on PATH when it has no folder part.
std::string ExeFolder(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        std::string real = RealPath(buf);
        if (!real.empty()) return FolderOf(real);
    }
    std::string arg = argv0 ? argv0 : "";
    if (arg.find('/') == std::string::npos) {
        const char* path = getenv("PATH");
        std::string dirs = path ? path : "";
        size_t at = 0;
        while (!arg.empty() && at <= dirs.size()) {
            size_t end = dirs.find(':', at);
            if (end == std::string::npos) end = dirs.size();
            std::string cand = (end > at ? dirs.substr(at, end - at) : std::string(".")) + "/" + arg;
            if (access(cand.c_str(), X_OK) == 0) {
                arg = cand;
                break;
            }
            at = end + 1;
        }
    }
    std::string real = RealPath(arg);
    if (!real.empty()) return FolderOf(real);
    return arg.find('/') == std::string::npos ? "." : FolderOf(arg);
}

// Creates path and its missing parents (new folders private to the user).
// Returns 0 or the errno of the step that failed.
int MakeFolders(const std::string& path) {
    if (path.empty()) return ENOENT;
    if (IsDir(path)) return 0;
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (IsDir(part)) continue;
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return IsDir(path) ? 0 : ENOTDIR;
}

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Choosing the folders
//------------------------------------------------------------------------
// Data beside the executable (a portable copy or the build folder) wins
// over a prefix install's share folder. The player's files follow the
// override, then a writable portable copy, then the per-user data folder.
ZOLTSys::FolderChoice ZOLTSys::ChooseFolders(const FolderFacts& f) {
    FolderChoice c;
    bool portable = f.DataBeside;
    if (f.DataBeside) c.Data = f.ExeDir;
    else if (f.DataShared) c.Data = f.SharedDir;
    else c.Data = f.ExeDir;
    if (!f.EnvHome.empty() && f.EnvHome[0] != '/' && !f.WorkDir.empty()) {
        // Made absolute once, so the folder stays the same whatever the
        // working folder later is, and the log names the real place.
        std::string rel = f.EnvHome;
        while (rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
        c.Files = f.WorkDir + (f.WorkDir.back() == '/' ? "" : "/") + rel;
        c.Why = "QUILLHOP_HOME, relative to the working folder";
    } else if (!f.EnvHome.empty()) {
        c.Files = f.EnvHome;
        c.Why = "QUILLHOP_HOME";
    } else if (portable && f.ExeWritable) {
        c.Files = f.ExeDir;
        c.Why = "beside the program";
    } else {
        // Only an absolute XDG_DATA_HOME counts; otherwise the default
        // under the home folder.
        std::string base = f.XdgDataHome;
        if (base.empty() || base[0] != '/') base = f.UserHome.empty() ? std::string() : f.UserHome + "/.local/share";
        c.Files = base.empty() ? std::string("/tmp/quillhop-") + std::to_string((long long)getuid()) : base + "/quillhop";
        c.Why = "the user's data folder";
    }
    return c;
}

// Reads the facts for argv0 and this process's environment, chooses, and
// creates the player's folder when missing (err = the errno if that failed).
ZOLTSys::FolderChoice ZOLTSys::LocateFolders_Sys(const char* argv0, int& err) {
    FolderFacts f;
    f.ExeDir = ExeFolder(argv0);
    f.DataBeside = IsDir(f.ExeDir + "/Data");
    std::string shared = RealPath(f.ExeDir + "/../share/quillhop");
    f.DataShared = !shared.empty() && IsDir(shared + "/Data");
    f.SharedDir = shared;
    f.ExeWritable = access(f.ExeDir.c_str(), W_OK) == 0;
    f.EnvHome = Env("QUILLHOP_HOME");
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) f.WorkDir = cwd;
    f.XdgDataHome = Env("XDG_DATA_HOME");
    f.UserHome = Env("HOME");
    if (f.UserHome.empty()) {
        passwd* pw = getpwuid(getuid());
        if (pw && pw->pw_dir) f.UserHome = pw->pw_dir;
    }
    FolderChoice c = ChooseFolders(f);
    err = MakeFolders(c.Files);
    return c;
}

std::string osys::PlayerReason(int err) {
    switch (err) {
    case ENOSPC: case EDQUOT: return "disk full";
    case EROFS: return "read-only disk";
    case EACCES: case EPERM: return "folder not writable";
    default: return "";
    }
}

//------------------------------------------------------------------------
// [SECTION] Quit signals
//------------------------------------------------------------------------
namespace {

volatile sig_atomic_t QuitSignal = 0;

// Only records the signal: the loop sees it and quits the ordinary way. A
// second one of the same kind ends the process at once (SA_RESETHAND).
void OnQuitSignal(int sig) { QuitSignal = sig; }

}  // namespace

// SIGTERM, SIGINT and SIGHUP request a quit instead of ending the process.
void ZOLTSys::CatchQuitSignals_Sys() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

// The quit signal received, or 0.
int ZOLTSys::QuitSignal_Sys() { return (int)QuitSignal; }
