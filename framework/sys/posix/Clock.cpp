// Clock.cpp - the monotonic and wall clocks, the login name, and a
// worker thread's priority.
#include <malloc.h>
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

bool ZOLTSys::LocalTime_Sys(long long seconds, tm* out) {
    time_t t = (time_t)seconds;
    return localtime_r(&t, out) != nullptr;
}

// Keep large per-frame allocations of the GL driver in the heap instead
// of mapping and unmapping them every frame (a measurable cost with a
// software rasteriser).
void ZOLTSys::TuneMemory_Sys() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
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

//------------------------------------------------------------------------
// [SECTION] Workers
//------------------------------------------------------------------------
// Nice 10 for the calling thread only: Linux keeps a nice value per thread,
// and "who" 0 names the caller.
void osys::LowerThreadPriority() { setpriority(PRIO_PROCESS, 0, 10); }
