// The per-update poll from injected snapshots: fixed keys, hot keys,
// focus and quit, controllers and the sixteen control values.
#include <string>
#include <vector>

#include "test_input_fixture.h"

//------------------------------------------------------------------------
// Fixed keys and hot keys
//------------------------------------------------------------------------
TEST_F(InputTest, FixedKeyMapSetsExactlyItsEntries) {
    // Each row lists the Keyv entries that must read 1 while the key is down. Several keys may
    // share an entry, and one key may set two, as 257 does with 10 and 98. An empty list means the
    // key changes nothing here.
    struct Case { int code; std::vector<int> entries; } cases[] = {
        {265, {0}}, {87, {0}}, {328, {0}},                       // up
        {263, {3}}, {65, {3}}, {324, {3}},                       // left
        {262, {5}}, {68, {5}}, {326, {5}},                       // right
        {264, {8}}, {83, {8}}, {325, {8}}, {322, {8}},           // down
        {90, {10}}, {74, {10}}, {32, {10}}, {327, {10}}, {257, {10, 98}},
        {88, {11}}, {75, {11}}, {341, {11}}, {345, {11}}, {329, {11}},
        {67, {12}}, {76, {12}}, {340, {12}}, {344, {12}},
        {86, {13}}, {73, {13}}, {342, {13}}, {346, {13}},
        {66, {14}}, {85, {14}}, {78, {15}}, {79, {15}},
        {256, {99}}, {293, {100}}, {290, {68}}, {291, {64}}, {298, {67}},
        {81, {}}, {49, {}}, {323, {}},                           // not in the map
    };
    for (const auto& c : cases) {
        // Keys 290, 291 and 293 also act on DebugMode, ScreenshotMode and GameBreak while they
        // pass through this loop; SetUp resets those for the next test.
        ReleaseKeys();
        Key(c.code);
        Poll();
        for (int e = 0; e < 127; e++) {
            // Entry 63 is 1 or -1 by window focus, whatever key is held, so it cannot be compared
            // with the key table.
            if (e == 63) continue;  // focus
            bool want = false;
            for (int w : c.entries) want = want || w == e;
            EXPECT_EQ(ASys.Keyv[e], want ? 1 : 0) << "key " << c.code << " entry " << e;
        }
        ReleaseKeys();
        Poll();
        for (int e : c.entries) EXPECT_EQ(ASys.Keyv[e], 0) << "released key " << c.code;
    }
}

// An entry is a flag and not a count: with both "up" keys held, entry 0 must be 1 and not 2.
TEST_F(InputTest, TwoKeysOfOneEntryReadAsOne) {
    Key(265);
    Key(87);
    Poll();
    EXPECT_EQ(Core.PlayKey(0), 1);
    ReleaseKeys();
    Poll();
    EXPECT_EQ(Core.PlayKey(0), 0);
}

TEST_F(InputTest, DebugAndScreenshotModesToggleOncePerPress) {
    // The pointer to member lets one loop drive both modes. The checks use 1 - start, which relies
    // on a mode being 0 or 1.
    struct Case { int key; int ZOLTCore::*mode; } cases[] = {
        {290, &ZOLTCore::DebugMode}, {291, &ZOLTCore::ScreenshotMode}};
    for (auto c : cases) {
        int start = Core.*c.mode;
        Key(c.key);
        for (int i = 0; i < 5; i++) Poll();
        EXPECT_EQ(Core.*c.mode, 1 - start) << c.key << " held";
        // The release must reach a poll, or the next press would look like the same one still
        // held. The mode itself has to survive the release.
        ReleaseKeys();
        Poll();
        EXPECT_EQ(Core.*c.mode, 1 - start) << c.key << " released";
        Key(c.key);
        Poll();
        EXPECT_EQ(Core.*c.mode, start) << c.key << " second press";
        ReleaseKeys();
        Poll();
    }
}

// Unlike the two modes above, wireframe follows the key's level: it is on in each poll that sees
// the key down and off in the first that does not.
TEST_F(InputTest, WireframeLastsWhileF9IsHeld) {
    Key(298);
    Poll();
    EXPECT_EQ(ASys.Wireframe, 1);
    Poll();
    EXPECT_EQ(ASys.Wireframe, 1);
    ReleaseKeys();
    Poll();
    EXPECT_EQ(ASys.Wireframe, 0);
}

TEST_F(InputTest, FocusAndQuitRequests) {
    // Losing focus turns both Keyv[63] and Active to -1 but must not ask the game to quit.
    Snap.Focused = 0;
    Poll();
    EXPECT_EQ(ASys.Keyv[63], -1);
    EXPECT_EQ(Core.Active, -1);
    EXPECT_EQ(Core.GameBreak, 0);
    Snap.Focused = 1;
    Poll();
    EXPECT_EQ(Core.Active, 1);

    Snap.CloseRequested = 1;
    Poll();
    EXPECT_EQ(Core.GameBreak, 1) << "close button";
    Snap.CloseRequested = 0;
    // Cleared by hand, since a 1 left over from the close request could make the check of key 293
    // pass by itself.
    Core.GameBreak = 0;
    Key(293);
    Poll();
    EXPECT_EQ(Core.GameBreak, 1) << "F4";
}

TEST_F(InputTest, UpdateCounterRollsOverEachSecondAndWhenTheClockGoesBack) {
    // UpdateSec is in milliseconds. Starting it at the present time keeps the next poll inside the
    // same second, so the live count goes from 10 to 11 and the published 7 stays.
    int now = Core.Mills();
    Core.UpdateSec = now;
    Core.UpdateCount = 7;
    Core.UpdateCountLive = 10;
    Poll();
    EXPECT_EQ(Core.UpdateCountLive, 11);
    EXPECT_EQ(Core.UpdateCount, 7);

    // One start lies five seconds back, the other five seconds ahead, as after a clock change.
    // Both must close the second at once: 41 plus this poll gives 42, and the live count restarts
    // at 0. Otherwise a clock set back would freeze the count until time caught up.
    for (int start : {now - 5000, now + 5000}) {
        Core.UpdateSec = start;
        Core.UpdateCountLive = 41;
        Poll();
        EXPECT_EQ(Core.UpdateCount, 42) << start - now;
        EXPECT_EQ(Core.UpdateCountLive, 0);
        // The new second starts at the current time, not at the old start plus 1000, which would
        // still be about four seconds off for the first start.
        EXPECT_NEAR(Core.UpdateSec, Core.Mills(), 1000);
    }
}

TEST_F(InputTest, ScreenshotNameStaysTerminatedWithAHugeHomeFolder) {
    // The core object is shared by the tests in this program and SetUp does not restore home or
    // GameNum, so both are saved here and put back at the end.
    char saved[sizeof Core.home];
    std::memcpy(saved, Core.home, sizeof saved);
    int savedNum = Core.GameNum;
    Core.GameNum = 11;
    std::snprintf(Core.home, sizeof Core.home, ".");
    Poll();
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(std::string(ASys.ScreenshotName).rfind("./Screenshot_11_", 0), 0u) << ASys.ScreenshotName;
    std::string name = ASys.ScreenshotName;
    EXPECT_EQ(name.substr(name.size() - 4), ".png");

    // Fills home up to its last byte before the terminator, the longest folder it can hold.
    std::memset(Core.home, 'h', sizeof Core.home - 1);
    Core.home[sizeof Core.home - 1] = 0;
    Poll();
    // strnlen stops at the end of the buffer, so a missing terminator shows up as a length equal
    // to the size instead of a read past the array.
    size_t len = strnlen(ASys.ScreenshotName, sizeof ASys.ScreenshotName);
    EXPECT_LT(len, sizeof ASys.ScreenshotName);
    EXPECT_NE(std::string(ASys.ScreenshotName).find("/Screenshot_11_"), std::string::npos);
    std::memcpy(Core.home, saved, sizeof saved);
    Core.GameNum = savedNum;
}

TEST(WindowShapes, SizeFromMonitorAndDigit) {
    // Where the shape fits, the height is the monitor's less 128: 1080 gives 952 and 1024 gives
    // 896. Digit 1 then gives a width of 952 * 4 / 3 = 1269.3, cut to 1269. Digit 6 would need
    // 2056 on a monitor 1920 wide, so the height drops to 888, and 888 * 2.16 gives 1918.
    struct Case { int digit, monW, monH, w, h; } cases[] = {
        {1, 1920, 1080, 1269, 952}, {2, 1920, 1080, 1692, 952}, {3, 1920, 1080, 714, 952},
        {4, 1920, 1080, 1689, 952}, {5, 1920, 1080, 536, 952},
        {6, 1920, 1080, 1918, 888},   // 952 x 2.16 is wider than the monitor
        {6, 2560, 1080, 2056, 952},   // fits: no reduction
        {7, 1280, 1024, 413, 896},
    };
    for (auto c : cases) {
        int w = 0, h = 0;
        ASSERT_EQ(ZOLTSys::WindowShapeSize(c.digit, c.monW, c.monH, &w, &h), 1);
        EXPECT_EQ(w, c.w) << "digit " << c.digit;
        EXPECT_EQ(h, c.h) << "digit " << c.digit;
    }
    // The -1 shows that a refused digit leaves the caller's width alone.
    int w = -1, h = -1;
    EXPECT_EQ(ZOLTSys::WindowShapeSize(0, 1920, 1080, &w, &h), 0);
    EXPECT_EQ(ZOLTSys::WindowShapeSize(8, 1920, 1080, &w, &h), 0);
    EXPECT_EQ(w, -1);
}

//------------------------------------------------------------------------
// Controllers
//------------------------------------------------------------------------
TEST_F(InputTest, ControllerStaysSilentUntilSeenAtRestThenIdentifiesOnce) {
    Pad(0, 0.9f, 0);   // plugged in with the stick pushed right
    PadButton(0, 2);
    testing::internal::CaptureStdout();
    Poll();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    // In a Joy row, buttons start at element 0 and axes at 50; 99 says the controller is present
    // and 98 that it has been seen at rest. Until then its elements read 0 even though the stick
    // and button are held.
    EXPECT_EQ(ASys.Joy[0][99], 1.0f);
    EXPECT_EQ(ASys.Joy[0][98], 0.0f);
    EXPECT_EQ(ASys.Joy[0][50], 0.0f);
    EXPECT_EQ(ASys.Joy[0][2], 0.0f);
    EXPECT_EQ(Core.Joy(1), 0.0f);
    EXPECT_EQ(Core.PlayKey(5), 0);

    Pad(0, 0.9f, 0);
    // Pad() sets the stick axes, counts and name but does not touch the buttons, so the button has
    // to be let go separately.
    PadButton(0, 2, false);   // button up, stick still pushed: not at rest
    testing::internal::CaptureStdout();
    Poll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Rest does not mean exactly 0: a small deflection such as 0.1 still passes.
    Pad(0, 0.1f, 0);          // at rest
    testing::internal::CaptureStdout();
    Poll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\n--=--\nController ID 'Test Pad 0'\n--=--\n\n");
    EXPECT_EQ(ASys.Joy[0][98], 1.0f);

    Snap.PadPresent[0] = 0;   // unplugged: present 0, nothing counts
    Poll();
    EXPECT_EQ(ASys.Joy[0][99], 0.0f);
    EXPECT_EQ(ASys.PadCounts(0), 0);

    // Having been at rest is remembered across the unplugging, so the pushed stick acts in the
    // first poll and the name is not printed a second time. PadCounts therefore needs both
    // presence and that memory.
    Pad(0, 0.9f, 0);          // back with the stick pushed: counts at once
    testing::internal::CaptureStdout();
    Poll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Core.PlayKey(5), 1);
}

TEST_F(InputTest, OnlySticksAndButtonsTakePartInTheRestTest) {
    Pad(1);
    // If triggers took part in the rest test, one that idles at -1 would keep its controller
    // silent for good. The value is still stored, as element 50 + 4.
    Snap.PadAxis[1][4] = -1.0f;  // a trigger resting at -1
    Snap.PadAxis[1][5] = -1.0f;
    testing::internal::CaptureStdout();
    Poll();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ASys.PadCounts(1), 1);
    EXPECT_EQ(ASys.Joy[1][54], -1.0f);
}

TEST_F(InputTest, SticksDriveTheDirectionControlsOutsideTheDeadZone) {
    ActivePad(0);
    // The wanted values are controls 0 to 7: up, right, down, left for the left stick, then the
    // same for the right. Each is a positive amount, so x -0.8 becomes 0.8 on control 3. The dead
    // zone belongs to the stick as a whole: x at 0.3 lets a y of 0.2 through.
    struct Case { float x, y, rx, ry; float want[8]; } cases[] = {
        {0.2f, 0.2f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},            // inside the dead zone
        {0.3f, 0.2f, 0, 0, {0, 0.3f, 0.2f, 0, 0, 0, 0, 0}},      // y joins once x is out
        {-0.8f, -0.5f, 0, 0, {0.5f, 0, 0, 0.8f, 0, 0, 0, 0}},
        {0.25f, -0.25f, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},          // exactly 0.25 stays out
        {0, 0, 0.9f, 0.6f, {0, 0, 0, 0, 0, 0.9f, 0.6f, 0}},      // right stick: 4..7
        {0, 0, -0.4f, -0.7f, {0, 0, 0, 0, 0.7f, 0, 0, 0.4f}},
    };
    for (const auto& c : cases) {
        Pad(0, c.x, c.y, c.rx, c.ry);
        // Without inversion a positive y means down, which the table relies on.
        Poll(0);
        for (int i = 0; i < 8; i++)
            EXPECT_FLOAT_EQ(Core.Joy(i), c.want[i]) << c.x << "," << c.y << " " << c.rx << "," << c.ry << " control " << i;
    }
}

TEST_F(InputTest, InversionDecidesWhichWayIsUp) {
    ActivePad(0);
    Pad(0, 0, 0.8f);   // this pad reports "up" as positive
    Poll(1);
    EXPECT_FLOAT_EQ(Core.Joy(0), 0.8f);
    EXPECT_FLOAT_EQ(Core.Joy(2), 0.0f);
    // Inversion flips the sign in the Joy table itself, and a negative y then counts as up.
    EXPECT_FLOAT_EQ(ASys.Joy[0][51], -0.8f);
    // The same snapshot polled without inversion gives the opposite direction, so the flip starts
    // from the raw value each time and does not build up.
    Poll(0);
    EXPECT_FLOAT_EQ(Core.Joy(0), 0.0f);
    EXPECT_FLOAT_EQ(Core.Joy(2), 0.8f);
    Pad(0, 0, 0, 0, 0.6f);
    Poll(1);
    EXPECT_FLOAT_EQ(Core.Joy(4), 0.6f);
}

TEST_F(InputTest, PlayKeyMixesInTheStandardButtonsAndLeftStick) {
    ActivePad(2);
    // Each row names the one key its button or stick push must give. With inversion on, a y of 0.6
    // is stored as -0.6 and reads as up, key 0.
    struct Case { int button; float x, y; int key; } cases[] = {
        {10, 0, 0, 0}, {13, 0, 0, 3}, {11, 0, 0, 5}, {12, 0, 0, 8},
        {0, 0, 0, 10}, {1, 0, 0, 11}, {2, 0, 0, 12}, {3, 0, 0, 13}, {4, 0, 0, 14}, {5, 0, 0, 15},
        {7, 0, 0, 98}, {6, 0, 0, 99},
        {-1, 0.6f, 0, 5}, {-1, -0.6f, 0, 3}, {-1, 0, 0.6f, 0}, {-1, 0, -0.6f, 8},  // y inverted
    };
    for (const auto& c : cases) {
        Pad(2, c.x, c.y);
        // All fifteen buttons are written in each round, because Pad() would leave the previous
        // row's button held.
        for (int b = 0; b < 15; b++) PadButton(2, b, b == c.button);
        Poll(1);
        for (int k : {0, 3, 5, 8, 10, 11, 12, 13, 14, 15, 98, 99})
            EXPECT_EQ(Core.PlayKey(k), k == c.key ? 1 : 0) << "button " << c.button << " stick " << c.x << "," << c.y << " key " << k;
        EXPECT_EQ(Core.PlayKeyAll(c.key), 1);
    }
    // 0.4 is past the 0.25 dead zone, so control 1 reports it, but it is too weak to count as a
    // pressed direction key, which 0.6 above does.
    Pad(2, 0.4f, 0);
    for (int b = 0; b < 15; b++) PadButton(2, b, false);
    Poll();
    EXPECT_EQ(Core.PlayKey(5), 0);
    EXPECT_EQ(Core.PlayKey(3), 0);
    EXPECT_FLOAT_EQ(Core.Joy(1), 0.4f);

    Pad(2, 0.6f, 0);
    PadButton(2, 0);
    Poll();
    // No poll follows, so PlayKey must look at MixJoy when it is asked; the stick and button are
    // still held in the polled state.
    Core.MixJoy = 0;
    EXPECT_EQ(Core.PlayKey(5), 0);
    EXPECT_EQ(Core.PlayKey(10), 0);
    EXPECT_EQ(Core.PlayKey(-1), 0);
    EXPECT_EQ(Core.PlayKey(128), 0);
}

TEST_F(InputTest, ControllerQueriesNeedACountingController) {
    ActivePad(1);
    Pad(1, 0.5f, -0.7f);
    PadButton(1, 4);
    Pad(3, 0.9f, 0.9f);   // never at rest: does not count
    PadButton(3, 4);
    // Polled without inversion, so the y of -0.7 keeps its sign in the axis queries below.
    Poll(0);
    EXPECT_EQ(Core.JoyDown(4, 1), 1);
    EXPECT_EQ(Core.JoyDown(4, 3), 0);
    EXPECT_EQ(Core.JoyDown(4), 0);          // controller 0 is absent
    EXPECT_FLOAT_EQ(Core.JoyAxis(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(Core.JoyAxis(1, 1), -0.7f);
    EXPECT_FLOAT_EQ(Core.JoyAxis(0, 3), 0.0f);
    // StickX and StickY take no controller number and must find controller 1 by themselves,
    // passing over the absent 0 and controller 3, which does not count.
    EXPECT_FLOAT_EQ(Core.StickX(), 0.5f);
    EXPECT_FLOAT_EQ(Core.StickY(), -0.7f);
    EXPECT_EQ(Core.JoyDown(4, 4), 0);
    EXPECT_EQ(Core.JoyDown(4, -1), 0);
    EXPECT_FLOAT_EQ(Core.JoyAxis(0, 7), 0.0f);
    EXPECT_FLOAT_EQ(Core.JoyAxis(99, 1), 0.0f);
}

TEST_F(InputTest, BoundCodesGiveControlValues) {
    ActivePad(0);
    struct Case {
        const char* what;
        int code;
        int key;                // key held (0 none)
        int button;             // button of pad 0 held (-1 none)
        float axis5;            // pad 0 axis 5
        float want;
    } cases[] = {
        {"key held", 90, 90, -1, 0, 1},
        {"key up", 90, 0, -1, 0, 0},
        {"button held", 503, 0, 3, 0, 1},
        {"axis held the other way", 555, 0, -1, -0.8f, -0.8f},
        {"axis inside 0.25", 555, 0, -1, 0.25f, 0},
        {"controller 4 code", 950, 0, 3, 0, 0},
        {"controller 1 absent", 603, 0, -1, 0, 0},
        {"element 98 of a code", 598, 0, -1, 0, 0},
        {"key code 400", 400, 0, -1, 0, 0},
        {"empty", 0, 0, -1, 0, 0},
    };
    for (const auto& c : cases) {
        ASys.ClearKeys();
        ReleaseKeys();
        Pad(0);
        for (int b = 0; b < 15; b++) PadButton(0, b, b == c.button);
        // Pad() sets only the four stick axes, so axis 5 has to be written in each case or the
        // last value would carry over.
        Snap.PadAxis[0][5] = c.axis5;
        if (c.key) Key(c.key);
        // The binding must be in place before the poll, which works out the control values.
        Core.SetKey(12, c.code);
        Poll();
        EXPECT_FLOAT_EQ(Core.Joy(12), c.want) << c.what;
    }
    // The largest deflection among the bindings wins.
    ASys.ClearKeys();
    // 555 is axis 5 of controller 0 and 654 axis 4 of controller 1. Size decides and not sign:
    // -0.9 beats 0.4 and is returned with its minus.
    Core.SetKey(12, 555);
    Core.SetKey(12, 654);
    ActivePad(1);
    Pad(0);
    Snap.PadAxis[0][5] = 0.4f;
    Pad(1);
    Snap.PadAxis[1][4] = -0.9f;
    Poll();
    EXPECT_FLOAT_EQ(Core.Joy(12), -0.9f);
}

TEST(Gamepads, MappedOntoTheStandardLayout) {
    unsigned char buttons[15] = {0};
    float axes[6] = {0.1f, -0.6f, 0.2f, 0.7f, -1.0f, 0.5f};
    buttons[11] = 1;  // pad up
    buttons[7] = 1;   // start
    buttons[4] = 1;   // left shoulder
    float outB[45] = {0}, outA[45] = {0};
    int nb = 0, na = 0;
    ZOLTSys::MapGamepad(buttons, axes, outB, &nb, outA, &na);
    EXPECT_EQ(nb, 15);
    EXPECT_EQ(na, 6);
    // Pad up comes in as 11 and goes out as 10, the number PlayKey mixes in as up; 7 and 4 keep
    // their places.
    for (int b = 0; b < 15; b++) EXPECT_EQ(outB[b], (b == 10 || b == 7 || b == 4) ? 1.0f : 0.0f) << b;
    // Both stick y axes, 1 and 3, change sign, while the x axes and the last two pass through
    // unchanged.
    float want[6] = {0.1f, 0.6f, 0.2f, -0.7f, -1.0f, 0.5f};  // y: up reads positive
    for (int a = 0; a < 6; a++) EXPECT_FLOAT_EQ(outA[a], want[a]) << a;
}

// The press latch between window events and polls. Each step is one poll:
// the changes the window reported since the previous poll ('d' down, 'u'
// up), whether the key is down at the poll, and what the poll must read.
TEST(TapLatch, EveryPressAndReleaseReadsForAtLeastOnePoll) {
    struct Step { const char* events; int downNow, reads; };
    // Take hands out at most one waiting change per poll. With "dudu" the four changes read 1, 0,
    // 1, 0 over four polls. With "ud" on a key already seen held, the release reads first as 0
    // although the key is down, and the new press follows one poll later.
    struct Case { const char* what; std::vector<Step> steps; } cases[] = {
        {"tap between two polls", {{"du", 0, 1}, {"", 0, 0}, {"", 0, 0}}},
        {"two taps between two polls read as two presses", {{"dudu", 0, 1}, {"", 0, 0}, {"", 0, 1}, {"", 0, 0}}},
        {"held over three polls, then released", {{"d", 1, 1}, {"", 1, 1}, {"", 1, 1}, {"u", 0, 0}}},
        {"pressed, seen held, released before the next poll", {{"d", 1, 1}, {"u", 0, 0}}},
        {"released and pressed again while seen held", {{"d", 1, 1}, {"ud", 1, 0}, {"", 1, 1}, {"u", 0, 0}}},
        {"released and tapped again while seen held", {{"d", 1, 1}, {"udu", 0, 0}, {"", 0, 1}, {"", 0, 0}}},
        {"repeated presses of a held key are one press", {{"d", 1, 1}, {"dd", 1, 1}, {"", 1, 1}}},
        {"nothing happens", {{"", 0, 0}, {"", 0, 0}}},
        {"a release whose press was never reported", {{"u", 0, 0}, {"", 0, 0}}},
    };
    for (int code : {0, 32, 348, ZOLTSys::kTapMouseLeft, ZOLTSys::kTapMouseRight}) {
        for (const auto& c : cases) {
            // A fresh latch for each case, so no change still waiting from the last one leaks in.
            ZOLTSys::TapLatch latch;
            int poll = 0;
            for (const Step& s : c.steps) {
                for (const char* e = s.events; *e; e++) latch.Change(code, *e == 'd');
                EXPECT_EQ(latch.Take(code, s.downNow), s.reads) << c.what << ", code " << code << ", poll " << poll;
                poll++;
            }
        }
    }
    // A key mashed while the machine stalls: the kept changes come out one
    // per poll, and the latest state is never lost.
    ZOLTSys::TapLatch mashed;
    // Even rounds press and odd ones release, so the fifty changes end with the key up.
    for (int i = 0; i < 50; i++) mashed.Change(65, i % 2 == 0);
    std::vector<int> reads;
    for (int poll = 0; poll < ZOLTSys::TapLatch::kMaxPending + 2; poll++) reads.push_back(mashed.Take(65, 0));
    // Ten polls are expected, which fixes kMaxPending at 8: eight kept changes alternate from 1 to
    // 0, then the key stays up, its true last state.
    EXPECT_EQ(reads, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 0, 0}));

    // Codes outside the table neither write nor read past it.
    ZOLTSys::TapLatch latch;
    latch.Press(-1);
    latch.Press(ZOLTSys::TapLatch::kCodes);
    // Reading every valid code shows that neither press landed in the table.
    for (int code = 0; code < ZOLTSys::TapLatch::kCodes; code++) EXPECT_EQ(latch.Take(code, 0), 0) << code;
    // For a code outside the table, Take passes the current state straight through: 1 gives 1 and
    // 0 gives 0.
    EXPECT_EQ(latch.Take(-1, 1), 1);
    EXPECT_EQ(latch.Take(ZOLTSys::TapLatch::kCodes, 0), 0);
}
