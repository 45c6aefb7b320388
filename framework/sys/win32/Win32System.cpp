// Win32System.cpp - the clock, the login name, a worker's priority, the
// console's quit requests and the wording of errors, on Windows.
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "Backend.h"
#include "Wide.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Text and errors
//------------------------------------------------------------------------
std::wstring win::Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    // The first call only measures. The length is passed explicitly, so n counts no terminator and
    // embedded zeros survive: the two bytes C3 A9 (é) give n = 1. Empty text has already returned
    // because the call fails on a length of 0.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &out[0], n);
    return out;
}

std::string win::Narrow(const std::wstring& utf16) {
    if (utf16.empty()) return std::string();
    // Measured, then converted, as in Wide: one UTF-16 unit for é gives n = 2 bytes here.
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), (int)utf16.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), (int)utf16.size(), &out[0], n, nullptr, nullptr);
    return out;
}

// Must run straight after the failed call, since a later Windows call may overwrite the thread's
// code. A code of 0 becomes ERROR_GEN_FAILURE, so a failure is not worded as a success; access
// denied (5) travels as 0x10005.
int win::LastError() {
    DWORD code = GetLastError();
    return SystemError(code ? code : ERROR_GEN_FAILURE);
}

std::string win::SystemMessage(unsigned long code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER Windows allocates the text and stores its address through the cast
    // pointer, hence the LocalFree once it is copied. Inserts are ignored because no arguments are
    // passed to fill them.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                             nullptr, code, 0, (LPWSTR)&text, 0, nullptr);
    std::wstring w = n && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!w.empty() && (w.back() == L' ' || w.back() == L'.' || w.back() == L'\r' || w.back() == L'\n'))
        w.pop_back();
    if (w.empty()) return "Windows error " + std::to_string(code);
    return Narrow(w);
}

std::string osys::ErrorMessage(int err) {
    if (err >= win::kSystemErrorBase) return win::SystemMessage((unsigned long)(err - win::kSystemErrorBase));
    return strerror(err);
}

// The same trouble can arrive as an errno value or as a shifted Windows code, so both are listed.
// An empty result means there is no short reason for this error.
std::string osys::PlayerReason(int err) {
    switch (err) {
    case ENOSPC: case win::kSystemErrorBase + ERROR_DISK_FULL:
    case win::kSystemErrorBase + ERROR_HANDLE_DISK_FULL: return "disk full";
    case EROFS: case win::kSystemErrorBase + ERROR_WRITE_PROTECT: return "read-only disk";
    case EACCES: case EPERM: case win::kSystemErrorBase + ERROR_ACCESS_DENIED: return "folder not writable";
    default: return "";
    }
}

//------------------------------------------------------------------------
// [SECTION] Clock and identity
//------------------------------------------------------------------------
long long ZOLTSys::ClockMs() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Whole seconds and the remainder are scaled apart, so the full counter is not multiplied by
    // 1000, which could overflow. At 10,000,000 ticks a second, 123,456,789 ticks give 12 * 1000 +
    // 3,456,789 * 1000 / 10,000,000 = 12345 ms.
    return (long long)(now.QuadPart / freq.QuadPart * 1000 + now.QuadPart % freq.QuadPart * 1000 / freq.QuadPart);
}

long long ZOLTSys::WallSeconds() { return (long long)time(nullptr); }

bool ZOLTSys::LocalTime_Sys(long long seconds, tm* out) {
    time_t t = (time_t)seconds;
    return localtime_s(out, &t) == 0;
}

// Windows' heap needs no tuning for the game.
void ZOLTSys::TuneMemory_Sys() {}

std::string ZOLTSys::SystemUsername() {
    wchar_t name[257];
    DWORD n = 257;
    if (!GetUserNameW(name, &n) || n == 0) return std::string();
    // On success n counts the terminator too: "bob" returns 4, so 3 characters are kept.
    std::string s = win::Narrow(std::wstring(name, n - 1));
    if (s.size() > 256) s.resize(256);
    return s;
}

void osys::LowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

//------------------------------------------------------------------------
// [SECTION] Quit requests
//------------------------------------------------------------------------
namespace {

// Windows runs the console handler on a thread of its own while the loop polls, so both sides go
// through interlocked calls. 0 means no request.
volatile LONG QuitSignal = 0;

// Ctrl+C, Ctrl+Break, the console closing, log-off and shut-down ask the
// loop to quit. For the last three Windows ends the process once the
// handler returns, so the handler waits (within Windows' grace time) for
// the loop to have saved and left.
BOOL WINAPI OnConsoleEvent(DWORD kind) {
    switch (kind) {
    case CTRL_C_EVENT: InterlockedExchange(&QuitSignal, SIGINT); return TRUE;
    case CTRL_BREAK_EVENT: InterlockedExchange(&QuitSignal, SIGINT); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        InterlockedExchange(&QuitSignal, SIGTERM);
        Sleep(4000);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void ZOLTSys::CatchQuitSignals_Sys() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// Exchanging 0 for 0 changes nothing and returns the value, which makes it an atomic read. The
// request stays set after being read.
int ZOLTSys::QuitSignal_Sys() { return (int)InterlockedCompareExchange(&QuitSignal, 0, 0); }
