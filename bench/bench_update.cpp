// bench_update - cost of the update step during a busy round: every insect,
// gate-shot, fireball and particle slot in use, the launcher firing. No
// window: drawing only fills the draw list. Prints microseconds per tick.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "MyGame.h"
#include "busy_round.h"
#include "ZOLTSys.h"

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
