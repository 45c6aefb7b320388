// The menu screens: the start menu, the return from a round, control
// redefinition, name entry, credits and the pause menu.
#include "test_front_fixture.h"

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

TEST_F(StartMenu, EachIconCentreHitsOnlyThatIconAtEveryShape) {
    // View widths of a landscape window and of the narrow portrait ones,
    // where Credits sits inside Quit's circle.
    for (float w : {800.0f, 640.0f, 512.0f}) {
        for (int choice : {-2, -1, 0, 1}) {
            MyGame::StartSpot spots[4];
            MyGame::StartLayout(w, choice, spots);
            for (const auto& s : spots)
                EXPECT_EQ(MyGame::StartHit(spots, 500, s.X, 500), s.Button)
                    << "width " << w << " highlight " << choice << " button " << s.Button;
        }
    }
    MyGame::StartSpot spots[4];
    MyGame::StartLayout(512, 0, spots);  // credits 52, quit 128 (radius 88)
    struct Case { float x, y; int want; } cases[] = {
        {80, 500, -2},    // inside both circles, nearer credits
        {100, 500, -1},   // inside both, nearer quit
        {128, 420, -1},   // only quit's circle
        {52, 453, -2},    // credits' rim
        {52, 451, 9},     // just outside every circle
    };
    for (auto c : cases) EXPECT_EQ(MyGame::StartHit(spots, 500, c.x, c.y), c.want) << c.x << "," << c.y;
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

TEST_F(StartMenu, QuitHitRadiusShrinksWhenHighlighted) {
    // Quit sits at (240, 504): radius 72 + 16 plain, 48 + 16 highlighted.
    // A press highlights a plain button and activates a highlighted one.
    struct Case { int choice; float dx; int wantChoice, wantQuit; } cases[] = {
        {0, 88, -1, 0}, {0, 89, 0, 0}, {-1, 64, -1, 1}, {-1, 65, -1, 0},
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
