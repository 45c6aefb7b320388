// Clock.cpp - the monotonic and wall clocks, the login name, and a
// worker thread's priority.
#include <pwd.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "Backend.h"
#include "ZOLTSys.h"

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

//------------------------------------------------------------------------
// [SECTION] Workers
//------------------------------------------------------------------------
// Nice 10 for the calling thread only: Linux keeps a nice value per thread,
// and "who" 0 names the caller.
void osys::LowerThreadPriority() { setpriority(PRIO_PROCESS, 0, 10); }
