// Log.cpp - monotonic clock, sleep, the numbered debug log, the login name.
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZOLTSys.h"

int DebugMessages = 0;
static char TempstrSys[1024];

//------------------------------------------------------------------------
// [SECTION] Clock
//------------------------------------------------------------------------
// Milliseconds on CLOCK_MONOTONIC: never jumps with the wall clock and,
// unlike the C clock(), counts real time rather than CPU time.
long long ZOLTSys::ClockMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Seconds since the epoch on the wall clock; only dates and times use it.
long long ZOLTSys::WallSeconds() { return (long long)time(nullptr); }

// Sleep ms milliseconds (nothing for 0 or less).
void ZOLTSys::SleepMs(int ms) {
#ifdef __EMSCRIPTEN__
    // A page must not block: the browser paces the loop by display frames.
    (void)ms;
#else
    if (ms <= 0) return;
    usleep((useconds_t)ms * 1000);
#endif
}

//------------------------------------------------------------------------
// [SECTION] Logging
//------------------------------------------------------------------------
// Writes one numbered line: "% 8i> %s".
void ZOLTSys::Debuglog(const char* text) {
    DebugMessages++;
    printf("% 8i> %s\n", DebugMessages, text ? text : "");
    fflush(stdout);
}

int ZOLTSys::TestSwitch_Sys(const char* name) {
    const char* v = name ? getenv(name) : nullptr;
    return v ? atoi(v) : 0;
}

// Formats into the shared 1024-byte buffer (cut at 1023 characters).
const char* ZOLTSys::fstrSys(const char* format, ...) {
    memset(TempstrSys, 0, 1023);
    va_list ap;
    va_start(ap, format);
    vsnprintf(TempstrSys, sizeof TempstrSys, format, ap);
    va_end(ap);
    return TempstrSys;
}

//------------------------------------------------------------------------
// [SECTION] Identity
//------------------------------------------------------------------------
// Login name from the password database; empty when it cannot be found.
std::string ZOLTSys::SystemUsername() {
    char buf[4096];
    passwd pw;
    passwd* res = nullptr;
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) != 0 || !res || !res->pw_name) return std::string();
    std::string name = res->pw_name;
    if (name.size() > 256) name.resize(256);
    return name;
}
