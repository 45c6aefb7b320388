// bench_scenes - fixed scenes of 2D work, each timed from building its
// draw list to the finished swap, so the same work can be run through
// another 2D framework and compared (bench/peer/ holds such a script):
//
//   sprites        16,666 sprites from a 256 x 256 sheet of 64 32-px frames,
//                  random tint, rotation and scale 0.5-1.5, one call each
//   sprites-once   the same list built once and handed over once; each
//                  frame only draws it
//   single-image   the same sprites from one 32 x 32 image
//   menu           full-screen gradient, a 1024 x 1024 backdrop at 1.25x and
//                  60 % alpha, 20 groups of 3 rectangles, a circle, 20
//                  glyphs and 15 rotating 32-px sprites
//   menu-60hz      the menu paced to 60 frames a second (sleeping to each
//                  deadline): CPU time of the process per wall time
//   empty-60hz     a frame with nothing but the clear, paced the same way
//   sprites-cells  "sprites" with every frame drawn as its whole cell
//   sprites-begin  "sprites" sent through glBegin/glEnd (the engine's
//                  other vertex path)
//   sprites-blend  "sprites" with every sprite blended, none drawn as a
//                  cut-out; these three alternate frame by frame with
//                  plain "sprites" frames and also print the ratio of the
//                  medians, what the ink trim, the vertex buffer and the
//                  cut-outs each save under the same load
//   menu-blend     "menu" likewise with every sprite blended, alternating
//                  with plain "menu" frames
//
// Rounds run the scenes in turn, so a change in machine load hits every
// scene alike. Prints per round and scene the median, and per scene the
// median and p90 over all rounds, with the load average before and after.
//
// Usage: bench_scenes [rounds] [frames-per-round] [image-dir] [only-scene]
// The images are written as PNG files to image-dir (a temporary folder
// when not given) and loaded through the engine's loader; a peer script
// can load the very same files. Needs an X display (xvfb-run -a).
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <lodepng.h>

#include "ZOLTCore.h"
#include "ZOLTSys.h"
#include "load_average.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Park-Miller minimal standard generator: exact in double arithmetic too,
// so a script in another language draws the same numbers.
struct Rng {
    unsigned long long seed = 12345;
    double Next() {   // 0 <= value < 1
        seed = seed * 16807ULL % 2147483647ULL;
        return (double)seed / 2147483647.0;
    }
};

long PeakKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return atol(line.c_str() + 6);
    return -1;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

//------------------------------------------------------------------------
// Images (written as PNG files, loaded through the engine)
//------------------------------------------------------------------------
// A cols x rows sheet of size-pixel frames, each a disc in its own colour
// on transparent ground.
std::vector<unsigned char> Discs(unsigned cols, unsigned rows, unsigned size) {
    unsigned w = cols * size, h = rows * size;
    std::vector<unsigned char> px((size_t)w * h * 4, 0);
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++) {
            unsigned f = (y / size) * cols + x / size;
            double dx = (x % size) + 0.5 - size / 2.0, dy = (y % size) + 0.5 - size / 2.0;
            if (dx * dx + dy * dy > size * size / 4.0) continue;
            unsigned char* p = &px[((size_t)y * w + x) * 4];
            p[0] = (unsigned char)(40 + f * 37);
            p[1] = (unsigned char)(90 + f * 11);
            p[2] = (unsigned char)(200 - f * 3);
            p[3] = 255;
        }
    return px;
}

// An opaque 1024 x 1024 backdrop: soft diagonal bands.
std::vector<unsigned char> Backdrop() {
    std::vector<unsigned char> px(1024 * 1024 * 4);
    for (unsigned y = 0; y < 1024; y++)
        for (unsigned x = 0; x < 1024; x++) {
            unsigned char* p = &px[((size_t)y * 1024 + x) * 4];
            p[0] = (unsigned char)(60 + 40 * std::sin((x + y) / 40.0));
            p[1] = (unsigned char)(80 + (x ^ y) % 32);
            p[2] = (unsigned char)(140 + 60 * std::cos(y / 70.0));
            p[3] = 255;
        }
    return px;
}

// A 16 x 6 font sheet of 32-px cells: each glyph a few strokes.
std::vector<unsigned char> Font() {
    unsigned w = 512, h = 192;
    std::vector<unsigned char> px((size_t)w * h * 4, 0);
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++) {
            unsigned g = (y / 32) * 16 + x / 32, cx = x % 32, cy = y % 32;
            bool ink = (cx >= 8 && cx < 11 && cy >= 6 && cy < 26) || (cy >= 6 + g % 5 * 4 && cy < 9 + g % 5 * 4 && cx >= 8 && cx < 22) ||
                       (cx >= 19 && cx < 22 && cy >= 14 && cy < 26 && g % 3);
            if (!ink) continue;
            unsigned char* p = &px[((size_t)y * w + x) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    return px;
}

bool WriteImages(const std::string& dir) {
    struct File { const char* name; std::vector<unsigned char> px; unsigned w, h; } files[] = {
        {"sheet.png", Discs(8, 8, 32), 256, 256},
        {"single.png", Discs(1, 1, 32), 32, 32},
        {"backdrop.png", Backdrop(), 1024, 1024},
        {"font.png", Font(), 512, 192},
    };
    for (File& f : files) {
        std::string path = dir + "/" + f.name;
        if (lodepng::encode(path, f.px, f.w, f.h) != 0) {
            fprintf(stderr, "bench_scenes: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

//------------------------------------------------------------------------
// Scenes
//------------------------------------------------------------------------
constexpr int kSprites = 16666;
constexpr int kSheet = 10, kSingle = 11, kBackdrop = 12, kFont = 13;

// The sprite list: the same numbers, in the same order, every time.
void Sprites(ZOLTCore& core, int slot) {
    core.ResetDraw();
    Rng rng;
    for (int i = 0; i < kSprites; i++) {
        float x = (float)(rng.Next() * 800), y = (float)(rng.Next() * 600);
        int frame = (int)(rng.Next() * 64);
        float rot = (float)(rng.Next() * 360), scale = (float)(0.5 + rng.Next());
        float r = (float)(128 + rng.Next() * 127), g = (float)(128 + rng.Next() * 127), b = (float)(128 + rng.Next() * 127);
        core.SetCol(r, g, b, 1);
        core.SetRot(rot);
        core.SetSize(scale);
        core.DrawImg(slot, x, y, slot == kSheet ? frame : 0);
    }
}

int MenuTick = 0;

// The menu's first layer: a gradient over the whole view.
void MenuGradient(ZOLTCore& core) {
    core.ResetDraw();
    core.CLSGradient(20, 30, 80, 1, 0, 0, 0, 1);
}

void Menu(ZOLTCore& core) {
    MenuTick++;
    MenuGradient(core);
    core.SetSize(1.25f);
    core.SetAlpha(0.6f);
    core.DrawImg(kBackdrop, 400, 300);
    core.ResetDraw();
    for (int g = 0; g < 20; g++) {
        float x = 130 + (g % 4) * 180, y = 110 + (g / 4) * 90;
        core.SetCol(40, 60, 120, 0.8f);
        core.Rect(x, y, 160, 60);
        core.SetCol(90, 120, 200, 1);
        core.Rect(x, y - 22, 150, 8);
        core.SetCol(250, 200, 60, 1);
        core.Rect(x - 60, y + 8, 24, 24);
    }
    core.SetCol(255, 80, 80, 1);
    core.Circle(700, 520, 40);
    core.ResetDraw();
    core.SetFont(kFont);
    core.Text(60, 560, "Twenty glyphs here!!", 0);
    for (int i = 0; i < 15; i++) {
        core.SetRot((float)(MenuTick * 3 + i * 24));
        core.DrawImg(kSheet, 60 + i * 48.0f, 40, i);
    }
}

void Empty(ZOLTCore& core) {
    core.ResetDraw();
    core.CLS(10, 10, 30);
}

struct Scene {
    const char* name;
    void (*build)(ZOLTCore&);   // null: draw the list handed over before
    bool paced;
    int trim = 1, immediate = 0, cut = 1;
    std::vector<double> ms, roundMedian, ratios;
    Scene(const char* n, void (*b)(ZOLTCore&), bool p, int t = 1, int im = 0, int c = 1)
        : name(n), build(b), paced(p), trim(t), immediate(im), cut(c) {}
    bool Interleaved() const { return trim == 0 || immediate == 1 || cut == 0; }
};

void SpritesSheet(ZOLTCore& core) { Sprites(core, kSheet); }
void SpritesSingle(ZOLTCore& core) { Sprites(core, kSingle); }

// One frame: build, hand over, then the game's render step, which also
// derives the view (its size) that the next frame's calls lay out in.
void FrameOf(ZOLTCore& core, void (*build)(ZOLTCore&)) {
    if (build) {
        build(core);
        ASys.RenderBuffer();
        ASys.DrawTo = 0;
    }
    float w = 0, h = 0;
    core.RenderGame(w, h);
}

bool Near(const unsigned char* px, int r, int g, int b) {
    return std::abs(px[0] - r) <= 2 && std::abs(px[1] - g) <= 2 && std::abs(px[2] - b) <= 2;
}

// Checks that the scenes draw what they claim, from the picture itself:
// the menu's gradient spans the view (centre halfway between its two
// colours, top and bottom rows near its ends, not the clear colour), and
// the sprite list covers the whole window. A scene that drew less would
// print a flattering figure; this stops the run instead.
bool CheckPictures(ZOLTCore& core) {
    bool ok = true;
    unsigned char px[4];
    int cw = ASys.CanvasWidth, ch = ASys.CanvasHeight;
    core.CLS(10, 10, 30);
    FrameOf(core, MenuGradient);
    struct Probe { int x, y, r, g, b; const char* where; } probes[] = {
        {cw / 2, ch / 2, 10, 15, 40, "centre"},
        {cw / 2, 0, 20, 30, 80, "top"},
        {cw / 2, ch - 1, 0, 0, 0, "bottom"},
    };
    for (const Probe& p : probes) {
        ASys.ReadPixel(p.x, p.y, px);
        if (!Near(px, p.r, p.g, p.b)) {
            fprintf(stderr, "bench_scenes: menu gradient at the %s pixel (%d, %d) is (%d, %d, %d), expected (%d, %d, %d)\n",
                    p.where, p.x, p.y, px[0], px[1], px[2], p.r, p.g, p.b);
            ok = false;
        }
    }
    FrameOf(core, SpritesSheet);
    int bare = 0, probesTaken = 0;
    for (int y = 5; y < ch; y += ch / 12)
        for (int x = 5; x < cw; x += cw / 16) {
            ASys.ReadPixel(x, y, px);
            probesTaken++;
            if (Near(px, 10, 10, 30)) bare++;
        }
    if (bare > 0) {
        fprintf(stderr, "bench_scenes: %d of %d probes of the sprite frame show the clear colour\n", bare, probesTaken);
        ok = false;
    }
    return ok;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double P90(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() * 9 / 10];
}

}  // namespace

int main(int argc, char** argv) {
    // Same allocator settings as the game (see game/main.cpp).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    int rounds = argc > 1 ? atoi(argv[1]) : 4;
    int frames = argc > 2 ? atoi(argv[2]) : 30;
    if (rounds < 1) rounds = 1;
    if (frames < 3) frames = 3;
    std::string dir;
    if (argc > 3) {
        dir = argv[3];
    } else {
        char tmpl[] = "/tmp/qh-scenes-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        dir = tmpl;
    }
    if (!WriteImages(dir)) return 1;

    auto core = std::make_unique<ZOLTCore>();
    ASys.SysInit("Quillhop scene bench");
    if (ASys.InitFailed) {
        fprintf(stderr, "bench_scenes: no window (is DISPLAY set?)\n");
        ASys.Close();
        return 1;
    }
    core->ResetDraw();
    ASys.GetPNG(kSheet, (dir + "/sheet.png").c_str(), 32);
    ASys.GetPNG(kSingle, (dir + "/single.png").c_str(), 32);
    ASys.GetPNG(kBackdrop, (dir + "/backdrop.png").c_str(), 1024);
    ASys.GetPNG(kFont, (dir + "/font.png").c_str(), 32);
    for (int s : {kSheet, kSingle, kBackdrop, kFont})
        if (iFrames[s] < 1) {
            fprintf(stderr, "bench_scenes: image %d did not load from %s\n", s, dir.c_str());
            return 1;
        }

    // The view as the game has it after its first render, then the check
    // that every scene draws what it says.
    FrameOf(*core, Empty);
    if (!CheckPictures(*core)) {
        fprintf(stderr, "bench_scenes: a scene does not draw what it describes; no figures\n");
        ASys.Close();
        return 1;
    }

    Scene scenes[] = {
        {"sprites", SpritesSheet, false},
        {"sprites-once", nullptr, false},
        {"single-image", SpritesSingle, false},
        {"menu", Menu, false},
        {"menu-60hz", Menu, true},
        {"empty-60hz", Empty, true},
        {"sprites-cells", SpritesSheet, false, 0, 0},
        {"sprites-begin", SpritesSheet, false, 1, 1},
        {"sprites-blend", SpritesSheet, false, 1, 0, 0},
        {"menu-blend", Menu, false, 1, 0, 0},
    };
    double load0 = LoadAverage();
    printf("bench_scenes: %d rounds x %d frames, window %dx%d, %ld cores, load average %.2f, images in %s\n", rounds,
           frames, ASys.CanvasWidth, ASys.CanvasHeight, sysconf(_SC_NPROCESSORS_ONLN), load0, dir.c_str());
    for (int round = 0; round < rounds; round++) {
        for (Scene& s : scenes) {
            if (argc > 4 && strcmp(argv[4], s.name) != 0) continue;
            if (!s.build) {   // the sprite list, handed over once for the round
                SpritesSheet(*core);
                ASys.RenderBuffer();
                ASys.DrawTo = 0;
            }
            ASys.TrimFrames = s.trim;
            ASys.ImmediateMode = s.immediate;
            ASys.CutOut = s.cut;
            for (int i = 0; i < 3; i++) FrameOf(*core, s.build);   // warm-up
            std::vector<double> round_ms;
            if (s.paced) {
                // 60 frames a second, sleeping to each deadline: CPU share.
                const auto period = std::chrono::microseconds(16667);
                int n = frames * 4;
                double c0 = CpuSeconds();
                auto w0 = Clock::now(), due = w0;
                for (int i = 0; i < n; i++) {
                    FrameOf(*core, s.build);
                    due += period;
                    std::this_thread::sleep_until(due);
                }
                double share = (CpuSeconds() - c0) / (Ms(w0, Clock::now()) / 1000) * 100;
                round_ms.push_back(share);
            } else if (s.Interleaved()) {
                std::vector<double> base;
                for (int i = 0; i < 2 * frames; i++) {
                    bool variant = (i & 1) == 0;
                    ASys.TrimFrames = variant ? s.trim : 1;
                    ASys.ImmediateMode = variant ? s.immediate : 0;
                    ASys.CutOut = variant ? s.cut : 1;
                    auto t0 = Clock::now();
                    FrameOf(*core, s.build);
                    (variant ? round_ms : base).push_back(Ms(t0, Clock::now()));
                }
                s.ratios.push_back(Median(round_ms) / Median(base));
            } else {
                for (int i = 0; i < frames; i++) {
                    auto t0 = Clock::now();
                    FrameOf(*core, s.build);
                    round_ms.push_back(Ms(t0, Clock::now()));
                }
            }
            s.roundMedian.push_back(Median(round_ms));
            s.ms.insert(s.ms.end(), round_ms.begin(), round_ms.end());
            printf("round %d %-13s %s %8.2f\n", round + 1, s.name, s.paced ? "cpu%" : "ms  ", s.roundMedian.back());
            fflush(stdout);
        }
    }
    printf("load average %.2f before, %.2f after; peak resident memory %.1f MiB\n", load0, LoadAverage(),
           PeakKb() / 1024.0);
    for (Scene& s : scenes) {
        if (s.ms.empty()) continue;
        if (s.paced)
            printf("%-13s process CPU at 60 Hz: median %6.1f %%  p90 %6.1f %% of one core (per round)\n", s.name,
                   Median(s.ms), P90(s.ms));
        else
            printf("%-13s median %7.2f ms  p90 %7.2f ms per frame%s\n", s.name, Median(s.ms), P90(s.ms),
                   s.ratios.empty() ? "" : ASys.fstrSys("  (%.2f x the plain frames in between)", Median(s.ratios)));
    }
    ASys.Close();
    return 0;
}
