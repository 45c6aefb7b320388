// NullSystem.cpp - the headless backend's system side, from the C++
// standard library only: a clock its driver moves, files through
// std::filesystem, folders chosen from the working folder, quit signals
// through std::signal, and an exchange that never reaches a network.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "Backend.h"
#include "Headless.h"
#include "ZOLTSys.h"

namespace fs = std::filesystem;

//------------------------------------------------------------------------
// [SECTION] Clock
//------------------------------------------------------------------------
namespace {
long long Now = 0;
}  // namespace

void headless::SetClock(long long ms) {
    if (ms > Now) Now = ms;
}

void headless::AdvanceClock(long long ms) {
    if (ms > 0) Now += ms;
}

long long ZOLTSys::ClockMs() { return Now; }

// A wait is the clock moving on: nothing else could happen meanwhile.
void ZOLTSys::SleepMs(int ms) { headless::AdvanceClock(ms); }

long long ZOLTSys::WallSeconds() { return (long long)std::time(nullptr); }

bool ZOLTSys::LocalTime_Sys(long long seconds, tm* out) {
    std::time_t t = (std::time_t)seconds;
    const std::tm* parts = std::localtime(&t);
    if (!parts) return false;
    *out = *parts;
    return true;
}

void ZOLTSys::TuneMemory_Sys() {}

// A headless run plays for nobody in particular.
std::string ZOLTSys::SystemUsername() { return std::string(); }

//------------------------------------------------------------------------
// [SECTION] Files
//------------------------------------------------------------------------
FILE* osys::OpenFile(const char* path, const char* mode, int* err) {
    std::error_code ec;
    if (fs::is_directory(fs::u8path(path), ec)) {
        *err = EISDIR;
        return nullptr;
    }
    errno = 0;
    FILE* f = fopen(path, mode);
    if (!f) *err = errno ? errno : ENOENT;
    return f;
}

int osys::FileExists(const char* path) {
    std::error_code ec;
    fs::file_status st = fs::status(fs::u8path(path), ec);
    return !ec && fs::exists(st) && !fs::is_directory(st) ? 1 : 0;
}

int osys::RemoveFile(const char* path) {
    std::error_code ec;
    fs::remove(fs::u8path(path), ec);
    return ec ? -1 : 0;
}

int osys::MakeFolder(const char* path) {
    std::error_code ec;
    fs::create_directory(fs::u8path(path), ec);
    return fs::is_directory(fs::u8path(path), ec) ? 0 : -1;
}

long long osys::FileSize(const char* path) {
    std::error_code ec;
    uintmax_t n = fs::file_size(fs::u8path(path), ec);
    return ec ? -1 : (long long)n;
}

// A plain rename: a headless run keeps no player's files worth a sync.
int osys::ReplaceFile(const char* from, const char* to) {
    std::error_code ec;
    fs::rename(fs::u8path(from), fs::u8path(to), ec);
    return ec ? (ec.value() ? ec.value() : EIO) : 0;
}

std::string osys::ErrorMessage(int err) { return strerror(err); }

void osys::LowerThreadPriority() {}

//------------------------------------------------------------------------
// [SECTION] Folders
//------------------------------------------------------------------------
// Data beside the program, else in the working folder; the player's files
// in QUILLHOP_HOME (a relative one starts at the working folder), else in
// the working folder.
ZOLTSys::FolderChoice ZOLTSys::ChooseFolders(const FolderFacts& f) {
    FolderChoice c;
    c.Data = f.DataBeside ? f.ExeDir : f.WorkDir;
    if (!f.EnvHome.empty()) {
        fs::path home = fs::u8path(f.EnvHome);
        c.Files = home.is_absolute() ? f.EnvHome : (fs::u8path(f.WorkDir) / home).lexically_normal().u8string();
        c.Why = "QUILLHOP_HOME";
    } else {
        c.Files = f.WorkDir;
        c.Why = "the working folder";
    }
    return c;
}

ZOLTSys::FolderChoice ZOLTSys::LocateFolders_Sys(const char* argv0, int& err) {
    FolderFacts f;
    std::error_code ec;
    f.WorkDir = fs::current_path(ec).u8string();
    if (f.WorkDir.empty()) f.WorkDir = ".";
    fs::path exe = fs::u8path(argv0 ? argv0 : "");
    f.ExeDir = exe.has_parent_path() ? exe.parent_path().u8string() : f.WorkDir;
    f.DataBeside = fs::is_directory(fs::u8path(f.ExeDir) / "Data", ec);
    const char* home = getenv("QUILLHOP_HOME");
    f.EnvHome = home ? home : "";
    FolderChoice c = ChooseFolders(f);
    err = 0;
    fs::create_directories(fs::u8path(c.Files), ec);
    if (!fs::is_directory(fs::u8path(c.Files), ec)) err = ENOTDIR;
    return c;
}

std::string osys::PlayerReason(int err) {
    switch (err) {
    case ENOSPC: return "disk full";
    case EROFS: return "read-only disk";
    case EACCES: case EPERM: return "folder not writable";
    default: return "";
    }
}

//------------------------------------------------------------------------
// [SECTION] Quit signals
//------------------------------------------------------------------------
namespace {
volatile std::sig_atomic_t QuitSignal = 0;
void OnQuitSignal(int sig) { QuitSignal = sig; }
}  // namespace

void ZOLTSys::CatchQuitSignals_Sys() {
    std::signal(SIGTERM, OnQuitSignal);
    std::signal(SIGINT, OnQuitSignal);
}

int ZOLTSys::QuitSignal_Sys() { return (int)QuitSignal; }

//------------------------------------------------------------------------
// [SECTION] Exchange
//------------------------------------------------------------------------
// No sockets: every exchange ends at once with no reply.
void ZOLTSys::URLData(std::string, std::string) {
    URLGrabbed.clear();
    Debuglog("HTTP: [connect] no network in a headless run");
}

void ZOLTSys::URLDataOld(std::string host, std::string pathAndQuery) { URLData(host, pathAndQuery); }

void ZOLTSys::URLSend(std::string host, const URLRequest& req) { URLData(host, req.target); }

void ZOLTSys::URLStart(std::string host, std::string pathAndQuery) {
    URLState = 1;
    URLData(host, pathAndQuery);
    URLState = 2;
}

void ZOLTSys::URLStartRequest(std::string host, const URLRequest& req) {
    URLState = 1;
    URLSend(host, req);
    URLState = 2;
}

int ZOLTSys::OpenBrowser_Sys(std::string) {
    Debuglog("Browser: [address] refused: no browser in a headless run");
    return -1;
}

void ZOLTSys::KeepFiles_Sys() {}
std::string ZOLTSys::StorageTrouble_Sys() { return std::string(); }
