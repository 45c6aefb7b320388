// busy_round.h - keeps a round at its busiest for the benchmarks: every
// insect, gate-shot, fireball and particle slot in use, the creature alive.
#pragma once

#include "MyGame.h"

// Fills the pools again so every tick has the full load.
inline void KeepBusy(MyGame& g, int tick) {
    g.Player.State = 0;
    g.Player.DoneTimer = 0;
    g.EndState = 0;
    g.Mode = 10;
    g.Paused = 0;
    for (int i = 0; i < MyGame::kInsectSlots; i++)
        if (g.Insects[i][MyGame::InKind] == 0) g.Buzzy(i % 2 ? g.ScreenW : 0, g.RowY(i % 3) - 32, 3 - i % 3);
    for (int i = 0; i < MyGame::kShotSlots; i++)
        if (g.Shots[i][MyGame::ShotFrame] == 0) g.LaunchShot(16, g.RowY(i % 3) - 28, g.Rnd(6, 20));
    for (int i = 0; i < MyGame::kFireballSlots; i++) {
        float* b = g.Fireballs[i];
        if (b[MyGame::FbInUse] != 0) continue;
        b[MyGame::FbInUse] = 1;
        b[MyGame::FbX] = g.ScreenW / 2;
        b[MyGame::FbY] = g.ScreenH / 2;
        b[MyGame::FbVX] = g.Sin(i * 7.2f + tick) * 8;
        b[MyGame::FbVY] = -g.Cos(i * 7.2f + tick) * 8;
    }
    for (int i = 0; i < MyGame::kParticleSlots; i++)
        if (g.Particles[i][MyGame::PtType] == 0) g.ThrowParticle(g.Player.X, g.Player.Y, i, i, 2, i * 1.4f, 3);
}
