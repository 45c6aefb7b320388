// The mouse as pointer 0: mapping window pixels to virtual units (overscan,
// trims, portrait), held counts and movement, hit tests and Button.
#include "test_input_fixture.h"

TEST_F(InputTest, CursorMapsToVirtualUnits) {
    const float ovx = 1 / (1 - 0.02f), ovy = 1 / (1 - 0.02f * 800 / 600);  // overscan 0.04
    struct Case {
        const char* what;
        int canvasW, canvasH;
        float viewWidth, offx, offy, scaleX, scaleY;
        double cx, cy;
        float wantX, wantY;
    } cases[] = {
        {"centre", 800, 600, 800, 400, 300, 1, 1, 400, 300, 400, 300},
        {"top-left", 800, 600, 800, 400, 300, 1, 1, 0, 0, 0, 0},
        {"bottom-right", 800, 600, 800, 400, 300, 1, 1, 800, 600, 800, 600},
        {"outside the window", 800, 600, 800, 400, 300, 1, 1, -50, 650, -50, 650},
        {"double-size surface", 1600, 1200, 800, 400, 300, 1, 1, 800, 600, 400, 300},
        {"double-size corner", 1600, 1200, 800, 400, 300, 1, 1, 1600, 0, 800, 0},
        // Overscan leaves an 8-pixel margin on every side of 800 x 600.
        {"overscan margin top-left", 800, 600, 800, 400, 300, ovx, ovy, 8, 8, 0, 0},
        {"overscan margin bottom-right", 800, 600, 800, 400, 300, ovx, ovy, 792, 592, 800, 600},
        // Very wide: the first 32 units are trimmed off on the left.
        {"wide trim, left edge", 3440, 1440, 800, 368, 167, 1, 1, 0, 720, -32, 167},
        {"wide trim, right edge", 3440, 1440, 800, 368, 167, 1, 1, 3440, 720, 768, 167},
        // Very tall portrait: 512 units wide, 32 trimmed off the top.
        {"tall trim, top edge", 1000, 2400, 512, 256, 582, 1, 1, 500, 0, 256, -32.4f},
        {"tall trim, bottom edge", 1000, 2400, 512, 256, 582, 1, 1, 1000, 2400, 512, 1196.4f},
    };
    for (const auto& c : cases) {
        ASys.CanvasWidth = c.canvasW;
        ASys.CanvasHeight = c.canvasH;
        ASys.ViewWidth = c.viewWidth;
        ASys.offx = c.offx;
        ASys.offy = c.offy;
        OverscanScaleX = c.scaleX;
        OverscanScaleY = c.scaleY;
        Snap.CursorX = c.cx;
        Snap.CursorY = c.cy;
        Poll();
        EXPECT_NEAR(Core.MouseX(), c.wantX, 0.01) << c.what;
        EXPECT_NEAR(Core.MouseY(), c.wantY, 0.01) << c.what;
        EXPECT_EQ(Core.TouchX(), Core.MouseX());
        EXPECT_EQ(Core.TouchY(0), Core.MouseY(0));
    }
}

TEST_F(InputTest, EmptySurfaceKeepsTheLastPosition) {
    Snap.CursorX = 100;
    Snap.CursorY = 200;
    Poll();
    ASys.CanvasWidth = 0;
    ASys.CanvasHeight = 0;
    Snap.CursorX = 300;
    Poll();
    EXPECT_EQ(Core.MouseX(), 100);
    EXPECT_EQ(Core.MouseY(), 200);
}

TEST_F(InputTest, HeldCountAndMovementFollowThePress) {
    struct Step { double x, y; int left, right; int held; float dx, dy; float prevX; } steps[] = {
        {100, 100, 0, 0, 0, 0, 0, -100},
        {120, 110, 1, 0, 1, 0, 0, 100},    // first poll of the press: no movement
        {130, 115, 1, 1, 2, 10, 5, 120},
        {130, 115, 1, 0, 3, 0, 0, 130},
        {160, 100, 0, 0, 0, 0, 0, -100},   // released
        {170, 100, 1, 0, 1, 0, 0, 160},
    };
    int n = 0;
    for (const auto& s : steps) {
        Snap.CursorX = s.x;
        Snap.CursorY = s.y;
        Snap.MouseLeft = s.left;
        Snap.MouseRight = s.right;
        Poll();
        EXPECT_EQ(Core.MouseDown(), s.left) << "step " << n;
        EXPECT_EQ(Core.TouchDown(), s.left) << "step " << n;
        EXPECT_EQ(Core.MouseDown_Alt(), s.right) << "step " << n;
        EXPECT_EQ(Core.MouseHeld(), s.held) << "step " << n;
        EXPECT_EQ(Core.TouchHeld(0), s.held) << "step " << n;
        EXPECT_EQ(ASys.Touch[0][8], s.dx) << "step " << n;
        EXPECT_EQ(ASys.Touch[0][9], s.dy) << "step " << n;
        EXPECT_EQ(ASys.Touch[0][3], s.prevX) << "step " << n;
        EXPECT_EQ(Core.mdall(), s.left) << "step " << n;
        n++;
    }
    for (int p : {1, 9}) {
        EXPECT_EQ(Core.MouseX(p), 0);
        EXPECT_EQ(Core.MouseHeld(p), 0);
    }
    for (int p : {-1, 10, 1000}) {
        EXPECT_EQ(Core.MouseX(p), 0);
        EXPECT_EQ(Core.MouseDown(p), 0);
        EXPECT_EQ(Core.MouseDown_Alt(p), 0);
        EXPECT_EQ(Core.TouchHeld(p), 0);
    }
}

// Fingers beyond the first become pointers 1 and up, mapped like the
// mouse, each with its own held count; a lifted finger's record is all
// zero again (absent), and a count beyond the records is cut.
TEST_F(InputTest, FurtherFingersArePointersOneAndUp) {
    Snap.Fingers = 2;
    Snap.FingerX[0] = 200;
    Snap.FingerY[0] = 150;
    Snap.FingerX[1] = 600;
    Snap.FingerY[1] = 450;
    Poll();
    Snap.FingerX[1] = 610;
    Poll();
    EXPECT_EQ(Core.MouseDown(), 0);
    EXPECT_EQ(Core.TouchDown(1), 1);
    EXPECT_EQ(Core.TouchX(1), 200);
    EXPECT_EQ(Core.TouchY(1), 150);
    EXPECT_EQ(Core.TouchHeld(1), 2);
    EXPECT_EQ(Core.TouchX(2), 610);
    EXPECT_EQ(ASys.Touch[2][8], 10) << "movement of the second finger";
    EXPECT_EQ(Core.MouseIn_Radius(600, 450, 20), 3);
    EXPECT_EQ(Core.mdall(), 1);

    Snap.Fingers = 1;
    Poll();
    for (float v : ASys.Touch[2]) EXPECT_EQ(v, 0) << "a lifted finger leaves its record zero";
    EXPECT_EQ(Core.TouchHeld(1), 3);

    Snap.Fingers = 1000;
    Poll();
    EXPECT_EQ(Core.TouchDown(ZOLTSys::kPointers - 1), 1);
}

TEST_F(InputTest, HitTestsIncludeEdgesAndSkipAbsentPointers) {
    struct Case { float px, py; int rect, centred, radius; } cases[] = {
        // rect: MouseIn(100,100,50,50); centred: MouseIn_Centered(125,125,50,50);
        // radius: MouseIn_Radius(100,100,10)
        {150, 150, 1, 1, 0},
        {100, 100, 1, 1, 1},
        {150.5f, 150, 0, 0, 0},
        {99.9f, 120, 0, 0, 0},
        {106, 108, 1, 1, 1},     // distance exactly 10
        {106, 108.01f, 1, 1, 0},
        {0, 0, 0, 0, 0},         // (0, 0) counts as absent
    };
    for (auto c : cases) {
        ASys.Touch[0][1] = c.px;
        ASys.Touch[0][2] = c.py;
        EXPECT_EQ(Core.MouseIn(100, 100, 50, 50), c.rect) << c.px << "," << c.py;
        EXPECT_EQ(Core.MouseIn_Centered(125, 125, 50, 50), c.centred) << c.px << "," << c.py;
        EXPECT_EQ(Core.MouseIn_Radius(100, 100, 10), c.radius) << c.px << "," << c.py;
    }
    // Pointer 0 at (0, 0) is absent even when the rectangle covers it;
    // a present second pointer is reported as 2.
    ASys.Touch[0][1] = ASys.Touch[0][2] = 0;
    EXPECT_EQ(Core.MouseIn(-10, -10, 20, 20), 0);
    EXPECT_EQ(Core.MouseIn_Radius(0, 0, 10), 0);
    ASys.Touch[3][1] = 6;
    ASys.Touch[3][2] = 8;
    EXPECT_EQ(Core.MouseIn_Radius(0, 0, 10), 4);
    EXPECT_EQ(Core.MouseIn(0, 0, 10, 10), 4);
    ASys.Touch[3][5] = 1;
    EXPECT_EQ(Core.mdall(), 1);
}

TEST_F(InputTest, ButtonReportsThePointerHoldingIt) {
    iFramesSquare[50] = 64;
    ASys.DrawSet[11] = 1 / ViewScale;  // draw size 1
    struct Case { double x, y; int left; int slot; int want; } cases[] = {
        {64, 64, 1, 50, 1},     // corner of the 64 x 64 square around (32, 32)
        {1, 32, 1, 50, 1},
        {64.5, 32, 1, 50, 0},
        {40, 40, 0, 50, 0},     // hovering only
        {40, 40, 1, 100, 0},    // slots outside 0..99
        {40, 40, 1, -1, 0},
    };
    for (auto c : cases) {
        Snap.CursorX = c.x;
        Snap.CursorY = c.y;
        Snap.MouseLeft = c.left;
        Poll();
        EXPECT_EQ(Core.Button(c.slot, 32, 32, 0), c.want) << c.x << "," << c.y << " slot " << c.slot;
    }
    // The frame is queued as one image record centred on the button.
    iFrames[50] = 1;
    ASys.DrawTo = 0;
    Core.Button(50, 32, 32, 3);
    ASSERT_EQ(ASys.DrawTo, 1);
    EXPECT_EQ(ASys.Draw[0], 11);
    EXPECT_EQ(ASys.Draw[28], 50);
    EXPECT_EQ(ASys.Draw[29], 3);
    Core.Button(100, 32, 32, 3);
    EXPECT_EQ(ASys.DrawTo, 1);
    iFrames[50] = -1;
    ASys.DrawTo = 0;

    ASys.DrawSet[11] = 0.5f / ViewScale;  // half size: 16 units each way
    Snap.CursorX = 50;
    Snap.CursorY = 32;
    Snap.MouseLeft = 1;
    Poll();
    EXPECT_EQ(Core.Button(50, 32, 32, 0), 0);
    EXPECT_EQ(Core.Button(50, 40, 32, 0), 1);
}

//------------------------------------------------------------------------
// Touch controls
//------------------------------------------------------------------------
// Views of phones held upright and on their side and of a desktop window:
// low left walks left, low right walks right, the low middle and the whole
// field above hop, the corner of the pause button does nothing; each drawn
// button lies in its own zone and inside the view.
TEST(TouchPad, ZonesAndButtonsInEveryView) {
    struct View { const char* name; float w, h; } views[] = {
        {"390x844", 512, 1076}, {"360x740", 512, 1020}, {"844x390", 800, 370}, {"800x600", 800, 600},
    };
    for (const View& v : views) {
        ZOLTSys::TouchPadLayout l = ZOLTSys::TouchPadFor(v.w, v.h);
        auto zone = [&](float x, float y) { return ZOLTSys::TouchZoneAt(l, v.w, v.h, x, y); };
        EXPECT_EQ(zone(10, v.h - 5), ZOLTSys::kZoneLeft) << v.name;
        EXPECT_EQ(zone(v.w - 10, v.h - 5), ZOLTSys::kZoneRight) << v.name;
        EXPECT_EQ(zone(v.w / 2, v.h - 5), ZOLTSys::kZoneHop) << v.name;
        EXPECT_EQ(zone(v.w - 10, 100), ZOLTSys::kZoneHop) << v.name << ": above the band";
        EXPECT_EQ(zone(10, l.Top - 1), ZOLTSys::kZoneHop) << v.name << ": just above the band";
        EXPECT_EQ(zone(32, 32), ZOLTSys::kZoneNone) << v.name << ": the pause button's corner";
        const float xs[3] = {l.LeftX, l.RightX, l.HopX};
        for (int z = 0; z < 3; z++) {
            EXPECT_EQ(zone(xs[z], l.ButtonY), z) << v.name << ": button " << z;
            EXPECT_GE(xs[z] - l.Radius, 0) << v.name;
            EXPECT_LE(xs[z] + l.Radius, v.w) << v.name;
            EXPECT_GE(l.ButtonY - l.Radius, l.Top) << v.name;
            EXPECT_LE(l.ButtonY + l.Radius, v.h) << v.name;
            EXPECT_GE(l.Radius, 30) << v.name << ": a thumb's size";
        }
    }
}

// Fingers on the zones hold the round's controls through the poll, the
// same values a held key gives; the mouse never does, nor does anything
// while the game has the controls off. A finger's touch puts the player
// on touch, a key takes them off.
TEST_F(InputTest, FingersOnTheTouchControlsHoldTheRoundsControls) {
    Core.zscrWide = 800;
    Core.zscrHigh = 600;
    auto held = [&] { return std::vector<float>{ASys.JoyVal[3], ASys.JoyVal[1], ASys.JoyVal[10]}; };
    using V = std::vector<float>;
    Core.TouchPad(1);
    // Pointer 0 is the mouse, low left: nothing.
    Snap.MouseLeft = 1;
    Snap.CursorX = 40;
    Snap.CursorY = 580;
    Poll();
    EXPECT_EQ(held(), (V{0, 0, 0})) << "the mouse drove a touch control";
    EXPECT_EQ(Core.TouchMode(), 0);
    // The same spot by a finger, and a second finger above the band.
    Snap.PointerIsFinger = 1;
    Snap.FingerBegan = 1;
    Snap.Fingers = 1;
    Snap.FingerX[0] = 400;
    Snap.FingerY[0] = 200;
    Poll();
    EXPECT_EQ(held(), (V{1, 0, 1}));
    EXPECT_EQ(Core.TouchMode(), 1);
    EXPECT_EQ(Core.TouchPadHeld(ZOLTSys::kZoneLeft), 1);
    // The walking thumb slides to the right; the other lifts.
    Snap.FingerBegan = 0;
    Snap.CursorX = 760;
    Snap.Fingers = 0;
    Poll();
    EXPECT_EQ(held(), (V{0, 1, 0}));
    // Controls off (paused, a menu): fingers are plain pointers again.
    Core.TouchPad(0);
    Poll();
    EXPECT_EQ(held(), (V{0, 0, 0}));
    EXPECT_EQ(Core.MouseDown(), 1) << "still a pointer for the menus";
    // A key press leaves touch mode; the touch controls hide.
    Core.TouchPad(1);
    Key(90);
    Poll();
    EXPECT_EQ(Core.TouchMode(), 0);
    EXPECT_EQ(held(), (V{0, 1, 0})) << "the finger still walks";
}
