// bench_screenshot - frame rate of the real game loop while F10 is held,
// against the same loop with F10 up: the title screen and a round, each
// measured in alternating stretches so both see the same machine load.
// Also shows the old way (read back and encode every frame on the render
// thread) for comparison. Needs an X display (xvfb-run -a works).
//
// usage: bench_screenshot [seconds per stretch]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "MyGame.h"
#include "ZOLTSys.h"
#include "game_start.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

enum Shots { kUp, kHeld, kOldWay };

// Runs the game's own loop for `seconds` and returns rendered frames per
// second. kOldWay saves a screenshot synchronously after every render.
double Stretch(MyGame& g, Shots how, double seconds) {
    ASys.Snap.Keys[299] = how == kHeld ? 1 : 0;   // F10
    auto start = Clock::now();
    int frames = 0;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        int before = g.NextRender;
        g.KeepAlive();
        if (g.NextRender != before) {
            frames++;
            if (how == kOldWay) ASys.Screenshot();
        }
    }
    ASys.Snap.Keys[299] = 0;
    return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

void Measure(MyGame& g, const char* scene, double seconds) {
    double fps[3] = {0, 0, 0};
    int runs[3] = {0, 0, 0};
    const Shots order[] = {kUp, kHeld, kOldWay, kUp, kHeld, kOldWay};
    for (Shots how : order) {
        fps[how] += Stretch(g, how, seconds);
        runs[how]++;
    }
    for (double& f : fps) f /= 2;
    printf("%-13s F10 up %5.1f frames/s   F10 held %5.1f frames/s (%5.1f %%)   old way %5.1f frames/s (%5.1f %%)\n",
           scene, fps[kUp], fps[kHeld], 100 * fps[kHeld] / fps[kUp], fps[kOldWay], 100 * fps[kOldWay] / fps[kUp]);
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "usage: DISPLAY=... bench_screenshot [seconds per stretch]\n");
        return 2;
    }
    double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    // Screenshots go to the scratch home folder.
    MyGame& g = ThisGame;
    std::string home = StartBenchGame(g, "qh-bench-shot");
    if (home.empty()) return 1;
    g.LoadTo = 1;
    g.Mode = 0;
    g.FlushGame();
    auto start = Clock::now();
    while (g.LoadTo > 0 || std::chrono::duration<double>(Clock::now() - start).count() < 3) g.KeepAlive();

    printf("F10 screenshots: frame rate of the game loop, %.1f s stretches, 800 x 600\n", seconds);
    Measure(g, "title screen", seconds);
    g.RoundSpeed = 2;
    g.Mode = 11;
    Measure(g, "round", seconds);
    ASys.FinishScreenshots();
    int files = 0;
    for (const auto& f : fs::directory_iterator(home))
        if (f.path().extension() == ".png") files++;
    printf("screenshot files written: %d (F10 held and the old way together, one per second each)\n", files);
    g.Terminate();
    fs::remove_all(home);
    return 0;
}
