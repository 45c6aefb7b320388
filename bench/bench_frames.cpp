// bench_frames - the game's own frames. Runs the real game in this process
// through its screens (loading, title, speed menu, a busy round, pause,
// game over), each for a stretch of its own loop at its own pace, and
// prints per screen the frames a second, the 99th percentile of the time
// between two frames, the late frames a minute (shown more than 25 ms
// after the one before: a 60 Hz display showed the previous one twice)
// and the process's CPU share of one core.
//
// Every frame's draw list is recorded as it is handed over; afterwards the
// recorded lists are replayed through the game's render step frame by
// frame, timed as bench_scenes times its scenes (median, p90 and p99 per
// screen), and then drawn at 60 a second, paced as the game's loop is,
// for the process's CPU share: with every record, with only the frames'
// leading full-surface layers (the backdrop), and with nothing but the
// clear and the swap, which shows what a screen's picture costs before
// any of its detail. With an output folder, the recorded lists and the
// images they draw from are also written there for the peer script
// (bench/peer/ with the argument "frames"), which replays the same lists.
//
// The busy round keeps every insect, shot, fireball and particle slot in
// use (bench/busy_round.h); game over is that round's creature struck,
// until the caption has played and the title is back.
//
// Usage: bench_frames [window|full|WxH] [seconds-per-screen] [render-size] [out-dir]
//   window  an 800 x 600 window (the default); full: full screen at the
//           monitor's mode (start Xvfb with -screen 0 1920x1080x24 for
//           1920 x 1080); WxH: a window of that size
//   render-size  the Options setting: 0 automatic (default), 1 window
//           pixels, 2 the game's own size
// Needs an X display.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <lodepng.h>

#include "MyGame.h"
#include "ZOLTSys.h"
#include "busy_round.h"
#include "game_start.h"
#include "load_average.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (size_t)(q * v.size()))];
}

// One recorded frame: the handed-over records and the clear colour.
struct Frame {
    std::vector<double> records;
    float clear[3];
};

struct Screen {
    explicit Screen(const char* n) : name(n) {}
    const char* name;
    std::vector<Frame> frames;
    double fps = 0, p99Interval = 0, latePerMin = 0, cpu = 0;
    std::vector<double> replayMs;
    long batches = 0, uploads = 0, drawn = 0;   // over the replayed frames
    // Paced replay at 60 Hz: process CPU drawing every record, only the
    // leading full-surface layers (at most `layers` of them in a frame),
    // and nothing (clear and swap).
    double pacedAll = 0, pacedLayers = 0, pacedNone = 0;
    int layers = 0;
};

constexpr size_t kMaxFrames = 240;   // recorded per screen
constexpr double kLateMs = 25;

// Runs the game's loop until done() says so (checked after every pass),
// recording each handed-over list and the live figures into s. before()
// runs ahead of every pass (the busy round refills its pools there).
template <typename Done, typename Before>
void Stretch(MyGame& g, Screen& s, Done done, Before before) {
    std::vector<double> intervals;
    int frames = 0, late = 0, handOvers = ASys.HandOvers, tick = 0;
    double c0 = CpuSeconds();
    auto w0 = Clock::now(), last = w0;
    bool first = true;
    while (!done()) {
        before(tick++);
        int rendered = g.NextRender;
        g.KeepAlive();
        if (ASys.HandOvers != handOvers && s.frames.size() < kMaxFrames) {
            Frame f;
            f.records.assign(DrawR, DrawR + (size_t)DrawToRT * kDrawSlots);
            s.frames.push_back(std::move(f));
        }
        handOvers = ASys.HandOvers;
        if (g.NextRender != rendered) {
            auto now = Clock::now();
            if (!s.frames.empty())
                for (int c = 0; c < 3; c++) s.frames.back().clear[c] = ASys.DrawSet[21 + c];
            if (!first) {
                double gap = Ms(last, now);
                intervals.push_back(gap);
                if (gap > kLateMs) late++;
            }
            first = false;
            last = now;
            frames++;
        }
    }
    double wall = Ms(w0, Clock::now()) / 1000;
    s.fps = frames / wall;
    s.p99Interval = Quantile(intervals, 0.99);
    s.latePerMin = late / (wall / 60);
    s.cpu = (CpuSeconds() - c0) / wall * 100;
}

// Puts a recorded frame's records into the render list and its clear
// colour in place; returns its number of records.
int LoadFrame(const Frame& f) {
    size_t n = std::min(f.records.size(), (size_t)kDrawRSize);
    std::copy(f.records.begin(), f.records.begin() + (long)n, DrawR);
    for (int c = 0; c < 3; c++) ASys.DrawSet[21 + c] = ASys.DrawSet[24 + c] = f.clear[c];
    return (int)(n / kDrawSlots);
}

// Replays a screen's recorded lists through the render step, `passes`
// times over, timing each frame.
void Replay(MyGame& g, Screen& s, int passes) {
    for (int p = 0; p < passes; p++)
        for (const Frame& f : s.frames) {
            DrawToRT = LoadFrame(f);
            auto t0 = Clock::now();
            g.Render();
            if (p > 0 || &f != &s.frames.front()) s.replayMs.push_back(Ms(t0, Clock::now()));
            s.batches += ASys.BatchCount;
            s.uploads += ASys.UploadCount;
            s.drawn++;
        }
}

// Records of DrawR's first n that open the frame as whole-surface layers:
// blend changes and records whose box covers the surface.
int LeadingLayers(int n) {
    float sx = 0, sy = 0;
    ASys.OverscanScale(ASys.LastOverscan, ASys.ViewWidth, ASys.Ratio, sx, sy);
    int k = 0;
    while (k < n && ((int)DrawR[k * kDrawSlots] == 50 || ASys.Coverage(k, k + 1, sx, sy, 1) >= 0.999)) k++;
    return k;
}

// Draws a screen's recorded frames at 60 a second for `seconds` (each
// frame waits for its deadline, as the game's loop does), drawing only
// the first keep(n) records of each, and returns the process's CPU share
// of one core over that time.
template <typename Keep>
double PacedCpu(MyGame& g, const Screen& s, double seconds, Keep keep) {
    if (s.frames.empty()) return 0;
    const auto period = std::chrono::microseconds(16667);
    double c0 = CpuSeconds();
    auto w0 = Clock::now(), next = w0;
    for (size_t i = 0; Ms(w0, Clock::now()) < seconds * 1000; i++) {
        DrawToRT = keep(LoadFrame(s.frames[i % s.frames.size()]));
        g.Render();
        next += period;
        std::this_thread::sleep_until(next);
    }
    return (CpuSeconds() - c0) / (Ms(w0, Clock::now()) / 1000) * 100;
}

void Paced(MyGame& g, Screen& s, double seconds) {
    s.pacedAll = PacedCpu(g, s, seconds, [](int n) { return n; });
    s.pacedLayers = PacedCpu(g, s, seconds, [](int n) { return LeadingLayers(n); });
    s.pacedNone = PacedCpu(g, s, seconds, [](int) { return 0; });
    for (const Frame& f : s.frames) {
        int lead = LeadingLayers(LoadFrame(f)), layers = 0;
        for (int k = 0; k < lead; k++) layers += (int)DrawR[k * kDrawSlots] != 50;
        s.layers = std::max(s.layers, layers);
    }
}

//------------------------------------------------------------------------
// Data for the peer script
//------------------------------------------------------------------------
// Writes the image slots the screens draw from as PNG files of their
// packed square textures, with a table of their frame layout.
bool WriteImages(const std::string& dir, const std::vector<Screen>& screens) {
    std::set<int> used;
    for (const Screen& s : screens)
        for (const Frame& f : s.frames)
            for (size_t i = 0; i + kDrawSlots <= f.records.size(); i += kDrawSlots) {
                int kind = (int)f.records[i];
                if (kind == 11 || kind == 12 || kind == 13) used.insert((int)f.records[i + 28]);
            }
    FILE* t = fopen((dir + "/images.txt").c_str(), "w");
    if (!t) return false;
    for (int slot : used) {
        if (slot < 0 || slot >= kImageSlots || iFrames[slot] < 0 || iSize[slot] <= 0) continue;
        const std::vector<unsigned char>& px = Image[slot];
        if (px.size() < (size_t)iSize[slot] * iSize[slot] * 4) continue;
        std::string name = dir + "/slot" + std::to_string(slot) + ".png";
        if (lodepng::encode(name, px.data(), (unsigned)iSize[slot], (unsigned)iSize[slot]) != 0) continue;
        fprintf(t, "%d %d %d %d %.9g %.9g\n", slot, iSize[slot], iFrames[slot], iFramesW[slot], iFramesWz[slot],
                iSizeScaled[slot]);
    }
    fclose(t);
    return true;
}

// One line per frame ("frame" and its clear colour) and one per record:
// kind, slots 1-8, colour A and B (alpha, red, green, blue), rotation,
// image slot, frame.
bool WriteFrames(const std::string& dir, const Screen& s, int cw, int ch, float viewWidth) {
    FILE* f = fopen((dir + "/" + s.name + ".frames").c_str(), "w");
    if (!f) return false;
    fprintf(f, "screen %s %zu %d %d %.9g\n", s.name, s.frames.size(), cw, ch, viewWidth);
    for (const Frame& fr : s.frames) {
        fprintf(f, "frame %.3f %.3f %.3f\n", fr.clear[0], fr.clear[1], fr.clear[2]);
        for (size_t i = 0; i + kDrawSlots <= fr.records.size(); i += kDrawSlots) {
            const double* r = &fr.records[i];
            fprintf(f, "%d", (int)r[0]);
            for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 28, 29}) fprintf(f, " %.6g", r[k]);
            fputc('\n', f);
        }
    }
    return fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Same allocator settings as the game (see game/main.cpp).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "usage: DISPLAY=... bench_frames [window|full|WxH] [seconds] [render-size] [out-dir]\n");
        return 2;
    }
    std::string shape = argc > 1 ? argv[1] : "window";
    double seconds = argc > 2 ? atof(argv[2]) : 4;
    int renderSize = argc > 3 ? atoi(argv[3]) : 0;
    std::string out = argc > 4 ? argv[4] : "";
    if (seconds < 1) seconds = 1;
    MyGame& g = ThisGame;
    std::string home = StartBenchGame(g, "qh-bench-frames", renderSize);
    if (home.empty()) return 1;
    g.DebugMode = 0;
    int w = 0, h = 0;
    if (shape == "full")
        g.FlipFullscreen();
    else if (sscanf(shape.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
        g.SetWindow(w, h);
    g.LoadTo = 1;
    g.Mode = 0;
    g.FlushGame();
    g.SeedRnd(11);

    std::vector<Screen> screens;
    for (const char* name : {"loading", "title", "speed-menu", "round", "pause", "game-over"}) screens.emplace_back(name);
    auto timeUp = [seconds](Clock::time_point t0) { return Ms(t0, Clock::now()) > seconds * 1000; };
    auto nothing = [](int) {};
    double load0 = LoadAverage();

    Stretch(g, screens[0], [&] { return g.LoadTo == 0; }, nothing);
    // Let the title's logo settle before measuring it.
    auto t0 = Clock::now();
    while (Ms(t0, Clock::now()) < 500) g.KeepAlive();
    t0 = Clock::now();
    Stretch(g, screens[1], [&] { return timeUp(t0); }, nothing);
    g.MenuPage = 1;
    t0 = Clock::now();
    Stretch(g, screens[2], [&] { return timeUp(t0); }, nothing);
    g.MenuPage = 0;
    g.RoundSpeed = 3;
    g.Mode = 11;
    g.KeepAlive();
    t0 = Clock::now();
    Stretch(g, screens[3], [&] { return timeUp(t0); }, [&](int tick) { KeepBusy(g, tick); });
    g.Paused = 1;
    t0 = Clock::now();
    Stretch(g, screens[4], [&] { return timeUp(t0); }, nothing);
    g.Paused = 0;
    g.Player.State = 1;   // struck: the round ends with its caption
    Stretch(g, screens[5], [&] { return g.Mode != 10; }, nothing);
    double load1 = LoadAverage();

    // The loading screen's logo sheet is released once loading ends.
    g.LoadImg(60, "ZOLTLogo", 32);
    for (int i = 0; i < 3; i++) g.Render();
    for (Screen& s : screens) Replay(g, s, 3);
    double load2 = LoadAverage();
    for (Screen& s : screens) Paced(g, s, std::min(seconds, 3.0));
    double load3 = LoadAverage();

    printf("bench_frames: the game's own frames, %s %dx%d drawn at %dx%d (render size %d), %ld cores\n",
           ASys.isFullscreen ? "full screen" : "window", ASys.CanvasWidth, ASys.CanvasHeight, ASys.DrawnWidth,
           ASys.DrawnHeight, renderSize, sysconf(_SC_NPROCESSORS_ONLN));
    printf("load average %.2f before, %.2f after the live stretches, %.2f after the replay\n", load0, load1, load2);
    printf("%-11s %7s %9s %9s %7s | %7s %8s %8s %8s %8s %8s %8s\n", "screen", "live fps", "p99 gap", "late/min", "cpu %",
           "records", "median", "p90", "p99", "frames", "batches", "uploads");
    for (const Screen& s : screens) {
        size_t records = 0;
        for (const Frame& f : s.frames) records += f.records.size() / kDrawSlots;
        double per = s.drawn ? 1.0 / (double)s.drawn : 0;
        printf("%-11s %8.1f %6.1f ms %9.1f %7.1f | %7.0f %5.2f ms %5.2f ms %5.2f ms %8zu %8.1f %8.2f\n", s.name, s.fps,
               s.p99Interval, s.latePerMin, s.cpu, s.frames.empty() ? 0.0 : (double)records / s.frames.size(),
               Quantile(s.replayMs, 0.5), Quantile(s.replayMs, 0.9), Quantile(s.replayMs, 0.99), s.frames.size(),
               (double)s.batches * per, (double)s.uploads * per);
    }
    printf("paced at 60 Hz, process CPU %% of one core (load average %.2f after):\n", load3);
    printf("%-11s %8s %8s %8s %8s\n", "screen", "all", "layers", "nothing", "layers");
    for (const Screen& s : screens)
        printf("%-11s %7.1f%% %7.1f%% %7.1f%% %8d\n", s.name, s.pacedAll, s.pacedLayers, s.pacedNone, s.layers);
    if (!out.empty()) {
        fs::create_directories(out);
        bool ok = WriteImages(out, screens);
        for (const Screen& s : screens) ok = ok && WriteFrames(out, s, ASys.CanvasWidth, ASys.CanvasHeight, 800);
        printf("recorded lists for the peer %s in %s\n", ok ? "written" : "NOT all written", out.c_str());
    }
    g.Terminate();
    fs::remove_all(home);
    return 0;
}
