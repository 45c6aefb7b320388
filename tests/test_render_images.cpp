// Image loading, sheet packing, pixel buffers, PNG files and the
// virtual-screen arithmetic, all without a window.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <string>
#include <vector>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace fs = std::filesystem;

namespace {

ZOLTCore Core;

using Pixels = std::vector<unsigned char>;

// w x h pixels of one colour.
Pixels Solid(unsigned w, unsigned h, unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) {
    Pixels p((size_t)w * h * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        p[i] = r;
        p[i + 1] = g;
        p[i + 2] = b;
        p[i + 3] = a;
    }
    return p;
}

void Put(Pixels& p, unsigned w, unsigned x, unsigned y, std::vector<unsigned char> rgba) {
    for (int k = 0; k < 4; k++) p[((size_t)y * w + x) * 4 + k] = rgba[k];
}

std::vector<unsigned char> At(const Pixels& p, unsigned w, unsigned x, unsigned y) {
    const unsigned char* q = &p[((size_t)y * w + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

// A sheet whose frame f (size x size, reading order) is filled with grey
// level 10 + f, so every packed frame can be recognised.
Pixels NumberedSheet(unsigned cols, unsigned rows, unsigned size) {
    unsigned w = cols * size, h = rows * size;
    Pixels p((size_t)w * h * 4);
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++) {
            unsigned char f = (unsigned char)(10 + (y / size) * cols + x / size);
            Put(p, w, x, y, {f, f, f, 255});
        }
    return p;
}

Pixels EncodePNG(const Pixels& px, unsigned w, unsigned h) {
    Pixels out;
    EXPECT_EQ(lodepng::encode(out, px, w, h), 0u);
    return out;
}

int Pack(Pixels px, unsigned w, unsigned h, unsigned size, ZOLTSys::PackedImage& out) {
    std::string why;
    return ZOLTSys::PackPixels(px, w, h, size, out, why);
}

// A fresh folder under the system's temp folder.
fs::path TempDir(const char* name) {
    fs::path d = fs::temp_directory_path() / (std::string("qh_render_") + name + "_" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

void WriteBytes(const fs::path& p, const Pixels& bytes) {
    fs::create_directories(p.parent_path());
    FILE* f = fopen(p.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

}  // namespace

//------------------------------------------------------------------------
// Virtual screen and projection arithmetic
//------------------------------------------------------------------------
TEST(VirtualScreen, FollowsSurfaceShape) {
    struct Case {
        float view, fw, fh;
        float w, h;
        int rw2, rh2, bump;
        float next;
    } cases[] = {
        {800, 800, 600, 800, 600, 400, 300, 0, 800},
        {800, 1920, 1080, 800, 450, 400, 225, 0, 800},
        {800, 600, 800, 800, 1066.667f, 400, 533, 0, 512},   // one frame at the old width
        {512, 600, 800, 512, 682.667f, 256, 341, 0, 512},
        {512, 1000, 2400, 512, 1196.8f, 256, 582, 1, 512},   // very tall: 32 off the top
        {800, 3440, 1440, 768, 334.884f, 368, 167, 2, 800},  // very wide: 32 off the left
    };
    for (auto c : cases) {
        ZOLTCore::ViewFit v = ZOLTCore::FitView(c.view, (1.0f / c.fh) * c.fw);
        SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " at width " << c.view);
        EXPECT_NEAR(v.w, c.w, 0.01);
        EXPECT_NEAR(v.h, c.h, 0.01);
        EXPECT_EQ(v.rw2, c.rw2);
        EXPECT_EQ(v.rh2, c.rh2);
        EXPECT_EQ(v.bump, c.bump);
        EXPECT_EQ(v.nextWidth, c.next);
        EXPECT_NEAR(v.nextScale, 800 / c.next, 1e-6);
    }
}

TEST(VirtualScreen, OverscanLeavesEqualPixelMargins) {
    float sx, sy;
    ZOLTSys::OverscanScale(0.04f, 800, 1.5f, sx, sy);
    EXPECT_FLOAT_EQ(sx, 1.96f / 800);
    EXPECT_FLOAT_EQ(sy, -(2 - 0.06f) / 800 * 1.5f);
    ZOLTSys::OverscanScale(0, 800, 800.0f / 600, sx, sy);
    EXPECT_FLOAT_EQ(sx * 400, 1);    // the virtual width spans the surface
    EXPECT_FLOAT_EQ(sy * 300, -1);   // and y grows downward
}

// The offscreen picture is the window divided by the largest whole factor
// that leaves at least one pixel per unit of the view (rounded up); a
// window less than twice the view's width has none and draws directly.
TEST(RenderSize, TargetIsTheWindowByTheLargestWholeFactor) {
    struct Case { float view; int cw, ch, tw, th; } cases[] = {
        {800, 1920, 1080, 960, 540},
        {800, 1600, 1200, 800, 600},
        {800, 2560, 1440, 854, 480},   // factor 3, rounded up
        {800, 3440, 1440, 860, 360},
        {800, 1599, 1200, 1599, 1200}, // just short of twice the view
        {800, 1280, 1024, 1280, 1024},
        {800, 640, 480, 640, 480},
        {512, 1200, 1600, 600, 800},   // portrait view
        {800, 0, 600, 0, 600},         // no surface: left alone
    };
    for (auto c : cases) {
        int tw = -1, th = -1;
        ZOLTSys::TargetSize(c.view, c.cw, c.ch, &tw, &th);
        EXPECT_EQ(tw, c.tw) << c.cw << "x" << c.ch << " at width " << c.view;
        EXPECT_EQ(th, c.th) << c.cw << "x" << c.ch << " at width " << c.view;
    }
}

// The automatic choice moves to the smaller size only after repeated late
// frames, stays there while the window keeps its size, and starts over at
// window pixels when the size changes.
TEST(RenderSize, AutomaticChoiceNeedsRepeatedLateFramesPerWindowSize) {
    ZOLTSys::AutoSize a;
    const double late = ZOLTSys::kLateMs + 1, onTime = ZOLTSys::kLateMs - 1;
    auto run = [&](int frames, int lateOnes, int w = 1920, int h = 1080) {
        int r = 0;
        for (int i = 0; i < frames; i++) r = ZOLTSys::AutoSizeStep(a, w, h, i < lateOnes ? late : onTime);
        return r;
    };
    EXPECT_EQ(ZOLTSys::AutoSizeStep(a, 1920, 1080, late), 0);   // a new size starts at window pixels
    EXPECT_EQ(run(ZOLTSys::kWindowFrames, ZOLTSys::kLateLimit - 1), 0);
    EXPECT_EQ(run(ZOLTSys::kWindowFrames - 1, ZOLTSys::kLateLimit), 0);   // judged once the frames are in
    EXPECT_EQ(run(1, 0), 1);
    EXPECT_EQ(run(200, 0), 1);   // fast frames at view size do not switch back
    EXPECT_EQ(run(1, 0, 1280, 1024), 0);
    EXPECT_EQ(a.reduced, 0);
}

// Reduced, the automatic choice draws a frame at window pixels once it
// covers less than one window and enlarges again only past 4/3 windows.
TEST(RenderSize, ReducedFramesCoveringLittleDrawAtWindowPixels) {
    ZOLTSys::AutoSize a;
    a.reduced = 1;
    struct Step { double cover; int direct; } steps[] = {
        {1.6, 0}, {1.2, 0}, {0.99, 1}, {1.2, 1}, {1.33, 1}, {1.34, 0}, {1.0, 0}, {0.08, 1}, {5, 0},
    };
    for (Step st : steps) EXPECT_EQ(ZOLTSys::AutoDirectStep(a, st.cover), st.direct) << "cover " << st.cover;
    // A new window size starts over, direct drawing forgotten.
    ZOLTSys::AutoDirectStep(a, 0.5);
    ZOLTSys::AutoSizeStep(a, 1920, 1080, 0);
    EXPECT_EQ(a.reduced, 0);
    EXPECT_EQ(a.direct, 0);
}

// The estimate behind it: boxes clipped to the surface, in windows.
TEST(RenderSize, CoverageCountsTheSurfaceTheRecordsReach) {
    iSizeScaled[7] = 0.5f;   // a 400-unit image frame is 400 units across at size 400
    const float sx = 2.0f / 800, sy = -2.0f / 600;
    struct Case {
        const char* name;
        std::vector<std::vector<double>> records;   // kind, then slots 1.. as listed
        double want;
    } cases[] = {
        {"a window-sized rectangle", {{1, 0, 0, 800, -600}}, 1.0},
        {"a rectangle half off the left edge", {{1, -400, 0, 400, -600}}, 0.25},
        {"an image frame four times the window", {{11, 0, 0, 1600, -1600}}, 1.0},
        {"a quarter-window quad by its corners", {{2, 0, 0, 400, 0, 400, 300, 0, 300}}, 0.25},
        {"a triangle's box", {{6, -400, -300, 0, -300, 0, 0}}, 0.25},
        {"outside the window", {{1, 900, 0, 100, -100}}, 0},
        {"fully transparent", {{1, 0, 0, 800, -600, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0}}, 0},
        {"one after another", {{1, 0, 0, 800, -600}, {1, 0, 0, 400, -300}}, 1.25},
    };
    for (const Case& c : cases) {
        int n = 0;
        for (const auto& rec : c.records) {
            double* r = &DrawR[n++ * kDrawSlots];
            for (int k = 0; k < kDrawSlots; k++) r[k] = k >= 10 && k < 18 ? 255 : 0;
            r[28] = 7;
            for (size_t k = 0; k < rec.size(); k++) r[k] = rec[k];
        }
        EXPECT_NEAR(ASys.Coverage(0, n, sx, sy, 10), c.want, 1e-6) << c.name;
    }
    // Counting stops once past the amount asked about.
    for (int k = 0; k < 5; k++) {
        double* r = &DrawR[k * kDrawSlots];
        for (int j = 0; j < kDrawSlots; j++) r[j] = j >= 10 && j < 18 ? 255 : 0;
        r[0] = 1;
        r[3] = 800;
        r[4] = -600;
    }
    EXPECT_NEAR(ASys.Coverage(0, 5, sx, sy, 1.5), 2.0, 1e-6);
    iSizeScaled[7] = 0;
}

TEST(ClearFade, GlidesThenSnaps) {
    struct Case { float now, target, div, want; } cases[] = {
        {0, 100, 1, 100},   // divisor 1 jumps
        {0, 100, 4, 25},
        {10, 0, 2, 5},
        {3, 0, 2, 0},       // 1.5 left: the whole gap is below 2, snap
        {99, 100, 4, 100},
        {0, 200, 0.5f, 200},   // a divisor below 1 acts as 1
    };
    for (auto c : cases)
        EXPECT_FLOAT_EQ(ZOLTSys::FadeChannel(c.now, c.target, c.div), c.want) << c.now << "->" << c.target << " /" << c.div;
}

//------------------------------------------------------------------------
// Hand-over
//------------------------------------------------------------------------
TEST(HandOver, CopiesTheListAndAddsTheDebugLine) {
    ZOLTSys::PackedImage font;
    Pixels glyphs = Solid(32 * 16, 32 * 6, 255, 255, 255);
    ASSERT_EQ(Pack(glyphs, 32 * 16, 32 * 6, 32, font), 0);
    Image[51] = font.pixels;
    iFrames[51] = font.frames;
    iFramesW[51] = font.framesW;
    iSize[51] = font.side;
    ASys.FontImage = 51;
    ASys.ViewWidth = 800;
    ASys.Ratio = 800.0f / 600;
    rw2 = 400;
    rh2 = 300;
    iBump = 0;
    ViewScale = 2.0f / 800;

    Core.DebugMode = 0;
    Core.ResetDraw();
    Core.Rect(10, 10, 5, 5);
    ASys.CurBlend = 2;
    Core.BufferGame();
    EXPECT_EQ(DrawToRT, 1);
    EXPECT_EQ(DrawR[0], 1);
    EXPECT_EQ(ASys.DrawTo, 0);
    EXPECT_EQ(ASys.CurBlend, 1);

    Core.DebugMode = 1;
    Core.UpdateCount = 59;
    Core.RenderCount = 59;
    Core.PolyCountR = 0;
    ASys.PolyCount = 7;
    Core.BufferGame();
    EXPECT_EQ(Core.UpdateCount, 60);
    EXPECT_EQ(Core.RenderCount, 60);
    EXPECT_EQ(Core.PolyCountR, 7);
    std::string line = "Update 60fps - Render 60fps - Polys 0";
    ASSERT_EQ(DrawToRT, (int)line.size());
    for (int i = 0; i < DrawToRT; i++) {
        EXPECT_EQ(DrawR[i * kDrawSlots + 29], line[i] - 32) << i;
        EXPECT_FLOAT_EQ(DrawR[i * kDrawSlots + 2], 592 - 300) << i;   // 8 above the bottom edge
        EXPECT_FLOAT_EQ(DrawR[i * kDrawSlots + 3], 200) << i;         // half size
    }
    iBump = 1;   // tall screens keep it clear of the trimmed strip
    Core.BufferGame();
    EXPECT_FLOAT_EQ(DrawR[2], 560 - 300);
    iBump = 0;
    Core.DebugMode = 0;
}

//------------------------------------------------------------------------
// Packing
//------------------------------------------------------------------------
TEST(Packing, SingleImageKeepsTopRowsAndKeysOutColours) {
    Pixels px = Solid(32, 40, 9, 8, 7);
    struct Key { unsigned char r, g, b; bool transparent; } keys[] = {
        {255, 0, 255, true}, {251, 4, 251, true}, {250, 0, 255, false},
        {0, 255, 255, true}, {4, 251, 251, true}, {5, 255, 255, false},
    };
    for (unsigned i = 0; i < 6; i++) Put(px, 32, i, 0, {keys[i].r, keys[i].g, keys[i].b, 255});
    Put(px, 32, 0, 35, {1, 2, 3, 255});   // below the top 32 rows: dropped
    ZOLTSys::PackedImage p;
    ASSERT_EQ(Pack(px, 32, 40, 32, p), 0);
    EXPECT_FALSE(p.sheet);
    EXPECT_EQ(p.frames, 1);
    EXPECT_EQ(p.side, 32);
    EXPECT_EQ(p.framesWz, 1.0f);
    ASSERT_EQ(p.pixels.size(), 32u * 32 * 4);
    for (unsigned i = 0; i < 6; i++) {
        std::vector<unsigned char> want = {keys[i].r, keys[i].g, keys[i].b, 255};
        if (keys[i].transparent) want = {0, 0, 0, 0};
        EXPECT_EQ(At(p.pixels, 32, i, 0), want) << "key case " << i;
    }
    EXPECT_EQ(At(p.pixels, 32, 31, 31), (std::vector<unsigned char>{9, 8, 7, 255}));
}

TEST(Packing, SmallerImageIsPaddedTransparent) {
    ZOLTSys::PackedImage p;
    ASSERT_EQ(Pack(Solid(20, 13, 50, 60, 70), 20, 13, 24, p), 0);
    EXPECT_EQ(p.side, 24);
    EXPECT_EQ(At(p.pixels, 24, 19, 12), (std::vector<unsigned char>{50, 60, 70, 255}));
    EXPECT_EQ(At(p.pixels, 24, 20, 12)[3], 0);
    EXPECT_EQ(At(p.pixels, 24, 19, 13)[3], 0);
}

TEST(Packing, SheetCellsAndTextureSides) {
    struct Case { unsigned cols, rows, size, extraW; int frames, side, perRow; } cases[] = {
        {2, 1, 32, 0, 2, 128, 3},      // 80 raised to 128
        {3, 2, 32, 4, 6, 128, 3},      // 100 x 64: last 4 columns ignored
        {2, 1, 24, 0, 2, 64, 2},       // exactly 64 stays
        {16, 1, 120, 0, 16, 2048, 16}, // exactly 2048 stays
        {20, 1, 112, 0, 20, 2400, 20}, // 2048 or more stays as computed
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows << " frames of " << c.size);
        unsigned w = c.cols * c.size + c.extraW, h = c.rows * c.size;
        Pixels src = NumberedSheet(c.cols, c.rows, c.size);
        Pixels px((size_t)w * h * 4);
        for (unsigned y = 0; y < h; y++)
            std::copy(&src[(size_t)y * c.cols * c.size * 4], &src[(size_t)(y + 1) * c.cols * c.size * 4], &px[(size_t)y * w * 4]);
        ZOLTSys::PackedImage p;
        ASSERT_EQ(Pack(px, w, h, c.size, p), 0);
        EXPECT_TRUE(p.sheet);
        EXPECT_EQ(p.frames, c.frames);
        EXPECT_EQ(p.side, c.side);
        EXPECT_EQ(p.framesW, c.perRow);
        EXPECT_FLOAT_EQ(p.framesWz, (float)(c.size + 8) / c.side);
        // Every frame sits 4 pixels into its cell, whatever the sheet layout.
        int cell = c.size + 8;
        for (int f = 0; f < c.frames; f++) {
            unsigned x0 = (f % c.perRow) * cell + 4, y0 = (f / c.perRow) * cell + 4;
            unsigned char g = (unsigned char)(10 + f);
            EXPECT_EQ(At(p.pixels, p.side, x0, y0), (std::vector<unsigned char>{g, g, g, 255})) << "frame " << f;
            EXPECT_EQ(At(p.pixels, p.side, x0 + c.size - 1, y0 + c.size - 1)[0], g) << "frame " << f;
            EXPECT_EQ(At(p.pixels, p.side, x0 - 1, y0)[3], 0) << "margin of frame " << f;
        }
    }
}

// The ink bounds measured at packing, in texture pixels: the smallest
// rectangle of pixels with any alpha, per frame, empty for a clear frame.
TEST(Packing, InkBoundsOfEveryFrame) {
    Pixels px((size_t)96 * 32 * 4, 0);   // three 32-pixel frames
    Put(px, 96, 3, 5, {9, 9, 9, 1});     // frame 0: two faint pixels
    Put(px, 96, 20, 30, {9, 9, 9, 255});
    Put(px, 96, 64 + 31, 0, {9, 9, 9, 255});   // frame 2: the far corner; frame 1 clear
    ZOLTSys::PackedImage p;
    ASSERT_EQ(Pack(px, 96, 32, 32, p), 0);
    ASSERT_EQ(p.trim.size(), 3u);
    auto box = [](const FrameTrim& t) { return std::vector<int>{t.x0, t.y0, t.x1, t.y1}; };
    EXPECT_EQ(box(p.trim[0]), (std::vector<int>{4 + 3, 4 + 5, 4 + 21, 4 + 31}));
    EXPECT_EQ(p.trim[1].x0, p.trim[1].x1);
    EXPECT_EQ(box(p.trim[2]), (std::vector<int>{80 + 4 + 31, 4, 80 + 4 + 32, 5}));

    Pixels one((size_t)16 * 16 * 4, 0);   // a single image: no margin
    Put(one, 16, 0, 15, {1, 1, 1, 255});
    ASSERT_EQ(Pack(one, 16, 16, 16, p), 0);
    ASSERT_EQ(p.trim.size(), 1u);
    EXPECT_EQ(box(p.trim[0]), (std::vector<int>{0, 15, 1, 16}));
}

TEST(Packing, EdgeColoursFillMarginsFromOpaqueNeighbours) {
    Pixels px = Solid(64, 32, 200, 100, 0);
    for (unsigned y = 0; y < 32; y++) Put(px, 64, 31, y, {255, 0, 255, 255});   // key column
    Put(px, 64, 32, 0, {0, 100, 200, 255});
    ZOLTSys::PackedImage p;
    ASSERT_EQ(Pack(px, 64, 32, 32, p), 0);
    // Left margin of frame 0, beside three opaque texels.
    EXPECT_EQ(At(p.pixels, p.side, 3, 10), (std::vector<unsigned char>{200, 100, 0, 0}));
    // The keyed column of frame 0 turns transparent and takes its left neighbours' colour.
    EXPECT_EQ(At(p.pixels, p.side, 35, 10), (std::vector<unsigned char>{200, 100, 0, 0}));
    // Corner margin of frame 1: one opaque neighbour (44,4) of a different colour.
    EXPECT_EQ(At(p.pixels, p.side, 43, 3), (std::vector<unsigned char>{0, 100, 200, 0}));
    // Far from any frame, and on the texture's border: black.
    EXPECT_EQ(At(p.pixels, p.side, 100, 100), (std::vector<unsigned char>{0, 0, 0, 0}));
    EXPECT_EQ(At(p.pixels, p.side, 0, 10), (std::vector<unsigned char>{0, 0, 0, 0}));
}

TEST(Packing, TallSheetGetsATextureItFits) {
    // 2 columns of 8 but 40 rows: the column count alone would give 64 px.
    ZOLTSys::PackedImage p;
    ASSERT_EQ(Pack(NumberedSheet(2, 40, 8), 16, 320, 8, p), 0);
    EXPECT_EQ(p.frames, 80);
    EXPECT_EQ(p.side, 256);
    int last = 79, cell = 16;
    unsigned x0 = (last % p.framesW) * cell + 4, y0 = (last / p.framesW) * cell + 4;
    ASSERT_LE(y0 + 8, 256u);
    EXPECT_EQ(At(p.pixels, 256, x0, y0)[0], 10 + 79);
}

TEST(Packing, RefusesWhatCannotBeATexture) {
    struct Case { const char* what; unsigned w, h, size; int rc; } cases[] = {
        {"frame size 0", 4, 4, 0, 2},
        {"frame size beyond the limit", 4, 4, 9000, 2},
        {"sheet wider than any texture", 8000, 1, 1, 2},
        {"sheet with no whole row", 64, 16, 32, 2},
    };
    for (auto c : cases) {
        ZOLTSys::PackedImage p;
        std::string why;
        Pixels px = Solid(c.w, c.h, 1, 2, 3);
        EXPECT_EQ(ZOLTSys::PackPixels(px, c.w, c.h, c.size, p, why), c.rc) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_TRUE(p.pixels.empty()) << c.what;
    }
    // A header announcing 9000 x 1 pixels is refused before decoding.
    ZOLTSys::PackedImage p;
    std::string why;
    Pixels big = EncodePNG(Solid(9000, 1, 0, 0, 0), 9000, 1);
    EXPECT_EQ(ZOLTSys::PackPNG(big.data(), big.size(), 32, p, why), 2);
    Pixels good = EncodePNG(Solid(8, 8, 0, 0, 0), 8, 8);
    Pixels truncated(good.begin(), good.begin() + good.size() / 2);
    EXPECT_EQ(ZOLTSys::PackPNG(truncated.data(), truncated.size(), 8, p, why), 1);
    Pixels junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    EXPECT_EQ(ZOLTSys::PackPNG(junk.data(), junk.size(), 8, p, why), 1);
}

//------------------------------------------------------------------------
// Loading from the data folder
//------------------------------------------------------------------------
class Loading : public testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = TempDir("load");
        snprintf(Core.home, sizeof Core.home, "%s", dir.c_str());
        Core.GameNum = 1;
        ASys.ViewWidth = 800;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Load(int slot, const char* name, int size) {
        testing::internal::CaptureStdout();
        Core.LoadImg(slot, name, size);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Loading, NamesResolveInTheGamesDataFolder) {
    WriteBytes(dir / "Data/1/gfx.png", EncodePNG(Solid(32, 32, 1, 2, 3), 32, 32));
    WriteBytes(dir / "Data/1/up.PNG", EncodePNG(Solid(32, 32, 1, 2, 3), 32, 32));
    WriteBytes(dir / "Data/1/sub/pic.png", EncodePNG(Solid(64, 32, 1, 2, 3), 64, 32));
    struct Case { const char* name; int size; const char* log; } cases[] = {
        {"gfx", 32, "Load Image : gfx \n"},
        {"up.PNG", 32, "Load Image : up.PNG \n"},
        {"sub\\pic", 32, "Load Image : sub/pic \n"},
    };
    for (auto c : cases) {
        iFrames[7] = -1;
        std::string log = Load(7, c.name, c.size);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_GE(iFrames[7], 1) << c.name << "\n" << log;
    }
    EXPECT_NE(Load(7, "sub\\pic", 32).find("    Loaded Spritesheet of 2 x 32x32 sprites"), std::string::npos);
    EXPECT_NE(Load(7, "gfx", 32).find("    Loaded 32x32 Image"), std::string::npos);
    // .pNg is not one of the recognised endings: gfx.pNg.png is looked for.
    EXPECT_NE(Load(7, "gfx.pNg", 32).find("OMGERRORZ"), std::string::npos);
}

// A portrait window (virtual width 512) loads a cell at the same units per
// pixel as a landscape one: sprites and text keep their proportions, and a
// picture loaded in portrait is not drawn 1.5625 times too large.
TEST_F(Loading, SlotTablesAreTheSameInEitherWindowShape) {
    WriteBytes(dir / "Data/1/one.png", EncodePNG(Solid(32, 32, 1, 2, 3), 32, 32));
    WriteBytes(dir / "Data/1/two.png", EncodePNG(Solid(64, 32, 1, 2, 3), 64, 32));
    Load(3, "one", 32);
    EXPECT_EQ(iFrames[3], 1);
    EXPECT_EQ(iSize[3], 32);
    EXPECT_EQ(iFramesWz[3], 1.0f);
    EXPECT_FLOAT_EQ(iSizeScaled[3], 0.04f);
    ASys.ViewWidth = 512;
    Load(3, "one", 32);
    EXPECT_FLOAT_EQ(iSizeScaled[3], 0.04f);
    ASys.ViewWidth = 800;
    unsigned gen = ASys.ImageGen[4];
    Load(4, "two", 32);
    EXPECT_EQ(iFrames[4], 2);
    EXPECT_EQ(iSize[4], 128);
    EXPECT_EQ(iFramesW[4], 3);
    EXPECT_FLOAT_EQ(iFramesWz[4], 0.3125f);
    EXPECT_FLOAT_EQ(iSizeScaled[4], 0.05f);
    EXPECT_EQ(iFramesSquare[4], 32);
    EXPECT_EQ(Image[4].size(), 128u * 128 * 4);
    EXPECT_TRUE(ImageBlur[4].empty());   // sized (cleared) only when something draws it
    EXPECT_NE(ASys.ImageGen[4], gen);   // the renderers upload it again
}

// An image asked to go stays for the frame already handed over with it,
// goes (pixels and all) at the next hand-over, and loads again as usual;
// a load before it goes cancels the release.
TEST_F(Loading, ReleasedImageGoesAfterTheFrameThatDrewIt) {
    WriteBytes(dir / "Data/1/logo.png", EncodePNG(Solid(64, 32, 1, 2, 3), 64, 32));
    Load(7, "logo", 32);
    ASSERT_EQ(iFrames[7], 2);
    Core.ReleaseImg(7);
    ASys.RenderBuffer();   // the frame that still draws it
    EXPECT_EQ(iFrames[7], 2);
    ASys.RenderBuffer();
    EXPECT_EQ(iFrames[7], -1);
    EXPECT_EQ(Image[7].capacity(), 0u);
    EXPECT_EQ(Core.DrawImg(7, 10, 10), -1);

    Load(7, "logo", 32);
    EXPECT_EQ(iFrames[7], 2);
    Core.ReleaseImg(7);
    Load(7, "logo", 32);   // loaded again before the release was due
    for (int i = 0; i < 3; i++) ASys.RenderBuffer();
    EXPECT_EQ(iFrames[7], 2);
    EXPECT_EQ(Image[7].size(), 128u * 128 * 4);
    ASys.DrawTo = 0;
}

TEST_F(Loading, FailuresLeaveTheSlotEmpty) {
    WriteBytes(dir / "Data/1/good.png", EncodePNG(Solid(32, 32, 1, 2, 3), 32, 32));
    Pixels half = EncodePNG(Solid(32, 32, 1, 2, 3), 32, 32);
    half.resize(half.size() / 2);
    WriteBytes(dir / "Data/1/cut.png", half);
    WriteBytes(dir / "Data/1/huge.png", EncodePNG(Solid(8200, 2, 0, 0, 0), 8200, 2));
    // A header claiming 8192 x 8192 pixels over the data of one pixel: a sheet
    // of 32-pixel frames that size cannot be packed, which the header shows
    // before any decoding (decoding would fail on the data instead).
    Pixels claim = EncodePNG(Solid(1, 1, 0, 0, 0), 1, 1);
    for (int k = 0; k < 2; k++) {
        claim[16 + 4 * k] = 0, claim[17 + 4 * k] = 0, claim[18 + 4 * k] = 0x20, claim[19 + 4 * k] = 0;
    }
    lodepng_chunk_generate_crc(&claim[8]);
    WriteBytes(dir / "Data/1/claim.png", claim);
    struct Case { const char* name; const char* log; } cases[] = {
        {"missing", "OMGERRORZ: failed to open file for reading\n"},
        {"cut", "OMGERRORZ: "},
        {"huge", "Image refused: image of 8200 x 2 pixels is too large\n"},
        {"claim", "Image refused: sheet needs a 10240 pixel texture (limit 8192)\n"},
    };
    for (auto c : cases) {
        Load(9, "good", 32);
        ASSERT_EQ(iFrames[9], 1);
        std::string log = Load(9, c.name, 32);
        EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(log.find("OMGERRORZ\n"), std::string::npos) << c.name << ": a load failure without its reason\n" << log;
        EXPECT_EQ(iFrames[9], -1) << c.name;
    }
}

TEST_F(Loading, SlotsOutsideTheGamesRangeAreRefused) {
    WriteBytes(dir / "Data/1/good.png", EncodePNG(Solid(32, 32, 1, 2, 3), 32, 32));
    for (int slot : {-1, 100, 104, 105}) {
        int before = (slot >= 0 && slot < kImageSlots) ? iFrames[slot] : 0;
        std::string log = Load(slot, "good", 32);
        EXPECT_NE(log.find("Image number out of bounds"), std::string::npos) << slot;
        if (slot >= 0 && slot < kImageSlots) {
            EXPECT_EQ(iFrames[slot], before) << slot;
        }
    }
}

TEST_F(Loading, FontBecomesCurrentEvenWhenMissing) {
    testing::internal::CaptureStdout();
    Core.LoadFont(51, "nofont");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Load Font  : nofont \n"), std::string::npos) << log;
    EXPECT_EQ(ASys.FontImage, 51);
    EXPECT_EQ(iFrames[51], -1);
}

//------------------------------------------------------------------------
// Pixel buffers
//------------------------------------------------------------------------
TEST(Buffers, CreateFillAndPlot) {
    ASys.ViewWidth = 800;
    Core.CreateBuffer(56, 1024);
    EXPECT_EQ(iFrames[56], 1);
    EXPECT_EQ(iSize[56], 1024);
    EXPECT_EQ(Image[56], Pixels(1024u * 1024 * 4, 0));

    int before = iFrames[101];
    Core.CreateBuffer(101, 64);
    EXPECT_EQ(iFrames[101], before);

    Core.CreateBuffer(20, 16);
    Core.BufferFill(20, 300, -5, 128, 255);
    EXPECT_EQ(At(Image[20], 16, 15, 15), (std::vector<unsigned char>{255, 0, 128, 255}));

    Core.BufferFill(20, 0, 0, 0, 0);
    struct Case { int r, g, b, a; float x, y; std::vector<unsigned char> want; } cases[] = {
        {255, 0, 0, 128, 2.7f, 3.2f, {128, 0, 0, 255}},       // half red over black
        {0, 255, 0, 255, 4, 4, {0, 255, 0, 255}},
        {0, 0, 999, -20, 5, 5, {0, 0, 0, 255}},               // alpha 0: colour kept, pixel opaque
    };
    for (auto c : cases) {
        ASys.Buffer_Plot(20, c.x, c.y, c.r, c.g, c.b, c.a);
        EXPECT_EQ(At(Image[20], 16, (unsigned)c.x, (unsigned)c.y), c.want) << c.x << "," << c.y;
    }
    Pixels snapshot = Image[20];
    for (float x : {-1.0f, 16.0f, NAN, 1e30f}) ASys.Buffer_Plot(20, x, 1, 255, 255, 255, 255);
    EXPECT_EQ(Image[20], snapshot);
}

// Set pixels of a 16 x 16 buffer as a set of (x, y).
std::set<std::pair<int, int>> SetPixels(int slot) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            if (At(Image[slot], 16, x, y)[3] != 0) out.insert({x, y});
    return out;
}

TEST(Buffers, LinesHaveNoGaps) {
    Core.CreateBuffer(21, 16);
    Core.ResetDraw();
    Core.SetCol(10, 20, 30);
    Core.BufferLine(21, 5, 5, 5, 15);
    std::set<std::pair<int, int>> want;
    for (int y = 5; y <= 14; y++) want.insert({5, y});
    EXPECT_EQ(SetPixels(21), want);
    EXPECT_EQ(At(Image[21], 16, 5, 5), (std::vector<unsigned char>{10, 20, 30, 255}));

    Core.BufferCLS(21);
    Core.BufferLine(21, 3, 9, 0, 0);   // steep, drawn backwards
    auto got = SetPixels(21);
    for (int y = 0; y < 9; y++) {
        bool row = false;
        for (auto& p : got) row |= p.second == y;
        EXPECT_TRUE(row) << "gap at row " << y;
    }
    EXPECT_FALSE(got.count({3, 9}));   // the far end is not reached

    Core.BufferCLS(21);
    Core.BufferLine(21, -1e9f, 3, 1e9f, 3);   // clipped, and quick
    EXPECT_EQ(SetPixels(21).size(), 16u);
    Core.BufferCLS(21);
    Core.BufferLine(21, 7.5f, 2, 7.5f, 2);    // a point: both passes empty
    Core.BufferLine(21, NAN, 2, 7, 2);
    EXPECT_TRUE(SetPixels(21).empty());
}

TEST(Buffers, TileCopiesOneSheetFrameSkippingClearPixels) {
    // A 3 x 2 sheet of 64-pixel frames: frame 3 is column 0 of cell row 1.
    Pixels sheet = NumberedSheet(3, 2, 64);
    Put(sheet, 192, 5, 64 + 6, {255, 0, 255, 255});   // a key pixel inside frame 3
    ZOLTSys::PackedImage p;
    ASSERT_EQ(Pack(sheet, 192, 128, 64, p), 0);
    ASSERT_EQ(p.framesW, 3);
    Image[50] = p.pixels;
    iFrames[50] = p.frames;
    iFramesW[50] = p.framesW;
    iSize[50] = p.side;
    iFramesSquare[50] = p.square;

    Core.CreateBuffer(56, 256);
    Core.BufferFill(56, 1, 1, 1, 255);
    Core.BufferTile(56, 50, 64, 128, 3);
    EXPECT_EQ(At(Image[56], 256, 64, 128), (std::vector<unsigned char>{13, 13, 13, 255}));
    EXPECT_EQ(At(Image[56], 256, 127, 191), (std::vector<unsigned char>{13, 13, 13, 255}));
    EXPECT_EQ(At(Image[56], 256, 69, 134), (std::vector<unsigned char>{1, 1, 1, 255}));   // key pixel skipped
    EXPECT_EQ(At(Image[56], 256, 63, 128), (std::vector<unsigned char>{1, 1, 1, 255}));
    EXPECT_EQ(At(Image[56], 256, 128, 128), (std::vector<unsigned char>{1, 1, 1, 255}));

    Pixels snapshot = Image[56];
    Core.BufferTile(56, 50, 0, 0, 6);    // no frame 6
    Core.BufferTile(56, 50, 0, 0, -1);
    EXPECT_EQ(Image[56], snapshot);
    Core.BufferTile(56, 50, -40, 230, 0);   // hangs over two edges: clipped
    EXPECT_EQ(At(Image[56], 256, 0, 255), (std::vector<unsigned char>{10, 10, 10, 255}));
}

TEST(Buffers, SlotsOutsideTheTablesAreRefused) {
    for (int slot : {-1, 105, 100000}) {
        testing::internal::CaptureStdout();
        Core.BufferFill(slot, 1, 2, 3, 4);
        Core.BufferPlot(slot, 1, 1);
        Core.BufferLine(slot, 0, 0, 5, 5);
        Core.BufferTile(slot, 0, 0, 0, 0);
        Core.BufferTile(0, slot, 0, 0, 0);
        Core.CreateBuffer(slot, 8);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("out of range"), std::string::npos) << slot;
    }
    // A slot whose pixels are shorter than its table says is not painted.
    Core.CreateBuffer(22, 16);
    Image[22].resize(8);
    Core.BufferFill(22, 1, 2, 3, 4);
    Core.BufferPlot(22, 15, 15);
    Core.BufferLine(22, 0, 15, 15, 15);
    EXPECT_EQ(Image[22], Pixels(8, 0));
}

//------------------------------------------------------------------------
// PNG files
//------------------------------------------------------------------------
TEST(SavePNG, WritesTheSlotAndReportsFailures) {
    fs::path dir = TempDir("save");
    Core.CreateBuffer(23, 8);
    Core.BufferFill(23, 10, 20, 30, 255);
    ASys.Buffer_Plot(23, 7, 0, 255, 0, 0, 255);
    std::string path = (dir / "out.png").string();
    testing::internal::CaptureStdout();
    ASys.SavePNG(path.c_str(), 23, 8, 8);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Saving Image - 8x8  to " + path), std::string::npos) << log;
    Pixels back;
    unsigned w, h;
    ASSERT_EQ(lodepng::decode(back, w, h, path), 0u);
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(back, Image[23]);

    struct Case { const char* what; std::string path; unsigned w, h; } cases[] = {
        {"no such folder", (dir / "none/out.png").string(), 8, 8},
        {"larger than the slot", (dir / "big.png").string(), 64, 64},
    };
    for (auto c : cases) {
        testing::internal::CaptureStdout();
        ASys.SavePNG(c.path.c_str(), 23, c.w, c.h);
        log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("The image save didn't work.  All the images are unsaved!! "), std::string::npos) << c.what;
    }
    fs::remove_all(dir);
}
