// The real window under X: records drawn by the renderers, read back
// pixel by pixel; window start-up, re-creation, screenshots and grabs.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace fs = std::filesystem;

namespace {

ZOLTCore Core;

struct RGB {
    int r, g, b;
};

// One record with white opaque colours and no rotation; the caller fills
// the geometry. Coordinates are relative to the screen centre.
double* Record(int kind) {
    double* r = &ASys.Draw[ASys.DrawTo * kDrawSlots];
    for (int k = 0; k < kDrawSlots; k++) r[k] = 0;
    r[0] = kind;
    for (int k = 10; k < 18; k++) r[k] = 255;
    ASys.DrawTo++;
    return r;
}

void ColourA(double* r, int red, int g, int b, int a = 255) {
    r[10] = a;
    r[11] = red;
    r[12] = g;
    r[13] = b;
}

void ColourB(double* r, int red, int g, int b, int a = 255) {
    r[14] = a;
    r[15] = red;
    r[16] = g;
    r[17] = b;
}

// A rectangle centred on window pixel (x, y) of the 800 x 600 window.
double* RectAt(float x, float y, float w, float h, int red, int g, int b) {
    double* r = Record(1);
    r[1] = x - 400;
    r[2] = y - 300;
    r[3] = w;
    r[4] = -h;
    ColourA(r, red, g, b);
    ColourB(r, red, g, b);
    return r;
}

// Hands the records over and renders them.
void Frame(float overscan = 0) {
    ASys.RenderBuffer();
    ASys.DrawTo = 0;
    ASys.RenderSys(overscan);
}

RGB Pixel(int x, int y) {
    unsigned char p[4];
    EXPECT_TRUE(ASys.ReadPixel(x, y, p)) << x << "," << y;
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult Near(RGB got, RGB want, int tol = 2) {
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

const RGB kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Packs w x h pixels straight into an image slot (what GetPNG leaves).
void InstallImage(int slot, std::vector<unsigned char> rgba, unsigned w, unsigned h, unsigned size) {
    ZOLTSys::PackedImage p;
    std::string why;
    ASSERT_EQ(ZOLTSys::PackPixels(rgba, w, h, size, p, why), 0) << why;
    ASys.InstallPacked(slot, p);
}

// A sheet of 32-pixel frames, each one solid colour, `columns` frames per
// row (all in one row when 0).
void InstallColourSheet(int slot, std::vector<RGB> colours, unsigned columns = 0) {
    unsigned cols = columns ? columns : (unsigned)colours.size();
    unsigned rows = ((unsigned)colours.size() + cols - 1) / cols;
    unsigned w = 32 * cols, h = 32 * rows;
    std::vector<unsigned char> px((size_t)w * h * 4);
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++) {
            RGB c = colours[(y / 32) * cols + x / 32];
            unsigned char* p = &px[((size_t)y * w + x) * 4];
            p[0] = (unsigned char)c.r;
            p[1] = (unsigned char)c.g;
            p[2] = (unsigned char)c.b;
            p[3] = 255;
        }
    InstallImage(slot, px, w, h, 32);
}

// Image record of frame f of slot centred on window pixel (x, y), size 1.
double* ImageAt(int slot, int frame, float x, float y) {
    double* r = Record(11);
    r[1] = x - 400;
    r[2] = y - 300;
    r[3] = 400;
    r[4] = -400;
    r[27] = r[29] = frame;
    r[28] = slot;
    return r;
}

// Compares two 800 x 600 read-backs: empty when every pixel's colour
// channels agree within tol, else how many differ and where the first is.
std::string PixelsDiffer(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tol = 0) {
    if (a.size() != 800u * 600 * 4 || b.size() != a.size()) return "read-backs of the wrong size";
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        bool same = true;
        for (int k = 0; k < 3; k++) same = same && std::abs(a[i + k] - b[i + k]) <= tol;
        if (!same && differ++ == 0) first = i / 4;
    }
    if (differ == 0) return "";
    return std::to_string(differ) + " pixels differ, the first at (" + std::to_string(first % 800) + ", " +
           std::to_string(first / 800) + ")";
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "window tests need an X display";
        testing::internal::CaptureStdout();
        ASys.SysInit("Quillhop test");
        log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(ASys.InitFailed, 0) << log;
        ASys.DrawTo = 0;
        rw2 = 400;
        rh2 = 300;
        ViewScale = 2.0f / 800;
    }
    void TearDown() override { ASys.Close(); }
    std::string log;
};

}  // namespace

//------------------------------------------------------------------------
// Start-up and window re-creation
//------------------------------------------------------------------------
TEST_F(Window, OpensTheGameWindowAfterASmallOne) {
    size_t first = log.find("Opened Window");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("Opened Window", first + 1), std::string::npos) << log;
    EXPECT_EQ(ASys.CanvasWidth, 800);
    EXPECT_EQ(ASys.CanvasHeight, 600);
    EXPECT_EQ(ASys.ViewWidth, 800);
    EXPECT_EQ(ASys.WhiteBlock, std::vector<unsigned char>(256, 255));
    EXPECT_EQ(ASys.DrawSet[27], 1);
    Frame();
    EXPECT_EQ(ASys.RenderSkipped, 0);
    EXPECT_EQ(ASys.CanvasWidth, 800);
    EXPECT_EQ(ASys.CanvasHeight, 600);
    EXPECT_TRUE(Near(Pixel(400, 300), kBlack));   // the clear colour starts black
}

TEST_F(Window, FullScreenTwiceGivesBackTheWindowShape) {
    InstallColourSheet(5, {kRed, kGreen});
    ImageAt(5, 1, 400, 300);
    Frame();
    ASys.SetScreen(640, 200);
    ASys.FlipFull();
    EXPECT_EQ(ASys.isFullscreen, 1);
    EXPECT_EQ(ASys.CanvasWidth, 640);   // until a render measures the surface
    Frame();
    EXPECT_GT(ASys.CanvasWidth, 800);   // the monitor's mode
    ASys.FlipFull();
    EXPECT_EQ(ASys.isFullscreen, 0);
    Frame();
    EXPECT_EQ(ASys.CanvasWidth, 640);
    EXPECT_EQ(ASys.CanvasHeight, 200);
    // Textures come back after the context was replaced.
    ImageAt(5, 1, 400, 300);
    Frame();
    EXPECT_EQ(ASys.UploadCount, 1);
    EXPECT_TRUE(Near(Pixel(320, 100), kGreen));   // the middle of the 640 x 200 window
}

TEST(WindowStartup, WithoutADisplayStartUpFailsCleanly) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStdout();
    ASys.SysInit("Quillhop test");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ASys.InitFailed, 1);
    EXPECT_EQ(ASys.window, nullptr);
    EXPECT_NE(log.find("Initialisation Failed"), std::string::npos) << log;
    EXPECT_NE(log.find("ERRORRZ"), std::string::npos) << log;
    float w = 123, h = 45;
    Core.RenderGame(w, h);   // the render step draws nothing and keeps the old size
    EXPECT_EQ(ASys.RenderSkipped, 1);
    EXPECT_EQ(w, 123);
    EXPECT_EQ(h, 45);
    unsigned char p[4];
    EXPECT_EQ(ASys.ReadPixel(0, 0, p), 0);
    ASys.Close();
}

//------------------------------------------------------------------------
// Virtual screen
//------------------------------------------------------------------------
TEST_F(Window, RenderGameDerivesTheVirtualScreen) {
    float w = 0, h = 0;
    Core.RenderGame(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(rw2, 400);
    EXPECT_EQ(rh2, 300);
    EXPECT_EQ(Core.zscrWide, 800);
    EXPECT_EQ(Core.RealW, 800);
    EXPECT_FLOAT_EQ(ViewScale, 2.0f / 800);

    Core.SetWindow(600, 800);   // portrait: one frame at the old width
    Core.RenderGame(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(ASys.ViewWidth, 512);
    EXPECT_FLOAT_EQ(ASys.TargetScale, 1.5625f);
    Core.RenderGame(w, h);
    EXPECT_EQ(w, 512);
    EXPECT_NEAR(h, 682.667, 0.01);
    EXPECT_FLOAT_EQ(ViewScale, 2.0f / 512);
}

// Very wide and very tall windows lose 32 units of the virtual screen at
// the left or top; the clear gradient must still cover that strip, so no
// band of the clear colour shows beside it.
TEST_F(Window, ClearGradientCoversTheTrimmedStrip) {
    struct Case { int w, h, bump; std::vector<int> xs, ys; } cases[] = {
        {1720, 720, 2, {0, 20, 40, 60, 70, 1719}, {5, 360, 715}},    // strip: 68.8 px at the left
        {480, 1000, 1, {5, 240, 475}, {0, 10, 20, 29, 35, 999}},     // strip: 30 px at the top
    };
    for (auto& c : cases) {
        Core.SetWindow(c.w, c.h);
        float w = 0, h = 0;
        Core.RenderGame(w, h);   // the first pass measures the surface
        Core.RenderGame(w, h);
        ASSERT_EQ(iBump, c.bump) << c.w << "x" << c.h;
        Core.CLS(0, 255, 0);     // green shows wherever the gradient is missing
        Core.ResetDraw();
        Core.CLSGradient(255, 0, 0, 1, 0, 0, 255, 1);
        Core.BufferGame();
        Core.RenderGame(w, h);
        ASSERT_EQ(ASys.CanvasWidth, c.w);
        ASSERT_EQ(ASys.CanvasHeight, c.h);
        for (int y : c.ys)
            for (int x : c.xs) {
                RGB p = Pixel(x, y);
                EXPECT_LT(p.g, 10) << c.w << "x" << c.h << " window, pixel " << x << "," << y;
                EXPECT_GT(p.r + p.b, 240) << c.w << "x" << c.h << " window, pixel " << x << "," << y;
            }
    }
}

//------------------------------------------------------------------------
// Render size
//------------------------------------------------------------------------
// Scaled, a 1600 x 1200 window gets the picture drawn at 800 x 600 and
// every pixel of it enlarged to an even 2 x 2 block: the window shows
// exactly what an 800 x 600 window shows, pixel for pixel, doubled (even
// a one-unit line keeps its colour). Window pixels, and a window with no
// room for a whole factor, draw directly.
TEST_F(Window, ScaledDrawsSmallerAndEnlargesByAWholeFactor) {
    auto frame = [](int size) {
        ASys.RenderSize = size;
        RectAt(200, 150, 200, 100, 255, 0, 0);
        RectAt(400.5f, 400, 1, 200, 255, 255, 255);
        RectAt(600, 400, 200, 200, 0, 0, 255);
        ASys.RenderBuffer();
        ASys.DrawTo = 0;
        ASys.RenderSys(0);   // measures a new surface
        ASys.RenderSys(0);
    };
    const int rows[] = {150, 399, 400, 401};
    frame(2);   // an 800 x 600 window: nothing to enlarge
    EXPECT_EQ(ASys.DrawnWidth, 800);
    std::vector<std::vector<RGB>> direct;
    for (int y : rows) {
        direct.emplace_back();
        for (int x = 0; x < 800; x++) direct.back().push_back(Pixel(x, y));
    }
    ASSERT_TRUE(Near(direct[0][200], kRed));
    ASSERT_TRUE(Near(direct[2][400], kWhite));

    ASys.SetScreen(1600, 1200);
    frame(1);
    EXPECT_EQ(ASys.DrawnWidth, 1600);
    frame(2);
    EXPECT_EQ(ASys.DrawnWidth, 800);
    EXPECT_EQ(ASys.DrawnHeight, 600);
    for (size_t r = 0; r < std::size(rows); r++) {
        int wrong = 0;
        for (int x = 0; x < 800; x++)
            for (int d = 0; d < 4; d++)
                if (!Near(Pixel(2 * x + d % 2, 2 * rows[r] + d / 2), direct[r][x], 0)) wrong++;
        EXPECT_EQ(wrong, 0) << "row " << rows[r] << ": window pixels that are not their 800 x 600 pixel doubled";
    }

    // Automatic, once reduced: a frame covering little of the window pays
    // less drawn at window pixels than enlarged, and is drawn so, with the
    // very pixels render size Window gives; a frame covering much is
    // enlarged again.
    frame(1);
    std::vector<RGB> sharp;
    for (int x = 0; x < 1600; x++) sharp.push_back(Pixel(x, 801));
    ASys.Auto.w = 1600;
    ASys.Auto.h = 1200;
    ASys.Auto.reduced = 1;
    frame(0);
    EXPECT_EQ(ASys.DrawnWidth, 1600);
    int wrong = 0;
    for (int x = 0; x < 1600; x++)
        if (!Near(Pixel(x, 801), sharp[(size_t)x], 0)) wrong++;
    EXPECT_EQ(wrong, 0) << "window pixels of a light frame that differ from render size Window";
    for (int k = 0; k < 3; k++) {   // the first is folded into the clear colour, the others drawn
        double* r = RectAt(400, 300, 800, 600, 255, 0, 0);
        r[10] = r[14] = 128;
        ImageAt(1, 0, 401, 300);
    }
    frame(0);
    EXPECT_EQ(ASys.FoldedCount, 1);
    EXPECT_EQ(ASys.DrawnWidth, 800);
    EXPECT_EQ(ASys.Auto.reduced, 1);
    ASys.Auto = ZOLTSys::AutoSize();
    ASys.RenderSize = 0;
}

//------------------------------------------------------------------------
// Shapes
//------------------------------------------------------------------------
TEST_F(Window, RectangleCoversExactlyItsBox) {
    RectAt(100, 100, 40, 20, 255, 0, 0);
    Frame();
    struct Case { int x, y; RGB want; } cases[] = {
        {100, 100, kRed}, {81, 91, kRed}, {118, 108, kRed},
        {78, 100, kBlack}, {122, 100, kBlack}, {100, 88, kBlack}, {100, 112, kBlack},
    };
    for (auto c : cases) EXPECT_TRUE(Near(Pixel(c.x, c.y), c.want)) << c.x << "," << c.y;
    EXPECT_EQ(ASys.PolyCount, 2);
    EXPECT_EQ(ASys.ObjCount, 1);
}

TEST_F(Window, RotatedRectangleSwapsItsExtentsAndColourEdges) {
    double* r = RectAt(400, 300, 200, 40, 0, 255, 0);   // colour A (lower edge) green
    ColourB(r, 0, 0, 255);                              // colour B (upper edge) blue
    r[18] = 90;
    Frame();
    EXPECT_TRUE(Near(Pixel(400, 210), {0, 128, 127}, 8));   // now 200 tall
    EXPECT_TRUE(Near(Pixel(400, 390), {0, 128, 127}, 8));
    EXPECT_TRUE(Near(Pixel(440, 300), kBlack));              // and 40 wide
    RGB left = Pixel(382, 300), right = Pixel(418, 300);
    EXPECT_GT(left.g, 200);    // the colour-A edge turned to the left
    EXPECT_GT(right.b, 200);
}

TEST_F(Window, GradientQuadRunsFromColourBOnTopToColourAAtTheBottom) {
    double* q = Record(2);
    double corners[8] = {408, 308, 408, -308, -408, -308, -408, 308};   // as CLSGradient does
    for (int k = 0; k < 8; k++) q[k + 1] = corners[k];
    ColourA(q, 255, 0, 0);
    ColourB(q, 0, 0, 255);
    Frame();
    RGB top = Pixel(400, 0), bottom = Pixel(400, 599), mid = Pixel(400, 300);
    EXPECT_GT(top.b, 245);
    EXPECT_LT(top.r, 10);
    EXPECT_GT(bottom.r, 245);
    EXPECT_LT(bottom.b, 10);
    EXPECT_NEAR(mid.r, 128, 6);
}

TEST_F(Window, OvalFanAndTriangleColours) {
    double* o = Record(3);   // oval: colour A at the centre, B on the rim
    o[1] = -200;
    o[3] = 200;
    o[4] = -100;
    ColourA(o, 255, 0, 0);
    ColourB(o, 0, 0, 255);
    double* f = Record(5);   // fan: even wedges B, odd wedges A, wedge 0 just right of straight down
    f[1] = 200;
    f[3] = 200;
    f[4] = -200;
    ColourA(f, 255, 0, 0);
    ColourB(f, 0, 0, 255);
    double* t = Record(6);   // triangle: first corner B
    double c[6] = {0, -250, 60, -150, -60, -150};
    for (int k = 0; k < 6; k++) t[k + 1] = c[k];
    ColourA(t, 0, 255, 0);
    ColourB(t, 255, 255, 255);
    Frame();
    EXPECT_TRUE(Near(Pixel(200, 300), kRed, 8));
    EXPECT_TRUE(Near(Pixel(200, 246), kBlack));      // outside the 100-tall oval
    EXPECT_GT(Pixel(200, 345).b, 150);                // near the rim
    auto wedge = [](double deg) {
        double a = deg * 0.017453;
        return Pixel((int)(600 + 60 * sin(a)), (int)(300 + 60 * cos(a)));
    };
    EXPECT_TRUE(Near(wedge(5), kBlue));
    EXPECT_TRUE(Near(wedge(15), kRed));
    EXPECT_TRUE(Near(wedge(-5), kRed));
    EXPECT_GT(Pixel(400, 56).r, 200);                 // near the first corner: white
    EXPECT_TRUE(Near(Pixel(400, 148), kGreen, 30));   // the base: colour A
    EXPECT_EQ(ASys.PolyCount, 36 + 36 + 1);
}

TEST_F(Window, BlendModesChangeHowColoursMix) {
    RectAt(200, 300, 100, 100, 255, 0, 0);
    RectAt(200, 300, 100, 100, 0, 255, 0);   // normal blending: covers
    RectAt(600, 300, 100, 100, 255, 0, 0);
    Record(50)[1] = 2;                       // additive
    RectAt(600, 300, 100, 100, 0, 255, 0);
    Frame();
    EXPECT_TRUE(Near(Pixel(200, 300), kGreen));
    EXPECT_TRUE(Near(Pixel(600, 300), {255, 255, 0}));
    EXPECT_EQ(ASys.BatchCount, 2);           // the blend change closed the batch
}

TEST_F(Window, ClearColourFadesTowardItsTarget) {
    ASys.DrawSet[24] = 200;
    ASys.DrawSet[27] = 2;
    Frame();
    EXPECT_TRUE(Near(Pixel(10, 10), {100, 0, 0}));
    for (int i = 0; i < 10; i++) Frame();
    EXPECT_TRUE(Near(Pixel(10, 10), {200, 0, 0}, 0));
}

TEST_F(Window, OverscanShrinksThePictureTowardTheCentre) {
    RectAt(400, 300, 800, 600, 255, 255, 255);
    Frame(0);
    EXPECT_TRUE(Near(Pixel(1, 1), kWhite));
    RectAt(400, 300, 800, 600, 255, 255, 255);
    Frame(0.2f);   // 0.2 / 4 of the width: 40 pixels on every side
    EXPECT_TRUE(Near(Pixel(30, 300), kBlack));
    EXPECT_TRUE(Near(Pixel(400, 30), kBlack));
    EXPECT_TRUE(Near(Pixel(50, 50), kWhite));
    EXPECT_TRUE(Near(Pixel(749, 549), kWhite));
    EXPECT_TRUE(Near(Pixel(770, 300), kBlack));
    EXPECT_FLOAT_EQ(OverscanScaleX, 1 / 0.9f);
}

TEST_F(Window, WireframeDrawsOutlinesOnly) {
    ASys.Wireframe = 1;
    RectAt(400, 300, 200, 200, 255, 255, 255);
    Frame();
    ASys.Wireframe = 0;
    EXPECT_TRUE(Near(Pixel(420, 320), kBlack));
    bool diagonal = false;   // the edge shared by the two triangles
    for (int d = -1; d <= 1; d++) diagonal |= Near(Pixel(400 + d, 300), kWhite);
    EXPECT_TRUE(diagonal);
}

//------------------------------------------------------------------------
// Images and text
//------------------------------------------------------------------------
TEST_F(Window, ImageFrameLandsWhereTheFrameTablesSay) {
    InstallColourSheet(5, {kRed, kGreen, kBlue});   // 3 frames, 40-pixel cells
    ImageAt(5, 1, 200, 300);
    ImageAt(5, 9, 600, 300);   // no frame 9: frame 0, corrected in place
    double* tinted = ImageAt(5, 2, 400, 100);
    ColourA(tinted, 255, 255, 0);   // colour multiplies the texture
    ColourB(tinted, 255, 255, 0);
    Frame();
    // Size 1: the 40-pixel cell is drawn 40 units wide, the frame fills its middle 32.
    EXPECT_TRUE(Near(Pixel(200, 300), kGreen));
    EXPECT_TRUE(Near(Pixel(185, 285), kGreen));
    EXPECT_TRUE(Near(Pixel(214, 314), kGreen));
    EXPECT_TRUE(Near(Pixel(182, 300), kBlack));   // the transparent margin
    EXPECT_TRUE(Near(Pixel(218, 300), kBlack));
    EXPECT_TRUE(Near(Pixel(600, 300), kRed));
    EXPECT_EQ(DrawR[1 * kDrawSlots + 29], 0);
    EXPECT_TRUE(Near(Pixel(400, 100), kBlack));   // blue times yellow
    EXPECT_EQ(ASys.UploadCount, 1);
}

TEST_F(Window, FramesOnLaterTextureRowsAndTexturedQuads) {
    const RGB kYellow{255, 255, 0}, kOrange{255, 128, 0};
    InstallColourSheet(5, {kRed, kGreen, kBlue, kYellow, kOrange, kWhite}, 3);   // 3 cells per texture row
    ASSERT_EQ(iFramesW[5], 3);
    struct Case { int frame; RGB want; } frames[] = {{3, kYellow}, {5, kWhite}, {2, kBlue}};
    for (int k = 0; k < 3; k++) ImageAt(5, frames[k].frame, 100 + 100 * k, 100);

    // A frame stretched over four corners (clockwise from the top-left):
    // upright, colour A along corners 1-2, colour B along corners 3-4.
    std::vector<unsigned char> px(16 * 16 * 4, 255);   // white, with a red top half
    for (int i = 0; i < 16 * 8; i++) px[i * 4 + 1] = px[i * 4 + 2] = 0;
    InstallImage(6, px, 16, 16, 16);
    double* q = Record(12);
    double corners[8] = {-100, -100, 100, -100, 100, 100, -100, 100};
    for (int k = 0; k < 8; k++) q[k + 1] = corners[k];
    q[28] = 6;
    ColourB(q, 0, 255, 255);   // A stays white
    double* s = Record(12);    // a sheet frame on the second texture row
    double small[8] = {-300, 150, -200, 150, -200, 250, -300, 250};
    for (int k = 0; k < 8; k++) s[k + 1] = small[k];
    s[28] = 5;
    s[29] = 4;
    Frame();
    for (int k = 0; k < 3; k++) EXPECT_TRUE(Near(Pixel(100 + 100 * k, 100), frames[k].want)) << frames[k].frame;
    RGB top = Pixel(400, 205), bottom = Pixel(400, 395);
    EXPECT_GT(top.r, 200);     // red texture half, nearly white colour A
    EXPECT_LT(top.g, 30);
    EXPECT_GT(bottom.g, 200);  // white texture half, nearly cyan colour B
    EXPECT_LT(bottom.r, 40);
    EXPECT_TRUE(Near(Pixel(150, 500), kOrange));   // the middle of the stretched cell
    EXPECT_EQ(ASys.ObjCount, 5);
}

TEST_F(Window, SingleImageRotatesAndScales) {
    std::vector<unsigned char> px(16 * 16 * 4, 255);   // white, with a red top half
    for (int i = 0; i < 16 * 8; i++) px[i * 4 + 1] = px[i * 4 + 2] = 0;
    InstallImage(6, px, 16, 16, 16);
    double* r = ImageAt(6, 0, 400, 300);
    r[3] = 800;   // size 2: 32 x 32
    r[4] = -800;
    r[18] = 90;   // the red half turns to the right
    Frame();
    EXPECT_TRUE(Near(Pixel(410, 300), kRed));
    EXPECT_TRUE(Near(Pixel(390, 300), kWhite));
    EXPECT_TRUE(Near(Pixel(400, 318), kBlack));
}

// Frames whose ink covers only part of their cell, drawn over a gradient
// at several sizes, turns, tints and alphas, in both filters and both
// alpha blends: drawing only each frame's ink must leave the same pixels
// as drawing the whole cell; smooth filtering may round a channel by 1.
// The game's own scales (1.5 and 0.75 on whole and half pixels) put pixel
// centres exactly on texel edges: there too the same texels are chosen.
TEST_F(Window, TrimmedSpritesDrawTheSamePixelsAsWholeCells) {
    // Four 32-pixel frames: an off-centre blob with a half-transparent rim,
    // a thin bar at the cell's edge, a single pixel, and nothing at all.
    std::vector<unsigned char> px(128 * 32 * 4, 0);
    auto put = [&](int f, int x, int y, int a) {
        unsigned char* p = &px[((size_t)y * 128 + f * 32 + x) * 4];
        p[0] = (unsigned char)(60 * f + 80);
        p[1] = (unsigned char)(200 - x * 3);
        p[2] = (unsigned char)(y * 7);
        p[3] = (unsigned char)a;
    };
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            int d = (x - 10) * (x - 10) + (y - 20) * (y - 20);
            if (d < 50) put(0, x, y, d < 30 ? 255 : 128);
        }
    for (int y = 3; y < 29; y++) put(1, 31, y, 255);
    put(2, 5, 6, 255);
    InstallImage(5, px, 128, 32, 32);
    std::vector<unsigned char> single(16 * 16 * 4, 0);   // a single image with a corner of ink
    for (int y = 9; y < 16; y++)
        for (int x = 0; x < 5; x++) single[(y * 16 + x) * 4 + 1] = single[(y * 16 + x) * 4 + 3] = 255;
    InstallImage(6, single, 16, 16, 16);

    auto scene = [](int blend, bool exact) {
        double* bg = Record(2);   // a gradient under everything
        double corners[8] = {-400, -300, 400, -300, 400, 300, -400, 300};
        for (int k = 0; k < 8; k++) bg[k + 1] = corners[k];
        ColourA(bg, 200, 40, 10);
        ColourB(bg, 10, 90, 220);
        if (blend != 1) Record(50)[1] = blend;
        const double sizes[] = {0.5213, 1.0071, 1.3719, 1.4833};
        const double exactSizes[] = {1.5, 0.75, 1.5, 0.75};
        const double turns[] = {0, 33, 90, 200.5};
        int n = 0;
        for (int row = 0; row < 5; row++)
            for (int col = 0; col < 8; col++, n++) {
                double* r = exact ? ImageAt(n % 5 == 4 ? 6 : 5, n % 4, 60 + 95 * col + 0.5f * (row % 2), 70 + 110 * row + 0.5f * (col % 2))
                                  : ImageAt(n % 5 == 4 ? 6 : 5, n % 4, 60.3137f + 95 * col + 0.2711f * row, 70.4129f + 110 * row + 0.6173f * col);
                const double* size = exact ? exactSizes : sizes;
                r[3] = 400 * size[n % 4];
                r[4] = -400 * size[(n / 4) % 4];
                r[18] = exact ? 90 * ((n / 3) % 4) : turns[(n / 3) % 4];
                ColourA(r, 255 - 20 * col, 200, 120 + 20 * row, 140 + 23 * (n % 5));
                ColourB(r, 255 - 20 * col, 200, 120 + 20 * row, 140 + 23 * (n % 5));
            }
        return n;
    };
    struct Case { int smooth, blend; bool exact; } cases[] = {{0, 1, false}, {1, 1, false}, {0, 2, false},
                                                              {1, 2, false}, {0, 1, true}, {0, 2, true}};
    for (Case c : cases) {
        ASys.DrawSet[49] = (float)c.smooth;
        std::vector<unsigned char> shot[2];
        for (int trim = 0; trim < 2; trim++) {
            ASys.TrimFrames = trim;
            int n = scene(c.blend, c.exact);
            Frame();
            // The single image's ink reaches its cell's edge across and down:
            // every fifth sprite stays whole.
            EXPECT_EQ(ASys.TrimmedCount, trim ? n - n / 5 : 0);
            EXPECT_EQ(ASys.ObjCount, n + 1);
            ASys.ScreenToBuffer();
            shot[trim] = Image[100];
        }
        EXPECT_EQ(PixelsDiffer(shot[0], shot[1], c.smooth ? 1 : 0), "")
            << "smooth " << c.smooth << " blend " << c.blend << (c.exact ? " on texel edges" : "");
    }
    ASys.DrawSet[49] = 0;
    ASys.TrimFrames = 1;
}

// Rectangles of one colour covering the whole surface at the start of a
// pass become the clear colour instead of being blended over every pixel.
// The folded colour must be the one blending leaves, to the last step of
// rounding, at every alpha: one frame draws small rectangles at alpha a
// over the clear colour the ordinary way (nothing covers the surface, so
// nothing folds), then each colour alone covering the surface, folded.
TEST_F(Window, FoldedRectanglesGiveTheColourBlendingGives) {
    const RGB clear = {37, 200, 128};
    const RGB sources[] = {{255, 0, 90}, {1, 254, 129}};
    for (int c = 0; c < 3; c++) ASys.DrawSet[21 + c] = ASys.DrawSet[24 + c] = (float)(&clear.r)[c];
    ASys.DrawSet[27] = 1;
    for (int a = 0; a < 256; a++) {
        for (int k = 0; k < 2; k++) {
            double* r = RectAt(200 + 400 * k, 300, 100, 100, sources[k].r, sources[k].g, sources[k].b);
            ColourA(r, sources[k].r, sources[k].g, sources[k].b, a);
            ColourB(r, sources[k].r, sources[k].g, sources[k].b, a);
        }
        Frame();
        ASSERT_EQ(ASys.FoldedCount, 0);
        RGB want[2] = {Pixel(200, 300), Pixel(600, 300)};
        for (int k = 0; k < 2; k++) {
            double* r = RectAt(400, 300, 802, 602, sources[k].r, sources[k].g, sources[k].b);
            ColourA(r, sources[k].r, sources[k].g, sources[k].b, a);
            ColourB(r, sources[k].r, sources[k].g, sources[k].b, a);
            Frame();
            ASSERT_EQ(ASys.FoldedCount, 1) << "alpha " << a;
            ASSERT_TRUE(Near(Pixel(400, 300), want[k], 0)) << "alpha " << a << ", source " << k;
            ASSERT_TRUE(Near(Pixel(0, 599), want[k], 0)) << "alpha " << a << ", source " << k;
        }
    }
    ASys.DrawSet[21] = ASys.DrawSet[22] = ASys.DrawSet[23] = ASys.DrawSet[24] = ASys.DrawSet[25] = ASys.DrawSet[26] = 0;
}

// With the shortcuts (folding covering rectangles into the clear colour,
// skipping records with a fully transparent tint, shapes drawn without
// their white texture) and without them, every scene leaves exactly the
// same pixels; the counts say which shortcut each scene took.
TEST_F(Window, ShortcutsLeaveExactlyThePixelsOfDrawingEverything) {
    std::vector<unsigned char> px(32 * 32 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = (unsigned char)(i * 7);
        px[i + 1] = (unsigned char)(i / 13);
        px[i + 2] = 200;
        px[i + 3] = (unsigned char)(i % 3 ? 255 : 100);
    }
    InstallImage(5, px, 32, 32, 32);
    auto shapes = [] {
        double* o = Record(3);
        o[1] = -200;
        o[3] = 220;
        o[4] = -140;
        ColourA(o, 255, 30, 0, 200);
        ColourB(o, 0, 40, 255, 90);
        double* f = Record(5);
        f[1] = 150;
        f[3] = 260;
        f[4] = -200;
        f[18] = 17;
        ColourA(f, 255, 0, 0, 170);
        ColourB(f, 0, 0, 255, 255);
        double* t = Record(6);
        double c[6] = {0, -250, 90, -120, -80, -140};
        for (int k = 0; k < 6; k++) t[k + 1] = c[k];
        ColourA(t, 0, 255, 0, 128);
        ColourB(t, 255, 255, 255, 255);
        double* q = Record(2);
        double d[8] = {-390, 180, 100, 150, 120, 290, -380, 280};
        for (int k = 0; k < 8; k++) q[k + 1] = d[k];
        ColourA(q, 200, 40, 10, 255);
        ColourB(q, 10, 90, 220, 60);
    };
    auto sprite = [](float x, float y, int alpha) {
        double* r = ImageAt(5, 0, x, y);
        r[3] = r[4] = 2000;
        r[4] = -2000;
        r[18] = 12;
        ColourA(r, 255, 255, 255, alpha);
        ColourB(r, 255, 255, 255, alpha);
    };
    struct Case {
        const char* name;
        std::function<void()> scene;
        int smooth, folded, hidden;
    } cases[] = {
        {"two covering rectangles, one turned, then a rectangle that misses a corner",
         [&] {
             double* r = RectAt(400, 300, 800, 600, 90, 10, 250);
             ColourA(r, 90, 10, 250, 102);
             ColourB(r, 90, 10, 250, 102);
             r = RectAt(400, 300, 1100, 1100, 255, 128, 3);
             r[18] = 30;
             ColourA(r, 255, 128, 3, 77);
             ColourB(r, 255, 128, 3, 77);
             RectAt(401, 300, 800, 600, 10, 250, 10);
             shapes();
         },
         0, 2, 0},
        {"a covering gradient rectangle is drawn", [&] {
             double* r = RectAt(400, 300, 900, 700, 90, 10, 250);
             ColourB(r, 9, 100, 25, 130);
             sprite(300, 300, 255);
         },
         0, 0, 0},
        {"transparent tints in normal and additive blending are skipped, not in inverse-additive", [&] {
             sprite(300, 250, 0);
             double* t = RectAt(400, 300, 300, 300, 255, 255, 255);
             t[10] = t[14] = 0.7;   // below one step: transparent
             Record(50)[1] = 2;
             sprite(500, 350, 0);
             sprite(500, 250, 160);
             Record(50)[1] = 3;
             double* r = RectAt(300, 300, 200, 200, 40, 90, 200);
             ColourA(r, 40, 90, 200, 0);
             ColourB(r, 40, 90, 200, 0);
             Record(50)[1] = 1;
             shapes();
         },
         0, 0, 3},
        {"shapes and sprites under smooth filtering", [&] {
             shapes();
             sprite(420, 310, 200);
         },
         1, 0, 0},
    };
    for (const Case& c : cases) {
        ASys.DrawSet[49] = (float)c.smooth;
        ASys.DrawSet[21] = ASys.DrawSet[24] = 12;
        ASys.DrawSet[22] = ASys.DrawSet[25] = 140.6f;
        ASys.DrawSet[23] = ASys.DrawSet[26] = 77;
        std::vector<unsigned char> shot[2];
        for (int on = 0; on < 2; on++) {
            ASys.Shortcuts = on;
            c.scene();
            Frame();
            EXPECT_EQ(ASys.FoldedCount, on ? c.folded : 0) << c.name;
            EXPECT_EQ(ASys.HiddenCount, on ? c.hidden : 0) << c.name;
            ASys.ScreenToBuffer();
            shot[on] = Image[100];
        }
        EXPECT_EQ(PixelsDiffer(shot[0], shot[1]), "") << c.name;
    }
    ASys.Shortcuts = 1;
    ASys.DrawSet[49] = 0;
    for (int c = 21; c < 27; c++) ASys.DrawSet[c] = 0;
}

// Large frames that are mostly clear (a logo, a title) are drawn as bands
// of rows cut to their ink. Unturned, at scales that put pixel centres on
// texel edges and at odd ones, with soft and hard ink, a row of ink at the
// frame's right edge, both filters and both blend modes, the bands must
// leave exactly the pixels the whole cell leaves.
TEST_F(Window, LargeClearFramesDrawnInBandsLeaveTheSamePixels) {
    auto ink = [](std::vector<unsigned char>& px, int w, int x, int y, int a) {
        unsigned char* p = &px[((size_t)y * w + x) * 4];
        p[0] = (unsigned char)(x * 3);
        p[1] = (unsigned char)(y * 5);
        p[2] = (unsigned char)(90 + x + y);
        p[3] = (unsigned char)a;
    };
    std::vector<unsigned char> big(256 * 256 * 4, 0);   // one 256-pixel image
    for (int i = 20; i < 230; i++) ink(big, 256, i, i / 2 + 30, 255);                 // a slanted stroke
    for (int y = 150; y < 190; y++)
        for (int x = 30; x < 120; x++)
            if ((x - 75) * (x - 75) / 4 + (y - 170) * (y - 170) < 300) ink(big, 256, x, y, (x + y) % 3 ? 255 : 140);
    InstallImage(7, big, 256, 256, 256);
    std::vector<unsigned char> sheet(256 * 128 * 4, 0);   // two 128-pixel frames, ink at the cells' right edges
    for (int f = 0; f < 2; f++) {
        for (int y = 10; y < 50; y += 3)
            for (int x = 20 + 7 * f; x < 40 + y / 2; x++) ink(sheet, 256, f * 128 + x, y, 255);
        for (int y = 90; y < 96; y++)
            for (int x = 100; x < 128; x++) ink(sheet, 256, f * 128 + x, y, 200);
    }
    InstallImage(8, sheet, 256, 128, 128);

    auto scene = [](int blend, bool exact) {
        double* bg = Record(2);
        double corners[8] = {-400, -300, 400, -300, 400, 300, -400, 300};
        for (int k = 0; k < 8; k++) bg[k + 1] = corners[k];
        ColourA(bg, 200, 40, 10);
        ColourB(bg, 10, 90, 220);
        if (blend != 1) Record(50)[1] = blend;
        const double scales[] = {0.75, 1.5, 1.0071, 0.6213, 1.3719};
        for (int n = 0; n < 10; n++) {
            bool single = n % 2 == 0;
            double x = 120 + 150 * (n % 5) + (exact ? 0.5 * (n % 2) : 0.3137 * n);
            double y = 150 + 280 * (n / 5) + (exact ? 0.5 * (n / 5) : 0.4129 * n);
            double* r = ImageAt(single ? 7 : 8, single ? 0 : n % 4 / 2, (float)x, (float)y);
            double k = exact ? scales[n % 2] : scales[n % 5];
            r[3] = 400 * k;
            r[4] = -400 * k;
            ColourA(r, 255 - 10 * n, 230, 200, 150 + 10 * n);
            ColourB(r, 255 - 10 * n, 230, 200, 150 + 10 * n);
        }
    };
    struct Case { int smooth, blend; bool exact; } cases[] = {{0, 1, false}, {1, 1, false}, {0, 2, false}, {0, 1, true}, {1, 2, true}};
    for (Case c : cases) {
        ASys.DrawSet[49] = (float)c.smooth;
        std::vector<unsigned char> shot[2];
        for (int trim = 0; trim < 2; trim++) {
            ASys.TrimFrames = trim;
            scene(c.blend, c.exact);
            Frame();
            if (trim) EXPECT_GT(ASys.BandCount, 10) << "smooth " << c.smooth << " blend " << c.blend;
            else EXPECT_EQ(ASys.BandCount, 0);
            ASys.ScreenToBuffer();
            shot[trim] = Image[100];
        }
        EXPECT_EQ(PixelsDiffer(shot[0], shot[1], c.smooth ? 1 : 0), "")
            << "smooth " << c.smooth << " blend " << c.blend << (c.exact ? " on texel edges" : "");
    }
    ASys.DrawSet[49] = 0;
    ASys.TrimFrames = 1;
}

// Cut-outs (frames of only fully transparent and fully opaque texels, an
// opaque tint, unfiltered, normal blending) are drawn unblended and
// last-first against depth. Piled up many deep, mixed with blended
// sprites, shapes and a stretch of additive blending, in one run long
// enough to fill the vertex array in mid-batch or in two runs parted by a
// blended sprite, they must leave exactly the pixels that blending
// everything in order leaves, with the shader and with the fixed
// pipeline's alpha test. Smooth filtering draws none.
TEST_F(Window, CutOutsDrawTheSamePixelsAsBlendingInOrder) {
    // Four 32-pixel frames: a disc, a ring, a blob with a soft rim (not a
    // cut-out) and a square.
    std::vector<unsigned char> px(128 * 32 * 4, 0);
    for (int f = 0; f < 4; f++)
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
                int a = f == 0 ? (d < 256 ? 255 : 0) : f == 1 ? (d < 225 && d > 64 ? 255 : 0)
                      : f == 2 ? (d < 100 ? 255 : d < 200 ? 120 : 0) : 255;
                unsigned char* p = &px[((size_t)y * 128 + f * 32 + x) * 4];
                p[0] = (unsigned char)(70 * f + 30);
                p[1] = (unsigned char)(7 * x);
                p[2] = (unsigned char)(255 - 7 * y);
                p[3] = (unsigned char)a;
            }
    InstallImage(5, px, 128, 32, 32);

    auto scene = [](bool split) {
        double* bg = Record(2);
        double corners[8] = {-400, -300, 400, -300, 400, 300, -400, 300};
        for (int k = 0; k < 8; k++) bg[k + 1] = corners[k];
        ColourA(bg, 200, 40, 10);
        ColourB(bg, 10, 90, 220);
        unsigned seed = 12345;
        auto rnd = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return (int)((seed >> 8) % (unsigned)n);
        };
        // A mixed stretch, a run of cut-outs longer than the vertex array
        // holds (one batch, sent in two parts) or two runs, and another
        // mixed stretch.
        const int head = 60, run = 16390, sprites = 16500;
        int objects = 1;
        for (int n = 0; n < sprites; n++) {
            bool mixed = n < head || n >= head + run || (split && n == head + run / 2);
            if (n == 20) Record(50)[1] = 2;
            if (n == 30) Record(50)[1] = 1;
            if (mixed && n % 10 == 5) {
                RectAt(150 + rnd(500), 150 + rnd(300), 30, 20, 250, 250, 40);
                objects++;
            }
            static const int solid[3] = {0, 1, 3};
            int frame = mixed ? rnd(4) : solid[rnd(3)];
            double* r = ImageAt(5, frame, 150.3137f + rnd(500) + 0.25f * (n % 3), 150.4129f + rnd(300));
            double size = 0.4 + rnd(100) / 100.0;
            r[3] = 400 * size;
            r[4] = -400 * size;
            r[18] = rnd(360);
            ColourA(r, 128 + rnd(127), 128 + rnd(127), 128 + rnd(127), mixed && n % 3 == 1 ? 180 : 255);
            for (int k = 10; k < 14; k++) r[k + 4] = r[k];
            objects++;
        }
        return objects;
    };
    struct Case { int cut, shader, smooth, split, base; } cases[] = {
        {0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 1, 0, 3}, {1, 1, 1, 0, 3}, {0, 1, 0, 1, 5}, {1, 1, 0, 1, 5}};
    const int kCases = sizeof cases / sizeof cases[0];
    std::vector<unsigned char> shot[kCases];
    for (int c = 0; c < kCases; c++) {
        ASys.CutOut = cases[c].cut;
        ASys.CutOutShader = cases[c].shader;
        ASys.DrawSet[49] = (float)cases[c].smooth;
        int n = scene(cases[c].split);
        ASSERT_LT(ASys.DrawTo, kDrawListRecords);
        Frame();
        EXPECT_EQ(ASys.ObjCount, n);
        if (!cases[c].cut || cases[c].smooth)
            EXPECT_EQ(ASys.CutOutCount, 0) << "case " << c;
        else   // not the soft blob, the see-through tints or the additive stretch
            EXPECT_GT(ASys.CutOutCount, 16380) << "case " << c;
        ASys.ScreenToBuffer();
        shot[c] = Image[100];
        ASSERT_EQ(shot[c].size(), 800u * 600 * 4);
    }
    ASys.CutOut = ASys.CutOutShader = 1;
    ASys.DrawSet[49] = 0;
    for (int c = 0; c < kCases; c++) {
        int base = cases[c].base;
        if (base == c) continue;
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < shot[c].size(); i += 4)
            if (memcmp(&shot[c][i], &shot[base][i], 3) != 0 && differ++ == 0) first = i / 4;
        EXPECT_EQ(differ, 0u) << "case " << c << ": first at (" << first % 800 << ", " << first / 800 << ")";
    }
}

// The blurred array of a slot is only ever cleared: it takes memory only
// once something draws it, and then draws nothing visible.
TEST_F(Window, BlurredImageGetsItsClearedArrayWhenFirstDrawn) {
    InstallColourSheet(5, {kRed, kGreen});
    ASSERT_TRUE(ImageBlur[5].empty());
    RectAt(400, 300, 100, 100, 0, 0, 255);
    double* b = ImageAt(5, 1, 400, 300);
    b[0] = 13;
    Frame();
    EXPECT_EQ(ImageBlur[5], std::vector<unsigned char>(128 * 128 * 4, 0));
    EXPECT_EQ(ASys.ObjCount, 2);
    EXPECT_TRUE(Near(Pixel(400, 300), kBlue));
}

TEST_F(Window, TextAdvancesByTheWidthTable) {
    // A font whose every glyph is a 2-pixel white bar at the cell's centre.
    unsigned w = 32 * 16, h = 32 * 6;
    std::vector<unsigned char> px((size_t)w * h * 4, 0);
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++)
            if (x % 32 == 15 || x % 32 == 16) {
                unsigned char* p = &px[((size_t)y * w + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
    InstallImage(51, px, w, h, 32);
    Core.SetFont(51);
    Core.ResetDraw();
    Core.Text(100, 300, "Hi", 1);   // "H" centred at 105, "i" at 119
    Frame();
    EXPECT_TRUE(Near(Pixel(105, 300), kWhite));
    EXPECT_TRUE(Near(Pixel(119, 300), kWhite));
    EXPECT_TRUE(Near(Pixel(112, 300), kBlack));
    EXPECT_TRUE(Near(Pixel(126, 300), kBlack));
    EXPECT_EQ(ASys.BatchCount, 1);   // one batch for the whole line
}

TEST_F(Window, TexturesUploadOnlyWhenPixelsChange) {
    InstallColourSheet(5, {kRed, kGreen});
    InstallColourSheet(7, {kBlue});
    for (int i = 0; i < 100; i++) {
        ImageAt(5, 0, 100, 100);
        ImageAt(7, 0, 300, 100);
    }
    Frame();
    EXPECT_EQ(ASys.BatchCount, 200);   // the batch rule is unchanged
    EXPECT_EQ(ASys.UploadCount, 2);
    ASys.RenderSys(0);   // the same list again
    EXPECT_EQ(ASys.BatchCount, 200);
    EXPECT_EQ(ASys.UploadCount, 0);
    EXPECT_TRUE(Near(Pixel(100, 100), kRed));

    for (int i = 0; i < 100; i++) ImageAt(5, 0, 100, 100);
    for (int i = 0; i < 100; i++) ImageAt(7, 0, 300, 100);
    Frame();
    EXPECT_EQ(ASys.BatchCount, 2);

    // Painting a pixel buffer makes the next render show the new pixels.
    Core.CreateBuffer(8, 32);
    Core.BufferFill(8, 0, 255, 0, 255);
    ImageAt(8, 0, 500, 300);
    Frame();
    EXPECT_TRUE(Near(Pixel(500, 300), kGreen));
    Core.BufferFill(8, 255, 0, 0, 255);
    ImageAt(8, 0, 500, 300);
    Frame();
    EXPECT_EQ(ASys.UploadCount, 1);
    EXPECT_TRUE(Near(Pixel(500, 300), kRed));
}

TEST_F(Window, LongBatchesReopenPast50000Commands) {
    for (int i = 0; i < 1400; i++) {   // 36 segments each: 50,400 in one batch
        double* o = Record(3);
        o[3] = 4;
        o[4] = -4;
    }
    Frame();
    EXPECT_EQ(ASys.BatchCount, 2);
    EXPECT_EQ(ASys.ObjCount, 1400);
    EXPECT_EQ(ASys.PolyCount, 1400 * 36);
}

TEST_F(Window, EmptyOrOutOfRangeImagesAreSkipped) {
    InstallColourSheet(5, {kRed});
    iFrames[9] = -1;
    ImageAt(9, 0, 400, 300);
    ImageAt(103, 0, 400, 300);
    ImageAt(-4, 0, 400, 300);
    double* q = Record(12);
    q[28] = 102;   // textured quads never use the grab slot
    double* bad = Record(11);
    bad[28] = 1e300;
    Record(77);    // unknown kind
    Frame();
    EXPECT_EQ(ASys.ObjCount, 0);
    EXPECT_TRUE(Near(Pixel(400, 300), kBlack));
}

//------------------------------------------------------------------------
// Screen read-back
//------------------------------------------------------------------------
TEST_F(Window, ScreenshotSavesTheFrameUpright) {
    fs::path dir = fs::temp_directory_path() / ("qh_shot_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "Screenshot_1_test.png").string();
    snprintf(ASys.ScreenshotName, sizeof ASys.ScreenshotName, "%s", path.c_str());
    RectAt(100, 50, 20, 20, 255, 0, 0);
    Frame();
    testing::internal::CaptureStdout();
    Core.TakeScreenshot();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Saving Image - 800x600  to " + path), std::string::npos) << log;
    std::vector<unsigned char> png;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng::decode(png, w, h, path), 0u);
    ASSERT_EQ(w, 800u);
    ASSERT_EQ(h, 600u);
    const unsigned char* p = &png[((size_t)50 * 800 + 100) * 4];
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(png[((size_t)550 * 800 + 100) * 4], 0);   // not upside down
    fs::remove_all(dir);
}

// F10 held over frames of two "seconds" (two screenshot names): each name
// is written once, with the last frame drawn under it, upright; the file of
// a second appears once the name has moved on, and nothing is written
// after F10 is let go.
TEST_F(Window, HeldF10WritesTheLastFrameOfEachSecondOnce) {
    fs::path dir = fs::temp_directory_path() / ("qh_f10_" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto name = [&](const char* second) { return (dir / ("Screenshot_1_" + std::string(second) + ".png")).string(); };
    auto frameAs = [&](const char* second, RGB c) {
        snprintf(ASys.ScreenshotName, sizeof ASys.ScreenshotName, "%s", name(second).c_str());
        RectAt(100, 50, 20, 20, c.r, c.g, c.b);
        Frame();
    };
    // The colour at (100, 50) of a written file; waits up to 20 s for it.
    auto colourOf = [&](const char* second) -> RGB {
        for (long long give_up = ASys.ClockMs() + 20000; ASys.ClockMs() < give_up; ASys.SleepMs(10))
            if (fs::exists(name(second))) break;
        std::vector<unsigned char> png;
        unsigned w = 0, h = 0;
        if (lodepng::decode(png, w, h, name(second)) != 0 || w != 800 || h != 600) {
            ADD_FAILURE() << "no complete 800 x 600 file for second " << second;
            return {-1, -1, -1};
        }
        EXPECT_EQ(png[((size_t)550 * 800 + 100) * 4 + 3], 255) << "opaque, and not upside down";
        const unsigned char* p = &png[((size_t)50 * 800 + 100) * 4];
        return {p[0], p[1], p[2]};
    };

    testing::internal::CaptureStdout();
    ASys.Keyv[66] = 1;
    frameAs("a", kRed);
    frameAs("a", kGreen);
    EXPECT_FALSE(fs::exists(name("a"))) << "written before its second was over";
    frameAs("b", kBlue);
    frameAs("b", kWhite);
    ASys.Keyv[66] = 0;
    frameAs("c", kRed);
    EXPECT_TRUE(Near(colourOf("a"), kGreen));
    EXPECT_TRUE(Near(colourOf("b"), kWhite));
    ASys.FinishScreenshots();
    std::string log = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(fs::exists(name("c"))) << "F10 was up during second c";
    for (const char* second : {"a", "b"}) {
        std::string saving = "Saving Image - 800x600  to " + name(second);
        size_t at = log.find(saving);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(saving, at + 1), std::string::npos) << "second " << second << " encoded twice:\n" << log;
        EXPECT_NE(log.find("Screenshot written: " + name(second)), std::string::npos) << log;
    }
    for (const auto& f : fs::directory_iterator(dir))
        EXPECT_EQ(f.path().extension(), ".png") << "left behind: " << f.path();
    fs::remove_all(dir);
}

TEST_F(Window, GrabCentresTheScreenInASquareSlot) {
    RectAt(1, 1, 2, 2, 0, 0, 255);       // top-left pixel of the screen
    RectAt(100, 100, 20, 20, 255, 0, 0);
    Frame();
    Core.CopyBuffer();
    EXPECT_EQ(iFrames[102], 1);
    EXPECT_EQ(iSize[102], 1024);
    EXPECT_FLOAT_EQ(iSizeScaled[102], 1024.0f / 800);
    auto at = [](int x, int y) { return &Image[102][((size_t)y * 1024 + x) * 4]; };
    EXPECT_EQ(at(112, 212)[2], 255);         // the screen's top-left corner
    EXPECT_EQ(at(212, 312)[0], 255);
    EXPECT_EQ(at(111, 212)[3], 0);           // outside the picture
    EXPECT_EQ(at(911, 811)[3], 255);
    EXPECT_EQ(at(912, 811)[3], 0);
}
