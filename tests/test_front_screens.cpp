// The menu screens: the start menu, the return from a round, control
// redefinition, name entry, credits and the pause menu.
#include "test_front_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

//------------------------------------------------------------------------
// Start menu
//------------------------------------------------------------------------
class StartMenu : public FrontTest {};

TEST_F(StartMenu, LeftAndRightVisitTheRowAndWrap) {
    struct Case { int control; std::vector<int> visits; } cases[] = {
        {3, {-1, -2, 1, 0}},  // left from start: quit, credits, options, start
        {1, {1, -2, -1, 0}},  // right from start: options, credits, quit, start
    };
    for (auto& c : cases) {
        G.StartChoice = 0;
        std::vector<int> seen;
        for (int i = 0; i < 4; i++) {
            ReleaseTick();
            Control(c.control, 1);
            Tick();
            Tick();  // held: no repeat
            seen.push_back(G.StartChoice);
        }
        EXPECT_EQ(seen, c.visits) << "control " << c.control;
        EXPECT_EQ(G.LastSfx, 99);
    }
}

TEST_F(StartMenu, ConfirmActivatesTheHighlightedButton) {
    struct Case { int choice; int page, overlay, quit; } cases[] = {
        {0, 1, 0, 0}, {1, 0, 1, 0}, {-2, 0, 2, 0}, {-1, 0, 0, 1},
    };
    for (auto c : cases) {
        SetUp();
        G.StartChoice = c.choice;
        G.DebugMode = 1;
        Control(10, 1);
        Tick();
        EXPECT_EQ(G.MenuPage, c.page) << c.choice;
        EXPECT_EQ(G.Overlay, c.overlay) << c.choice;
        EXPECT_EQ(G.GameBreak, c.quit) << c.choice;
        if (c.overlay == 1) {
            EXPECT_EQ(G.Settings[22], 1) << "options show the debug state as it is";
        }
    }
}

TEST_F(StartMenu, EscapeQuitsOnlyAfterARelease) {
    G.KeyLatch[99] = 1;  // held over from the previous screen
    PlayKey(99, true);
    Ticks(3);
    EXPECT_EQ(G.GameBreak, 0);
    ReleaseTick();
    PlayKey(99, true);
    Tick();
    EXPECT_EQ(G.GameBreak, 1);
}

TEST_F(StartMenu, PointerHighlightsThenActivates) {
    // The options cog at (ScreenW - 52, ScreenH - 96) while start is highlighted.
    Mouse(748, 504, true);
    Tick();
    EXPECT_EQ(G.StartChoice, 1);
    EXPECT_EQ(G.LastSfx, 99);
    EXPECT_EQ(G.Overlay, 0);
    Tick();  // the same press held
    EXPECT_EQ(G.Overlay, 0);
    Mouse(748, 504, false);
    Tick();
    Mouse(748, 504, true);
    Tick();
    EXPECT_EQ(G.Overlay, 1);
    EXPECT_EQ(G.OptionChoice, 0);
}

TEST_F(StartMenu, EachIconTakesOnlyPressesOnItsDrawnCircle) {
    for (const ShapeView& v : WindowShapes()) {
        for (int choice : {-2, -1, 0, 1}) {
            MyGame::StartSpot spots[4];
            MyGame::StartLayout(v.sw, choice, spots);
            std::string at = std::string(v.name) + " highlight " + std::to_string(choice);
            for (const auto& s : spots) {
                float rim = s.DrawR + MyGame::kStartHitRim;
                EXPECT_EQ(MyGame::StartHit(spots, 500, s.X, 500), s.Button) << at << ": centre of " << s.Button;
                EXPECT_EQ(MyGame::StartHit(spots, 500, s.X, 500 + rim), s.Button) << at << ": rim of " << s.Button;
                EXPECT_EQ(MyGame::StartHit(spots, 500, s.X, 500 + rim + 1), 9) << at << ": below " << s.Button;
            }
            // Between two neighbours whose circles leave a gap, the middle
            // of the gap belongs to neither.
            std::vector<MyGame::StartSpot> row(spots, spots + 4);
            std::sort(row.begin(), row.end(), [](auto& a, auto& b) { return a.X < b.X; });
            for (int i = 0; i + 1 < 4; i++) {
                float left = row[i].X + row[i].DrawR, right = row[i + 1].X - row[i + 1].DrawR;
                if (right - left <= 2 * MyGame::kStartHitRim) continue;
                EXPECT_EQ(MyGame::StartHit(spots, 500, (left + right) / 2, 500), 9)
                    << at << ": between " << row[i].Button << " and " << row[i + 1].Button;
            }
        }
    }
    // Narrow views put credits and quit close: each press goes to the
    // nearer centre.
    MyGame::StartSpot spots[4];
    MyGame::StartLayout(512, -2, spots);  // credits 52 (drawn 48), quit 128 (drawn 32)
    EXPECT_EQ(MyGame::StartHit(spots, 500, 89, 500), -2);
    EXPECT_EQ(MyGame::StartHit(spots, 500, 93, 500), -1);
}

// A controller's Start on the highlighted start button opens the speed
// menu and, held on, neither goes back from it nor starts a round.
TEST_F(StartMenu, ControllerStartOpensTheSpeedMenuAndStaysThere) {
    ReleaseTick();
    Pad(8, 1);
    Tick();
    EXPECT_EQ(G.MenuPage, 1);
    Ticks(3);
    EXPECT_EQ(G.MenuPage, 1) << "the held Start went back";
    EXPECT_EQ(G.Mode, 0) << "the held Start started a round";
}

TEST_F(StartMenu, TwoClicksBetweenQuitAndStartDoNothingInEveryShape) {
    for (const ShapeView& v : WindowShapes()) {
        SetUp();
        G.ScreenW = v.sw;
        G.ScreenH = v.sh;
        MyGame::StartSpot spots[4];
        MyGame::StartLayout(v.sw, 0, spots);
        float quitEdge = spots[1].X + spots[1].DrawR, startEdge = spots[0].X - spots[0].DrawR;
        float x = (quitEdge + startEdge) / 2, y = v.sh - 96;
        for (int click = 0; click < 2; click++) {
            Mouse(x, y, true);
            Tick();
            Mouse(x, y, false);
            Tick();
        }
        EXPECT_EQ(G.GameBreak, 0) << v.name << " at x " << x;
        EXPECT_EQ(G.StartChoice, 0) << v.name;
        EXPECT_EQ(G.MenuPage, 0) << v.name;
    }
}

TEST_F(StartMenu, TwoTapsOnCreditsInAPortraitViewOpenCredits) {
    G.ScreenW = 512;
    G.ScreenH = 900;
    for (int tap = 0; tap < 2; tap++) {
        Mouse(52, 900 - 96, true);
        Tick();
        Mouse(52, 900 - 96, false);
        Tick();
    }
    EXPECT_EQ(G.GameBreak, 0);
    EXPECT_EQ(G.Overlay, 2);
}

TEST_F(StartMenu, APressHighlightsAPlainIconAndActivatesAHighlightedOne) {
    // Quit sits at (240, 504), drawn 32 plain and 48 highlighted.
    struct Case { int choice; float dx; int wantChoice, wantQuit; } cases[] = {
        {0, 36, -1, 0}, {0, 37, 0, 0}, {-1, 52, -1, 1}, {-1, 53, -1, 0},
    };
    for (auto c : cases) {
        SetUp();
        G.StartChoice = c.choice;
        Mouse(240 - c.dx, 504, true);
        Tick();
        EXPECT_EQ(G.StartChoice, c.wantChoice) << c.choice << " at " << c.dx;
        EXPECT_EQ(G.GameBreak, c.wantQuit) << c.choice << " at " << c.dx;
    }
}

TEST_F(StartMenu, LogoZoomsOverTenTicksOrAtOnceWithLessMotion) {
    struct Case { int calm; int ticks; } cases[] = {{0, 10}, {1, 1}};
    for (auto c : cases) {
        SetUp();
        G.Settings[23] = c.calm;
        G.MenuPage = 1;
        G.MenuZoom = 1;
        int n = 0;
        while (G.MenuZoom < 2 - 1e-4f && n < 50) {
            Tick();
            n++;
        }
        // The backdrop clamps the zoom before drawing, one tick later.
        Tick();
        EXPECT_EQ(n, c.ticks) << "calm " << c.calm;
        EXPECT_FLOAT_EQ(G.MenuZoom, c.calm ? 2 + 5.1f : 2.1f);
    }
}

TEST_F(StartMenu, ReturnFromARoundGoesBackToTheTitle) {
    G.Mode = 1;
    G.EndState = 1;
    Tick();
    EXPECT_EQ(G.Mode, 0);
    EXPECT_EQ(G.EndState, 0);
    EXPECT_EQ(G.LastSfx, 95);
    EXPECT_GT(G.SaveStage, 0);
}

//------------------------------------------------------------------------
// Redefine controls
//------------------------------------------------------------------------
class Redefine : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        G.Overlay = 3;
        G.RedefRow = -1;
        G.RedefCol = 0;
        G.TestTimer = G.CaptureTimeout = 0;
    }
    // One press of a play key: held one tick, then released for one.
    void Press(int key) {
        PlayKey(key, true);
        Tick();
        PlayKey(key, false);
        Tick();
    }
};

TEST_F(Redefine, CursorWrapsRowsAndStopsAtRowEnds) {
    struct Case { int row, col, key, wantRow, wantCol, wantTarget; } cases[] = {
        {-2, 0, 0, 4, 0, 9},     // up from Save wraps to the bottom row
        {4, 1, 8, -2, 0, -2},    // down from the bottom row wraps to Save
        {0, 1, 5, 0, 1, 15},     // right stops at the last cell
        {2, 3, 5, 2, 3, 11},
        {2, 0, 3, 2, 0, 3},      // left stops at the first
        {2, 3, 0, 1, 1, 13},     // from button 2 up to button 4
        {-1, 0, 8, 0, 0, 14},
        {-2, 0, 5, -2, 1, -3},   // right of Save: Defaults
        {-2, 1, 5, -2, 1, -3},
    };
    for (auto c : cases) {
        SetUp();
        G.RedefRow = c.row;
        G.RedefCol = c.col;
        Press(c.key);
        EXPECT_EQ(G.RedefRow, c.wantRow) << c.row << "," << c.col << " key " << c.key;
        EXPECT_EQ(G.RedefCol, c.wantCol) << c.row << "," << c.col << " key " << c.key;
        EXPECT_EQ(MyGame::RedefTarget(G.RedefRow, G.RedefCol), c.wantTarget);
    }
}

TEST_F(Redefine, CaptureBindsTheNextNewKeyThroughSetKey) {
    G.FlushKeys();
    G.SetKey(10, 90);  // Z
    ASys.SnapInjected = 1;
    ASys.Snap = ZOLTSys::InputSnapshot();
    ASys.Snap.Focused = 1;
    auto poll = [&] { G.PollInput(1); };
    G.RedefRow = 3;  // button 1
    G.RedefCol = 1;
    ASys.Snap.Keys[32] = 1;  // Space: play key 10 starts the capture
    poll();
    Tick();
    ASSERT_EQ(G.KeyLatch[66], 2);
    poll();
    Tick();  // still held: locked, not caught
    ASys.Snap.Keys[32] = 0;
    poll();
    Tick();
    poll();
    Tick();  // the last lock of the capture's start
    ASSERT_EQ(G.KeyLatch[66], 2);
    ASys.Snap.Keys[80] = 1;  // P
    testing::internal::CaptureStdout();
    poll();
    Tick();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(G.KeyLatch[66], 0);
    EXPECT_NE(out.find("Button Caught 80"), std::string::npos) << out;
    EXPECT_EQ(G.KeyValue(10, 63), 80);  // newest binding
    EXPECT_EQ(G.KeyValue(10, 62), 90);
    EXPECT_EQ(G.Overlay, 3);
}

TEST_F(Redefine, CaptureWithoutAKeyEndsAfter360TicksAndAddsNothing) {
    G.FlushKeys();
    G.RedefRow = 1;  // up
    G.RedefCol = 0;
    PlayKey(10, true);
    Tick();
    PlayKey(10, false);
    int ticks = 0;
    while (G.KeyLatch[66] == 2 && ticks < 1000) {
        Tick();
        ticks++;
    }
    EXPECT_EQ(ticks, 360);
    EXPECT_EQ(G.CaptureTimeout, 0);
    for (int k = 0; k < 64; k++) EXPECT_LE(G.KeyValue(0, k), 0);
}

TEST_F(Redefine, TestPeriodFreezesTheCursorAndSaveReturnsToOptions) {
    G.RedefRow = -1;  // "Test"
    PlayKey(10, true);
    Tick();
    EXPECT_EQ(G.TestTimer, 358);
    PlayKey(10, false);
    Press(8);
    EXPECT_EQ(G.RedefRow, -1);  // no navigation while testing
    while (G.TestTimer > 0) Tick();
    Tick();  // idle: the latch of the press that started the test clears
    Press(0);
    EXPECT_EQ(G.RedefRow, -2);
    G.SaveStage = 0;
    Press(10);
    EXPECT_EQ(G.Overlay, 1);
    EXPECT_GT(G.SaveStage, 0);
}

TEST_F(Redefine, DeleteClearsTheSelectedControlAndDefaultsRestoreAll) {
    G.FlushKeys();
    G.KeyDefaults();
    int defaults[16][64];
    for (int c = 0; c < 16; c++)
        for (int k = 0; k < 64; k++) defaults[c][k] = G.KeyValue(c, k);
    G.RedefRow = 3;  // button 1
    G.RedefCol = 1;
    Press(96);       // Delete
    for (int k = 0; k < 64; k++) EXPECT_LE(G.KeyValue(10, k), 0) << "row " << k;
    EXPECT_EQ(G.KeyValue(11, 63), defaults[11][63]) << "other controls keep theirs";
    G.RedefRow = 2;  // button 2, cleared by a click on "Clear"
    G.RedefCol = 3;
    Mouse(400 - 180, 600 - 112 - 216, true);
    Tick();
    for (int k = 0; k < 64; k++) EXPECT_LE(G.KeyValue(11, k), 0) << "row " << k;
    ReleaseTick();
    G.SetKey(2, 80);
    G.RedefRow = -2;
    Press(5);  // right of Save: Defaults
    ASSERT_EQ(MyGame::RedefTarget(G.RedefRow, G.RedefCol), -3);
    Press(10);
    bool same = true;
    for (int c = 0; c < 16; c++)
        for (int k = 0; k < 64; k++) same = same && G.KeyValue(c, k) == defaults[c][k];
    EXPECT_TRUE(same) << "every binding back to its default";
    EXPECT_EQ(G.Overlay, 3);
}

TEST_F(Redefine, EscapeOrBackspaceSaveAndGoBackButAreCapturedWhileCapturing) {
    for (int key : {99, 97}) {
        SetUp();
        G.SaveStage = 0;
        PlayKey(key, true);
        Tick();
        EXPECT_EQ(G.Overlay, 1) << key;
        EXPECT_GT(G.SaveStage, 0) << key;
    }
    SetUp();
    G.RedefRow = 1;  // up
    PlayKey(10, true);
    Tick();
    PlayKey(10, false);
    Ticks(3);
    ASSERT_EQ(G.KeyLatch[66], 2);
    PlayKey(99, true);  // Escape is a key like any other here
    Tick();
    EXPECT_EQ(G.Overlay, 3);
}

TEST_F(Redefine, PointerSelectsAPartThenASecondPressCaptures) {
    float cx = 400, cy = 600 - 112;
    struct Case { float x, y; int target; } cases[] = {
        {cx + 150, cy + 40, 10}, {cx - 150, cy - 40, 0}, {cx + 26, cy + 52, 8},
        {cx - 153, cy - 100, 14}, {cx, cy - 160, -1}, {cx + 180, cy - 216, -3},
    };
    for (auto c : cases) {
        SetUp();
        Mouse(c.x, c.y, true);
        Tick();
        EXPECT_EQ(MyGame::RedefTarget(G.RedefRow, G.RedefCol), c.target) << c.x << "," << c.y;
        ReleaseTick();
    }
    Mouse(cx + 150, cy + 40, true);  // selects button 1
    Tick();
    EXPECT_EQ(G.KeyLatch[66], 0);
    ReleaseTick();
    Mouse(cx + 150, cy + 40, true);  // a press on the selected part captures
    Tick();
    EXPECT_EQ(G.KeyLatch[66], 2);
}

//------------------------------------------------------------------------
// Name entry
//------------------------------------------------------------------------
class NameEntry : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        G.Overlay = 4;
        G.OptionChoice = 0;
    }
    void Hold(int control, int ticks) {
        Pad(control, 1);
        Ticks(ticks);
        Pad(control, 0);
        Tick();
    }
};

TEST_F(NameEntry, CellsPackTwoPerSettingsEntry) {
    G.SetNameCell(0, 63);
    G.SetNameCell(1, 12);
    G.SetNameCell(11, 5);
    EXPECT_EQ(G.Settings[50], 63 | (12 << 8));
    EXPECT_EQ(G.Settings[55], 5 << 8);
    G.SetNameCell(0, 1);
    EXPECT_EQ(G.NameCell(1), 12);
    EXPECT_EQ(G.NameCell(0), 1);
}

TEST_F(NameEntry, ReelWrapsThroughTheAlphabet) {
    struct Case { int from, control, want; } cases[] = {{63, 2, 0}, {0, 0, 63}, {12, 2, 13}, {12, 0, 11}};
    for (auto c : cases) {
        SetUp();
        G.SetNameCell(0, c.from);
        Hold(c.control, 1);
        EXPECT_EQ(G.NameCell(0), c.want) << c.from;
    }
}

TEST_F(NameEntry, HeldReelStepsAt0_30_52_66_72ThenEvery2) {
    Tick();  // released: the repeat clock is armed
    std::vector<int> steps;
    Pad(2, 1);
    for (int t = 0; t < 80; t++) {
        int before = G.SfxCount;
        Tick();
        if (G.SfxCount != before) steps.push_back(t);
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 30, 52, 66, 72, 74, 76, 78}));
    EXPECT_EQ(G.NameCell(0), 8);
}

TEST_F(NameEntry, CursorWrapsAdvanceCopiesEraseStepsBack) {
    Hold(3, 1);
    EXPECT_EQ(G.OptionChoice, 11);  // left from the first cell
    Hold(1, 1);
    EXPECT_EQ(G.OptionChoice, 0);  // right from the last cell

    G.SetNameCell(0, 20);
    Hold(10, 1);  // button 1 advances and carries the letter
    EXPECT_EQ(G.OptionChoice, 1);
    EXPECT_EQ(G.NameCell(1), 20);
    Hold(11, 1);  // button 2 erases and steps back
    EXPECT_EQ(G.NameCell(1), 0);
    EXPECT_EQ(G.OptionChoice, 0);
    Hold(11, 1);  // on the first cell it erases and stays
    EXPECT_EQ(G.NameCell(0), 0);
    EXPECT_EQ(G.OptionChoice, 0);

    G.OptionChoice = 11;
    G.SetNameCell(11, 30);
    Hold(10, 1);  // on the last cell button 1 does nothing
    EXPECT_EQ(G.OptionChoice, 11);
    EXPECT_EQ(G.NameCell(11), 30);
    EXPECT_EQ(G.Overlay, 4);
}

TEST_F(NameEntry, FinishControlsReturnToOptions) {
    struct Case { const char* what; int control; int key; } cases[] = {
        {"button 3", 12, -1}, {"button 4", 13, -1}, {"Enter", 10, 98}, {"Escape", -1, 99},
    };
    for (auto c : cases) {
        SetUp();
        G.OptionChoice = 5;
        // Enter is a keyboard key (it also drives button 1 from the
        // keyboard); buttons 3 and 4 come from a controller.
        if (c.control >= 0 && c.key >= 0) Control(c.control, 1);
        if (c.control >= 0 && c.key < 0) Pad(c.control, 1);
        if (c.key >= 0) PlayKey(c.key, true);
        Tick();
        EXPECT_EQ(G.Overlay, 1) << c.what;
        EXPECT_EQ(G.OptionChoice, 0) << c.what;
        EXPECT_EQ(G.NameCell(6), 0) << c.what << ": Enter is also button 1, which must not advance";
    }
}

TEST_F(NameEntry, TypedCharactersFillCellsOnlyInTheAlphabet) {
    struct Case { int64_t cp; int code; } cases[] = {
        {' ', 0}, {'-', 1}, {'0', 2}, {'9', 11}, {'A', 12}, {'Z', 37}, {'a', 38}, {'z', 63},
        {'/', -1}, {'.', -1}, {'!', -1}, {0xE9, -1}, {0x4E2D, -1}, {0, -1}, {'\n', -1},
    };
    for (auto c : cases) EXPECT_EQ(G.NameCodeFor((unsigned)c.cp), c.code) << c.cp;
}

TEST_F(NameEntry, TypedTextReachesTheGameThroughThePollWithinItsTable) {
    ASys.SnapInjected = 1;
    struct Case { int count; int want; } cases[] = {{3, 3}, {40, ZOLTSys::kTextChars}, {-5, 0}};
    for (auto c : cases) {
        ASys.Snap = ZOLTSys::InputSnapshot();
        for (int i = 0; i < ZOLTSys::kTextChars; i++) ASys.Snap.TextChars[i] = 'a' + i;
        ASys.Snap.TextCount = c.count;
        G.PollInput(1);
        EXPECT_EQ(G.TypedCount(), c.want) << c.count;
        if (c.want > 0) {
            EXPECT_EQ(G.TypedChar(0), (unsigned)'a');
        }
        EXPECT_EQ(G.TypedChar(c.want), 0u) << "past the last";
        EXPECT_EQ(G.TypedChar(-1), 0u);
    }
    ASys.Snap = ZOLTSys::InputSnapshot();
    G.PollInput(1);
    EXPECT_EQ(G.TypedCount(), 0) << "characters last one poll";
}

TEST_F(NameEntry, TypingANameWhileItsKeysHoldBindingsDoesNothingElse) {
    // "Dave": D is bound to right, A to left, V to button 4 (finish), and
    // Shift (button 4 too) is held for the capital. None of them may act.
    struct Press { char32_t ch; std::vector<int> controls; } presses[] = {
        {U'D', {1, 13}}, {U'a', {3}}, {U'v', {13}}, {U'e', {}},
    };
    for (auto& p : presses) {
        for (int c : p.controls) Control(c, 1);
        char32_t text[2] = {p.ch, 0};
        Typed(text);
        Tick();
        Ticks(3);  // the key stays down a few ticks
        ReleaseTick();
    }
    EXPECT_EQ(G.Overlay, 4);
    EXPECT_EQ(G.ShowName(), "Dave        ");
    EXPECT_EQ(G.OptionChoice, 4);

    // Two characters in one poll, and typing stops on the last cell.
    Typed(U"Smith-1234");
    Tick();
    EXPECT_EQ(G.ShowName(), "DaveSmith-12") << "characters past the last cell are dropped";
    EXPECT_EQ(G.OptionChoice, 11);
}

TEST_F(NameEntry, BackspaceErasesBackwardsThenLeavesAnEmptyName) {
    Typed(U"Ab");
    Tick();
    ASSERT_EQ(G.OptionChoice, 2);
    for (const char* want : {"A           ", "Enter Your Name"}) {
        PlayKey(97, true);
        Tick();
        Tick();  // held: one erase per press
        EXPECT_EQ(G.ShowName(), want);
        ReleaseTick();
    }
    EXPECT_EQ(G.OptionChoice, 0);
    EXPECT_EQ(G.Overlay, 4);
    PlayKey(97, true);  // nothing left to erase: back to the options
    Tick();
    EXPECT_EQ(G.Overlay, 1);
}

TEST_F(NameEntry, BackspaceErasesTheSymbolBeforeTheCursorAndClosesTheGap) {
    struct Case { const char32_t* typed; int lefts; const char* want; int cursor; } cases[] = {
        {U"ADav", 2, "Aav         ", 1},          // mid-name: "D" goes, "av" moves up
        {U"ADav", 0, "ADa         ", 3},          // at the end
        {U"ADav", 3, "Dav         ", 0},          // after the first symbol
        {U"ADav", 4, "ADav        ", 0},          // at the start: nothing before the cursor
        {U"Dave-7Smith1", 0, "Dave-7Smith ", 11},  // full name: the last cell
        {U"Dave-7Smith1", 3, "Dave-7Sith1 ", 7},  // on "i": the "m" before it goes
    };
    for (const auto& c : cases) {
        SetUp();
        Typed(c.typed);
        Tick();
        ReleaseTick();
        for (int i = 0; i < c.lefts; i++) {
            Key(263, true);  // Left arrow
            Tick();
            ReleaseTick();
        }
        PlayKey(97, true);
        Tick();
        Tick();  // held: one erase per press
        ReleaseTick();
        std::string what = std::string(c.want) + " after " + std::to_string(c.lefts) + " lefts";
        EXPECT_EQ(G.ShowName(), c.want) << what;
        EXPECT_EQ(G.OptionChoice, c.cursor) << what;
        EXPECT_EQ(G.Overlay, 4) << what;
    }
}

TEST_F(NameEntry, ArrowKeysMoveAndSpinButLettersDoNot) {
    struct Case { int key; int control; int wantCursor, wantCode; } cases[] = {
        {262, 1, 1, 0},    // Right arrow
        {263, 3, 11, 0},   // Left arrow wraps
        {264, 2, 0, 1},    // Down arrow spins the reel
        {-1, 1, 0, 0},     // D alone (right from the keyboard): typed, not moved
    };
    for (auto c : cases) {
        SetUp();
        Tick();
        if (c.key > 0) Key(c.key, true);
        Control(c.control, 1);
        Tick();
        EXPECT_EQ(G.OptionChoice, c.wantCursor) << c.key;
        EXPECT_EQ(G.NameCell(0), c.wantCode) << c.key;
    }
}

TEST_F(NameEntry, PointerPicksCellAndSymbolAndDoneFinishes) {
    G.SetNameCell(0, 12);                  // "A"
    Mouse(400 - 220 + 40 * 3, 300, true);  // cell 3
    Tick();
    EXPECT_EQ(G.OptionChoice, 3);
    ReleaseTick();
    Mouse(400 - 220 + 40 * 3, 300 + 64, true);  // one below on its reel: "-"
    Tick();
    EXPECT_EQ(G.NameCell(3), 1);
    Tick();  // held: no second pick
    EXPECT_EQ(G.NameCell(3), 1);
    ReleaseTick();
    Mouse(400, 600 - 44, true);  // "Done"
    Tick();
    EXPECT_EQ(G.Overlay, 1);
    EXPECT_EQ(G.OptionChoice, 0);
}

//------------------------------------------------------------------------
// Keys across screens
//------------------------------------------------------------------------
class ScreenKeys : public FrontTest {
protected:
    // A press of play key n: down for one tick, then up for one.
    void Tap(int n) {
        PlayKey(n, true);
        Tick();
        PlayKey(n, false);
        Tick();
    }
    // Back keys up for long enough to count as a quiet spell.
    void Quiet() {
        ReleaseAll();
        Ticks((int)MyGame::kBackSettle + 1);
    }
};

TEST_F(ScreenKeys, ABurstOfBackspacesStopsAtTheEmptyName) {
    SettledScreens = false;
    G.Overlay = 4;
    G.OptionChoice = 0;
    Tick();
    Typed(U"ab");
    Tick();
    for (int tap = 0; tap < 8; tap++) Tap(97);
    EXPECT_EQ(G.ShowName(), "Enter Your Name");
    EXPECT_EQ(G.Overlay, 4) << "a burst of taps that emptied the name must not leave it";
    Quiet();
    Tap(97);
    ASSERT_EQ(G.Overlay, 1) << "a Backspace after a pause leaves the empty name";
    Tap(97);
    EXPECT_EQ(G.Overlay, 1) << "the next tap came too soon after the options screen showed";
    Quiet();
    Tap(97);
    EXPECT_EQ(G.Overlay, 0);
    Tap(99);
    EXPECT_EQ(G.GameBreak, 0) << "Escape right after the title showed must not quit";
}

TEST_F(ScreenKeys, ABackPressRightAfterAScreenShowsWaitsForAQuietSpell) {
    struct Case { const char* screen; int key; int mode, overlay, page, paused; } cases[] = {
        {"speed", 99, 0, 0, 1, 0}, {"speed", 97, 0, 0, 1, 0}, {"options", 99, 0, 1, 0, 0},
        {"options", 97, 0, 1, 0, 0}, {"credits", 99, 0, 2, 0, 0}, {"redefine", 97, 0, 3, 0, 0},
        {"name", 99, 0, 4, 0, 0}, {"pause", 99, 10, 0, 0, 1}, {"pause", 97, 10, 0, 0, 1},
        {"title", 99, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        SettledScreens = false;
        G.Mode = c.mode;
        G.Overlay = c.overlay;
        G.MenuPage = c.page;
        G.Paused = c.paused;
        G.RedefRow = -1;
        G.LoggedScreen = nullptr;  // the screen has just appeared
        std::string what = std::string(c.screen) + (c.key == 99 ? " Escape" : " Backspace");
        Tick();
        ASSERT_STREQ(G.ScreenName(), c.screen) << what;
        Tap(c.key);
        EXPECT_STREQ(G.ScreenName(), c.screen) << what << ": a press at once";
        EXPECT_EQ(G.GameBreak, 0) << what;
        Quiet();
        Tap(c.key);
        if (c.mode == 0 && c.overlay == 0 && c.page == 0)
            EXPECT_EQ(G.GameBreak, 1) << what << ": after a quiet spell";
        else
            EXPECT_STRNE(G.ScreenName(), c.screen) << what << ": after a quiet spell";
    }
}

// The round's end caption fades out over the menu it returns to; the
// menu's keys work while it does.
TEST_F(ScreenKeys, EscapeWorksWhileTheEndCaptionFadesOverTheSpeedMenu) {
    ASys.SnapInjected = 1;
    G.LoadTo = 0;
    G.Mode = 1;
    G.MenuPage = 1;
    G.EndState = 6;
    G.EndTimer = 121;
    int speed = G.SpeedChoice;
    ASys.Snap.Keys[263] = 1;  // Left, held from the round (walking into a gate)
    G.Update();
    ASSERT_EQ(G.Mode, 0);
    ASSERT_EQ(G.MenuPage, 1);
    for (int i = 0; i < 20; i++) G.Update();
    EXPECT_EQ(G.SpeedChoice, speed) << "a direction held from the round moved the speed list";
    ASys.Snap.Keys[263] = 0;
    for (int i = 0; i < 1000 && G.BackQuiet < MyGame::kBackSettle; i++) G.Update();
    ASSERT_GT(G.EndTimer, 0) << "the caption must still be fading for this check";
    ASys.Snap.Keys[256] = 1;  // Escape
    G.Update();
    ASys.Snap.Keys[256] = 0;
    EXPECT_EQ(G.MenuPage, 0) << "Escape during the fade (caption timer " << G.EndTimer << ")";
}

TEST_F(ScreenKeys, ArrowsAndEnterDriveEveryMenuWhateverTheBindings) {
    // Every binding gone, and the arrows and Enter given to other controls.
    G.FlushKeys();
    for (int code : {262, 263, 264, 265, 257}) G.SetKey(12, code);
    auto press = [&](int code) {
        Key(code, true);
        ASys.PollRedef();
        Tick();
        Key(code, false);
        ASys.PollRedef();
        Tick();
    };
    G.StartChoice = 0;
    press(262);
    EXPECT_EQ(G.StartChoice, 1) << "Right on the title";
    press(263);
    EXPECT_EQ(G.StartChoice, 0) << "Left on the title";
    press(257);
    EXPECT_EQ(G.MenuPage, 1) << "Enter on the title";
    int speed = G.SpeedChoice;
    press(264);
    EXPECT_EQ(G.SpeedChoice, speed % 3 + 1) << "Down on the speed menu";
    G.MenuPage = 0;
    G.Overlay = 1;
    G.OptionChoice = 0;
    Tick();  // the screen's latches open on its first tick with nothing held
    press(264);
    EXPECT_EQ(G.OptionChoice, 1) << "Down on the options";
    int sfx = G.Settings[0];
    press(263);
    EXPECT_EQ(G.Settings[0], sfx - 1) << "Left on the SFX slider";
    press(265);
    EXPECT_EQ(G.OptionChoice, 0) << "Up on the options";
    G.Overlay = 0;
    G.Mode = 10;
    G.Paused = 1;
    G.PauseChoice = 1;
    Tick();
    press(262);
    EXPECT_EQ(G.PauseChoice, 2) << "Right on the pause menu";
    G.FlushKeys();
    G.KeyDefaults();
}

//------------------------------------------------------------------------
// Credits
//------------------------------------------------------------------------
class Credits : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        G.CreditCount = 0;
        G.AddDefaultCredits();
        G.Overlay = 2;
    }
};

TEST_F(Credits, DefaultListHasItsHeadingsInPlace) {
    EXPECT_EQ(G.CreditCount, 72);
    struct Case { int line; const char* text; } cases[] = {
        {1, "Another game by"}, {2, ""}, {5, "-=-=-"}, {6, "Coded In"}, {11, "-=-=-"}, {12, "Graphics"},
        {24, "-=-=-"}, {25, "Font"}, {30, "-=-=-"}, {31, "Audio"}, {33, "Sound Effects"}, {39, "-=-=-"},
        {40, "Music"}, {45, "-=-=-"}, {46, "Special Thanks"}, {47, ""}, {64, ""}, {68, ""}, {72, "-=-=-"},
    };
    for (auto c : cases) EXPECT_EQ(G.CreditLines[c.line], c.text) << "line " << c.line;
}

TEST_F(Credits, RollRestartsAfterTheLastLine) {
    struct Case { bool fast; int ticks; } cases[] = {{false, 3840}, {true, 1280}};
    for (auto c : cases) {
        SetUp();
        G.KeyLatch[15] = 0;
        if (c.fast) Control(2, 1);
        Ticks(c.ticks);
        EXPECT_FLOAT_EQ(G.CreditScroll, -2880) << "fast " << c.fast;
        Tick();
        EXPECT_FLOAT_EQ(G.CreditScroll, 0) << "fast " << c.fast;
        EXPECT_EQ(G.Overlay, 2);
    }
}

TEST_F(Credits, HeldPressWaitsForReleaseThenAnyPressCloses) {
    // Enter and Escape drive button 1 and start as well (default bindings).
    struct Case { const char* what; int control; int key; bool mouse; } cases[] = {
        {"button 1", 10, -1, false}, {"button 2", 11, -1, false}, {"start", 8, -1, false},
        {"back/select", 9, -1, false}, {"Enter", 10, 98, false}, {"Escape", 8, 99, false},
        {"pointer", -1, -1, true},
    };
    for (auto c : cases) {
        SetUp();
        G.LockKeys();  // the press that opened the screen is still held
        auto press = [&] {
            if (c.control >= 0) Control(c.control, 1);
            if (c.key >= 0) PlayKey(c.key, true);
            if (c.mouse) Mouse(300, 300, true);
        };
        press();
        Ticks(3);
        EXPECT_EQ(G.Overlay, 2) << c.what;
        ReleaseTick();
        press();
        Tick();
        EXPECT_EQ(G.Overlay, 0) << c.what;
        EXPECT_EQ(G.LastSfx, 98) << c.what;
    }
}

TEST_F(Credits, EveryLineFitsTheViewInEveryShape) {
    // A font slot that draws: glyph records carry each glyph's place.
    const int font = 51, framesBefore = iFrames[font], fontBefore = ASys.FontImage;
    iFrames[font] = 96;
    G.SetFont(font);
    int lines = 0;
    for (const ShapeView& v : WindowShapes()) {
        G.ScreenW = v.sw;
        G.ScreenH = v.sh;
        // Each line in turn at the middle of the roll, where it is widest.
        for (int n = 1; n <= G.CreditCount; n++) {
            G.CreditScroll = -(n + 4) * 36.0f;
            ASys.DrawTo = 0;
            G.Credits();
            double left = 1e9, right = -1e9;
            for (int i = 0; i < ASys.DrawTo; i++) {
                const double* r = ASys.Draw + i * kDrawSlots;
                if (r[0] != 11 || r[28] != ASys.FontImage) continue;
                double y = r[2] + rh2;
                if (std::fabs(y - v.sh / 2) > 1) continue;  // this line's glyphs only
                left = std::min(left, r[1] + rw2);
                right = std::max(right, r[1] + rw2);
            }
            if (left > right) continue;  // a blank line
            lines++;
            EXPECT_GE(left, 8) << v.name << ": line " << n << " \"" << G.CreditLines[n] << "\"";
            EXPECT_LE(right, v.sw - 8) << v.name << ": line " << n << " \"" << G.CreditLines[n] << "\"";
        }
    }
    EXPECT_GT(lines, 8 * 50) << "credit lines found in the draw list";
    ASys.DrawTo = 0;
    iFrames[font] = framesBefore;
    ASys.FontImage = fontBefore;
}

// The failed-save note keeps every glyph inside the view, in every window
// shape and on phones held either way, however long the reason.
TEST(SaveNote, FitsTheViewInEveryShape) {
    MyGame& G = ThisGame;
    const int font = 51, framesBefore = iFrames[font], fontBefore = ASys.FontImage;
    iFrames[font] = 96;
    G.SetFont(font);
    std::vector<ShapeView> shapes = WindowShapes();
    shapes.push_back({"phone upright", 390, 844, 512, 512 * 844 / 390.0f - 32});
    shapes.push_back({"small phone upright", 360, 740, 512, 512 * 740 / 360.0f - 32});
    shapes.push_back({"phone on its side", 844, 390, 800, 800 * 390 / 844.0f});
    const char* notes[] = {"Settings and scores will not be kept: browser storage unavailable",
                           "Scores could not be saved: No space left on device"};
    for (const ShapeView& v : shapes) {
        for (const char* note : notes) {
            G.ScreenW = v.sw;
            G.ScreenH = v.sh;
            G.SaveNoteTimer = 300;
            std::snprintf(G.SaveNote, sizeof G.SaveNote, "%s", note);
            ASys.DrawTo = 0;
            G.DrawSaveNote();
            double left = 1e9, right = -1e9;
            int glyphs = 0;
            for (int i = 0; i < ASys.DrawTo; i++) {
                const double* r = ASys.Draw + i * kDrawSlots;
                if (r[0] != 11 || r[28] != ASys.FontImage) continue;
                glyphs++;
                left = std::min(left, r[1] + rw2);
                right = std::max(right, r[1] + rw2);
            }
            // A note broken in two loses the blank at the break.
            EXPECT_GE(glyphs, (int)std::strlen(note) - 1) << v.name << ": every character drawn";
            EXPECT_GE(left, 4) << v.name << ": " << note;
            EXPECT_LE(right, v.sw - 4) << v.name << ": " << note;
        }
    }
    ASys.DrawTo = 0;
    G.ScreenW = 800;
    G.ScreenH = 600;
    G.SaveNoteTimer = 0;
    iFrames[font] = framesBefore;
    ASys.FontImage = fontBefore;
}

TEST_F(Credits, LinesBeyond1023AreDropped) {
    for (int i = 0; i < 2000; i++) G.AddCredits("x");
    EXPECT_EQ(G.CreditCount, 1023);
}

//------------------------------------------------------------------------
// Pause menu
//------------------------------------------------------------------------
class Pause : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        G.Mode = 10;
        G.Paused = 1;
        G.PauseChoice = 1;
        G.PauseIdle = 0;
        G.PauseSlide = 0;
    }
};

TEST_F(Pause, LeftAndRightWrap) {
    struct Case { int from, control, want; } cases[] = {{0, 3, 2}, {2, 1, 0}, {1, 1, 2}, {1, 3, 0}};
    for (auto c : cases) {
        SetUp();
        G.PauseChoice = c.from;
        Control(c.control, 1);
        Tick();
        Tick();  // held: one step per press
        EXPECT_EQ(G.PauseChoice, c.want) << c.from;
        EXPECT_EQ(G.LastSfx, 99);
    }
}

TEST_F(Pause, ConfirmActsOnTheHighlightedIcon) {
    struct Case { int choice, control; int paused, overlay, endKind; } cases[] = {
        {1, 8, 0, 0, 0},   // start resumes
        {1, 10, 0, 0, 0},
        {0, 11, 0, 0, -1}, // quit ends the round with the quit caption
        {2, 9, 1, 1, 0},   // options open over the paused round
    };
    for (auto c : cases) {
        SetUp();
        G.PauseChoice = c.choice;
        Control(c.control, 1);
        Tick();
        EXPECT_EQ(G.Paused, c.paused) << c.choice;
        EXPECT_EQ(G.Overlay, c.overlay) << c.choice;
        if (c.endKind != 0) {
            EXPECT_NE(G.EndState, 0);
            EXPECT_EQ(G.EndKind, c.endKind);
        }
        EXPECT_EQ(G.PauseChoice, c.choice) << "highlight kept";
    }
}

TEST_F(Pause, EscapeAndBackspaceResumeWhateverIsHighlighted) {
    for (int key : {99, 97}) {
        SetUp();
        G.PauseChoice = 0;  // quit highlighted
        PlayKey(key, true);
        Control(8, 1);  // Escape also drives the start control
        Tick();
        EXPECT_EQ(G.Paused, 0) << key;
        EXPECT_EQ(G.EndState, 0) << key << ": the round goes on";
    }
}

// A controller's Back resumes; held on into the round it must not pause
// again (it is no start control), but a new press after a release does.
TEST_F(Pause, BackHeldOnAfterResumingDoesNotPauseAgain) {
    G.FlushGame();
    G.Mode = 10;
    G.Paused = 1;
    G.PauseChoice = 1;
    ReleaseTick();
    ASSERT_EQ(G.Paused, 1);
    PlayKey(99, true);   // the controller's Back reads as play key 99
    Control(9, 1);
    Tick();
    ASSERT_EQ(G.Paused, 0) << "Back resumes";
    Ticks(5);
    EXPECT_EQ(G.Paused, 0) << "the same press paused again";
    ReleaseTick();
    PlayKey(99, true);
    Control(9, 1);
    Tick();
    EXPECT_EQ(G.Paused, 1) << "a new press pauses";
}

TEST_F(Pause, IdleRowSlidesAwayAndInputBringsItBack) {
    Ticks(359);
    EXPECT_EQ(G.PauseSlide, 0);
    Ticks(10);
    EXPECT_EQ(G.PauseSlide, 40);
    Ticks(200);
    EXPECT_EQ(G.PauseSlide, 480);
    Control(1, 1);  // any move wakes it, from the next tick on
    Tick();
    EXPECT_EQ(G.PauseSlide, 480);
    Tick();
    EXPECT_EQ(G.PauseSlide, 480 - 64);
    Ticks(10);
    EXPECT_EQ(G.PauseSlide, 0);
}

}  // namespace
