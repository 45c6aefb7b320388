// Desktop.cpp - the desktop's halves of what a browser does differently:
// the loop may sleep, the score exchange runs to its end inside its start
// call, and the player's files are lasting as soon as they are written.
#include <chrono>
#include <thread>

#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Pacing
//------------------------------------------------------------------------
// Sleeps ms milliseconds (nothing for 0 or less).
void ZOLTSys::SleepMs(int ms) {
    if (ms <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

//------------------------------------------------------------------------
// [SECTION] Score exchange
//------------------------------------------------------------------------
// The blocking fetch (it keeps the window answering while it waits); the
// game picks the result up with URLFinished as it would a browser's.
void ZOLTSys::URLStart(std::string host, std::string pathAndQuery) {
    URLRequest req;
    req.target = pathAndQuery;
    URLStartRequest(host, req);
}

void ZOLTSys::URLStartRequest(std::string host, const URLRequest& req) {
    URLState = 1;
    URLSend(host, req);
    URLState = 2;
}

//------------------------------------------------------------------------
// [SECTION] Lasting files
//------------------------------------------------------------------------
// A replaced file is already on disk, synced.
void ZOLTSys::KeepFiles_Sys() {}

std::string ZOLTSys::StorageTrouble_Sys() { return std::string(); }
