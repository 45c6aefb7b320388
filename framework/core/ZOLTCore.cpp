// ZOLTCore.cpp - framework start-up and shutdown, and the game clock.
#include "ZOLTCore.h"

#include <cstdio>
#include <cstring>

#include "ZOLTSys.h"

// Origin of Mills(), on the platform's monotonic clock.
static long long GameStartTime = 0;

//------------------------------------------------------------------------
// [SECTION] Start-up and shutdown
//------------------------------------------------------------------------
// Framework start-up: banner, clock, window, audio, key names, seed.
void ZOLTCore::Begin(int num, std::string title) {
    puts("\n-=-=-=-=-=-=-=-=-");
    puts("ZOLTFrame - v0.95");
    fflush(stdout);
    GameStartTime = ASys.ClockMs();
    Active = 1;
    GameNum = num;
    MixJoy = 1;
    F1Latch = 0;
    DebugMode = 1;
    F2Latch = 0;
    ScreenshotMode = 0;
    snprintf(GameTitle, sizeof GameTitle, "%s", title.c_str());
    ASys.SysInit(GameTitle);
    SeedRnd();
}

// Framework shutdown: audio, window and GLFW close, then the run time.
void ZOLTCore::Terminate() {
    ASys.Close();
    int t = Mills();
    int minutes = t / 60000;
    int seconds = t / 1000 - 60 * minutes;
    printf("Runtime : %d:%02d\n", minutes, seconds);
    puts("Farewell happy gamer");
    puts("-=-=-=-=-=-=-=-=-\n");
    fflush(stdout);
}

//------------------------------------------------------------------------
// [SECTION] Clock
//------------------------------------------------------------------------
// Milliseconds since Begin (or since the last SetNum).
int ZOLTCore::Mills() { return (int)(ASys.ClockMs() - GameStartTime); }

// The clock reading Begin recorded.
int ZOLTCore::StartTick() { return (int)GameStartTime; }

// Sleep ms milliseconds.
void ZOLTCore::Rest(int ms) { ASys.SleepMs(ms); }

// Hands the loop to the platform.
void ZOLTCore::RunLoop(bool (*pass)(), void (*done)()) { ASys.RunLoop(pass, done); }

// Restarts the time base (SetNum does this when the game number changes).
void ZOLTCore_RestartClock() { GameStartTime = ASys.ClockMs(); }
