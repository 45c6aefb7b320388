// Shared set-up of the gameplay tests: the real game object on an 800 x 600
// view, a seeded generator, control values set directly, no window.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MyGame.h"
#include "game_test_state.h"
#include "ZOLTSys.h"

class GameTest : public testing::Test {
protected:
    MyGame& G = ThisGame;

    void SetUp() override {
        // No asset folder: music and sounds quietly find nothing.
        ResetGameTestState(G);
        G.RoundSpeed = 2;
        std::memset(ASys.JoyVal, 0, sizeof ASys.JoyVal);
        std::memset(ASys.Keyv, 0, sizeof ASys.Keyv);
        ASys.DrawTo = 0;
        G.SeedRnd(1234);
    }
    void TearDown() override { std::memset(ASys.JoyVal, 0, sizeof ASys.JoyVal); }

    // Sets control n (0..15) to v, as the input poll would.
    void Control(int n, float v) { ASys.JoyVal[n] = v; }

    // Starts a round the way the mode dispatcher does.
    void StartRound() {
        G.Mode = 11;
        G.LoopTarget();
        ASys.DrawTo = 0;
    }

    // Runs n game ticks. The draw list is emptied each tick, as the hand-over does.
    void Ticks(int n) {
        for (int i = 0; i < n; i++) {
            ASys.DrawTo = 0;
            G.DoGame();
            G.DoParticles();
        }
        ASys.DrawTo = 0;
    }

    // Keeps the hazards away while the creature is studied: gates far from
    // opening, launcher quiet.
    void QuietField() {
        G.GateTimer = 100000;
        G.LauncherTimer = -100000;
    }

    // Places the creature standing on the floor, playing.
    void OnFloor(float x) {
        G.Player.X = x;
        G.Player.Y = G.ScreenH - 16;
        G.Player.HopAngle = 180;
        G.Player.Footing = 1;
        G.Player.State = 0;
    }

    int FreeSlots(const float (*pool)[10], int n) {
        int free = 0;
        for (int i = 0; i < n; i++) free += pool[i][0] == 0;
        return free;
    }
};
