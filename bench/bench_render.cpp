// bench_render - frame cost of the render pass in the real window: the
// largest draw list of sprites from one sheet, and a menu-like mix that
// switches textures often. Prints milliseconds per frame (median, p90),
// texture uploads and batches per frame, for the vertex buffer and for
// glBegin/glEnd. Needs an X display (xvfb-run -a works).
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace {

using Clock = std::chrono::steady_clock;

// Packs w x h RGBA pixels into slot as GetPNG would.
bool Install(int slot, std::vector<unsigned char> px, unsigned w, unsigned h, unsigned size) {
    ZOLTSys::PackedImage p;
    std::string why;
    if (ZOLTSys::PackPixels(px, w, h, size, p, why) != 0) {
        fprintf(stderr, "bench image refused: %s\n", why.c_str());
        return false;
    }
    ASys.InstallPacked(slot, p);
    return true;
}

// A cols x rows sheet of size-pixel frames: each frame a coloured disc on
// transparent ground, so blending does real work.
std::vector<unsigned char> Sheet(unsigned cols, unsigned rows, unsigned size) {
    unsigned w = cols * size, h = rows * size;
    std::vector<unsigned char> px((size_t)w * h * 4, 0);
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++) {
            unsigned f = (y / size) * cols + x / size;
            int dx = (int)(x % size) - (int)size / 2, dy = (int)(y % size) - (int)size / 2;
            if (dx * dx + dy * dy > (int)(size * size / 4)) continue;
            unsigned char* p = &px[((size_t)y * w + x) * 4];
            p[0] = (unsigned char)(40 + f * 37);
            p[1] = (unsigned char)(90 + f * 11);
            p[2] = (unsigned char)(200 - f * 5);
            p[3] = 255;
        }
    return px;
}

// Renders the handed-over list `frames` times per path after a warm-up,
// alternating the vertex buffer and glBegin/glEnd frame by frame so that both
// see the same machine load.
void Run(const char* scene, int frames) {
    for (int i = 0; i < 10; i++) ASys.RenderSys(0);
    std::vector<double> ms[2];
    long uploads[2] = {0, 0}, batches[2] = {0, 0};
    for (int i = 0; i < 2 * frames; i++) {
        int path = i & 1;
        ASys.ImmediateMode = path;
        auto t0 = Clock::now();
        ASys.RenderSys(0);
        ms[path].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        uploads[path] += ASys.UploadCount;
        batches[path] += ASys.BatchCount;
    }
    ASys.ImmediateMode = 0;
    for (int path = 0; path < 2; path++) {
        std::sort(ms[path].begin(), ms[path].end());
        printf("%-34s %-15s median %6.2f ms  p90 %6.2f ms  uploads/frame %5.2f  batches/frame %6.1f\n", scene,
               path ? "glBegin/glEnd" : "vertex buffer", ms[path][frames / 2], ms[path][frames * 9 / 10],
               (double)uploads[path] / frames, (double)batches[path] / frames);
    }
}

// Scene (a): the whole draw list, sprites from one sheet, tinted, turned, sized.
void SpriteScene(ZOLTCore& core) {
    core.ResetDraw();
    unsigned seed = 12345;
    auto next = [&seed](int m) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (unsigned)m);
    };
    for (int i = 0; i < kDrawListRecords; i++) {
        core.SetCol((float)(128 + next(128)), (float)(128 + next(128)), (float)(128 + next(128)), 0.9f);
        core.SetRot((float)next(360));
        core.SetSize(0.3f + next(20) / 100.0f);   // about 12 to 20 pixels across
        core.DrawImg(10, (float)next(800), (float)next(600), next(64));
    }
}

// Scene (b): a menu: gradient, backdrop, logo, panels with icons, labels
// and markers, so drawing switches between five textures again and again.
void MenuScene(ZOLTCore& core) {
    core.ResetDraw();
    core.CLSGradient(20, 30, 80, 1, 0, 0, 0, 1);
    core.DrawImg(13, 400, 300);
    core.SetSize(0.5f);
    core.DrawImg(12, 400, 90);
    for (int item = 0; item < 24; item++) {
        float x = 120 + (item % 3) * 280, y = 180 + (item / 3) * 50;
        core.ResetDraw();
        core.SetCol(40, 60, 120, 0.8f);
        core.Rect(x, y, 240, 40);
        core.SetCol(255, 255, 255);
        core.SetSize(0.8f);
        core.DrawImg(10, x - 100, y, item);
        core.ResetDraw();
        core.SetSize(0.5f);
        core.Text(x - 70, y, "Option entry", 0);
        core.ResetDraw();
        core.Ink(item);
        core.Circle(x + 100, y, 8);
        core.SetRot((float)(item * 15));
        core.DrawImg(11, x + 80, y, item % 4);
    }
}

// True when the menu's first record, its gradient, reaches every edge of
// the window (its corners are relative to the view's centre).
bool GradientSpansView() {
    const double* r = DrawR;
    if ((int)r[0] != 2) return false;
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int k = 0; k < 4; k++) {
        x0 = std::min(x0, r[1 + 2 * k]);
        x1 = std::max(x1, r[1 + 2 * k]);
        y0 = std::min(y0, r[2 + 2 * k]);
        y1 = std::max(y1, r[2 + 2 * k]);
    }
    return x0 <= -rw2 && x1 >= rw2 && y0 <= -rh2 && y1 >= rh2;
}

}  // namespace

int main() {
    // Same allocator settings as the game (see game/main.cpp).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    auto core = std::make_unique<ZOLTCore>();
    ASys.SysInit("Quillhop render bench");
    if (ASys.InitFailed) {
        fprintf(stderr, "bench_render: no window (is DISPLAY set?)\n");
        ASys.Close();
        return 1;
    }
    core->ResetDraw();
    if (!Install(10, Sheet(8, 8, 32), 256, 256, 32) || !Install(11, Sheet(4, 1, 64), 256, 64, 64) ||
        !Install(12, Sheet(1, 1, 256), 256, 256, 256) || !Install(51, Sheet(16, 6, 32), 512, 192, 32))
        return 1;
    // The view as the game has it after its first render: layout calls
    // such as the full-screen gradient read its size.
    float viewW = 0, viewH = 0;
    core->RenderGame(viewW, viewH);
    core->SetFont(51);
    core->CreateBuffer(13, 1024);
    core->BufferFill(13, 10, 20, 40, 255);
    for (int i = 0; i < 64; i++) core->BufferTile(13, 10, (float)(i % 8) * 128, (float)(i / 8) * 128, i);

    const int frames = 200;
    struct Scene {
        const char* name;
        void (*build)(ZOLTCore&);
    } scenes[] = {
        {"(a) 16,666 sprites, one sheet", SpriteScene},
        {"(b) menu mix, texture switches", MenuScene},
    };
    // The machine's load average: software rendering slows down in step with it.
    double load = 0;
    if (FILE* f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1) load = 0;
        fclose(f);
    }
    printf("bench_render: %d frames per figure and path, window %dx%d, load average %.2f\n", frames, ASys.CanvasWidth,
           ASys.CanvasHeight, load);
    for (const Scene& s : scenes) {
        s.build(*core);
        int records = ASys.DrawTo;
        ASys.RenderBuffer();
        ASys.DrawTo = 0;
        printf("%s: %d records\n", s.name, records);
        if (s.build == MenuScene && !GradientSpansView()) {
            fprintf(stderr, "bench_render: the menu's gradient does not cover the view; no figures\n");
            ASys.Close();
            return 1;
        }
        Run(s.name, frames);
    }
    // A pixel buffer painted every frame: its slot uploads once per frame.
    MenuScene(*core);
    ASys.RenderBuffer();
    ASys.DrawTo = 0;
    for (int i = 0; i < 10; i++) ASys.RenderSys(0);
    std::vector<double> ms;
    long uploads = 0;
    for (int i = 0; i < frames; i++) {
        core->BufferPlot(13, (float)(i % 1024), 7);
        auto t0 = Clock::now();
        ASys.RenderSys(0);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        uploads += ASys.UploadCount;
    }
    std::sort(ms.begin(), ms.end());
    printf("%-34s %-15s median %6.2f ms  p90 %6.2f ms  uploads/frame %5.2f\n", "(b) with the backdrop repainted",
           "vertex buffer", ms[frames / 2], ms[frames * 9 / 10], (double)uploads / frames);
    ASys.Close();
    return 0;
}
