// Log.cpp - the engine's side of logging, calendar date and time of day,
// the player's login name and the game title.
//
// Notes: the date calls read the wall clock (local time) anew on every
// call; the game clock Mills is separate and monotonic.
#include <time.h>

#include <cstdio>
#include <cstring>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Logging
//------------------------------------------------------------------------
// Writes one numbered log line; returns 1.
int ZOLTCore::Print(const char* text) {
    ASys.Debuglog(text);
    return 1;
}
int ZOLTCore::Debuglog(const char* text) { return Print(text); }
int ZOLTCore::TestSwitch(const char* name) { return ASys.TestSwitch_Sys(name); }
int ZOLTCore::DebugLog(const char* text) { return Print(text); }
int ZOLTCore::Debug(const char* text) { return Print(text); }

//------------------------------------------------------------------------
// [SECTION] Dates and times
//------------------------------------------------------------------------
namespace {

// The local calendar time now, from the date source or the wall clock.
tm LocalNow(long long (*source)()) {
    time_t now = source ? (time_t)source() : (time_t)ASys.WallSeconds();
    tm parts{};
    if (!ASys.LocalTime_Sys((long long)now, &parts)) parts = tm{};
    return parts;
}

std::string Format(const char* fmt, int a, int b, int c) {
    char buf[64];
    snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

std::string Format6(const char* fmt, int a, int b, int c, int d, int e, int f) {
    char buf[96];
    snprintf(buf, sizeof buf, fmt, a, b, c, d, e, f);
    return buf;
}

}  // namespace

int ZOLTCore::Date_Day() { return LocalNow(DateSource).tm_mday; }
int ZOLTCore::Date_Month() { return LocalNow(DateSource).tm_mon + 1; }
int ZOLTCore::Date_Year() { return LocalNow(DateSource).tm_year + 1900; }
int ZOLTCore::Time_Hour() { return LocalNow(DateSource).tm_hour; }
int ZOLTCore::Time_Minute() { return LocalNow(DateSource).tm_min; }
int ZOLTCore::Time_Second() { return LocalNow(DateSource).tm_sec; }

// "dd/mm/yyyy".
std::string ZOLTCore::Date_str() { return Format("%02i/%02i/%i", Date_Day(), Date_Month(), Date_Year()); }

// "hh:mm:ss".
std::string ZOLTCore::Time_str() { return Format("%02i:%02i:%02i", Time_Hour(), Time_Minute(), Time_Second()); }

// "dd/mm/yyyy hh:mm:ss".
std::string ZOLTCore::DateTime_str() {
    return Format6("%02i/%02i/%i %02i:%02i:%02i", Date_Day(), Date_Month(), Date_Year(), Time_Hour(), Time_Minute(),
                   Time_Second());
}

// "dd-mm-yyyy_hh-mm-ss".
std::string ZOLTCore::DateTime_file() {
    return Format6("%02i-%02i-%i_%02i-%02i-%02i", Date_Day(), Date_Month(), Date_Year(), Time_Hour(), Time_Minute(),
                   Time_Second());
}

// "yyyy-mm-dd_hh-mm-ss": sorts by date (screenshot names use it).
std::string ZOLTCore::DateTime_fileb() {
    return Format6("%i-%02i-%02i_%02i-%02i-%02i", Date_Year(), Date_Month(), Date_Day(), Time_Hour(), Time_Minute(),
                   Time_Second());
}

//------------------------------------------------------------------------
// [SECTION] Identity and title
//------------------------------------------------------------------------
// The login name of the current user; empty when it cannot be found.
std::string ZOLTCore::MyName() { return ASys.SystemUsername(); }

// Stores the title (cut to 1023 characters) and rebuilds the scramble
// table; the window caption is not changed.
void ZOLTCore::SetTitle(std::string title) {
    snprintf(GameTitle, sizeof GameTitle, "%s", title.c_str());
    Rescramble();
}

std::string ZOLTCore::GetTitle() { return std::string(GameTitle, strnlen(GameTitle, sizeof GameTitle)); }
