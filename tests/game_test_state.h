// The part of a game test's set-up that every game-level suite shares: the
// real game object on an 800 x 600 view, saving into the test's scratch
// folder, no mode, overlay, pause or caption, and no press latched.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "MyGame.h"

inline void ResetGameTestState(MyGame& G) {
    snprintf(G.home, sizeof G.home, "%s", testing::TempDir().c_str());
    G.GameNum = kGameNumber;
    G.ScreenW = 800;
    G.ScreenH = 600;
    G.FrameFactor = 1;
    G.Mode = 0;
    G.Overlay = 0;
    G.Paused = 0;
    G.EndState = G.EndKind = 0;
    G.EndTimer = 0;
    G.NewBestTimer = 0;
    std::memset(G.KeyLatch, 0, sizeof G.KeyLatch);
}
