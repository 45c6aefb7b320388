// Log.cpp - the numbered debug log and the shared format buffer.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZOLTSys.h"

int DebugMessages = 0;
static char TempstrSys[1024];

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
