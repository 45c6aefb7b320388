// bench_update - cost of the update step during a busy round: every insect,
// gate-shot, fireball and particle slot in use, the launcher firing. No
// window: drawing only fills the draw list. Prints microseconds per tick.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "MyGame.h"
#include "ZOLTSys.h"

// Fills the pools again so every tick has the full load.
static void KeepBusy(MyGame& g, int tick) {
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

int main() {
    MyGame& g = ThisGame;
    ASys.SnapInjected = 1;  // no devices: the poll interprets an idle snapshot
    // The real assets, so image commands are queued as in play.
    snprintf(g.home, sizeof g.home, "%s", QH_HOME);
    g.GameNum = kGameNumber;
    g.ScreenW = 800;
    g.ScreenH = 600;
    g.LoadTo = 1;
    while (g.LoadTo > 0) g.Update();
    g.SeedRnd(11);
    g.RoundSpeed = 3;
    g.Mode = 11;
    g.LoopTarget();

    const int warm = 200, ticks = 5000;
    std::vector<double> us;
    us.reserve(ticks);
    int records = 0;
    for (int t = 0; t < warm + ticks; t++) {
        KeepBusy(g, t);
        auto a = std::chrono::steady_clock::now();
        g.Update();
        auto b = std::chrono::steady_clock::now();
        records = DrawToRT;
        if (t >= warm) us.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[(size_t)(q * (us.size() - 1))]; };
    printf("update step, busy round (%d ticks, %d draw records per tick)\n", ticks, records);
    printf("  median %.1f us   p90 %.1f us   p99 %.1f us   max %.1f us\n", at(0.5), at(0.9), at(0.99), us.back());
    return 0;
}
