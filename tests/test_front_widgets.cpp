// The shared menu widgets and the options screen built from them: the
// choice list's repeat and wrap, pointer select-then-confirm, toggles,
// sliders, scrolling and the ways out of the options screen.
#include "test_front_fixture.h"

#include <array>
#include <cmath>

#include <vector>

namespace {

class ChoiceList : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        G.MenuPage = 1;
        G.MenuListY = 472 - (G.SpeedChoice - 1) * 46;  // settled on the selection
    }
    void TickList(const char* labels = "Slow|Normal|Fast") {
        ASys.DrawTo = 0;
        G.AnyPointerDown = G.mdall();
        Settle();
        G.TrackBackKeys();
        G.Menu_Default(labels, "");
        ASys.DrawTo = 0;
    }
};

TEST_F(ChoiceList, HeldDirectionRepeatsAfter24_18_12_6ThenEvery3) {
    G.SpeedChoice = 1;
    TickList("a|b|c|d|e|f|g|h|i|j");  // released: the repeat clock is armed
    std::vector<int> moves;
    Control(2, 1);
    for (int t = 0; t < 70; t++) {
        int before = G.SfxCount;
        TickList("a|b|c|d|e|f|g|h|i|j");
        if (G.SfxCount != before) moves.push_back(t);
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 24, 42, 54, 60, 63, 66, 69}));
    EXPECT_EQ(G.LastSfx, 99);
    EXPECT_FLOAT_EQ(G.LastSfxPitch, 0.8f);

    // Releasing every direction starts the sequence again: the next press moves at once.
    ReleaseAll();
    TickList("a|b|c|d|e|f|g|h|i|j");
    int before = G.SfxCount;
    Control(0, 1);
    TickList("a|b|c|d|e|f|g|h|i|j");
    EXPECT_EQ(G.SfxCount, before + 1);
    EXPECT_FLOAT_EQ(G.LastSfxPitch, 1.2f);
}

TEST_F(ChoiceList, MovesWrapAtBothEnds) {
    struct Case { int from, control, want; } cases[] = {
        {1, 0, 3}, {3, 2, 1}, {1, 3, 3}, {3, 1, 1}, {2, 2, 3}, {2, 0, 1},
    };
    for (auto c : cases) {
        ReleaseAll();
        G.SpeedChoice = c.from;
        TickList();
        Control(c.control, 1);
        TickList();
        EXPECT_EQ(G.SpeedChoice, c.want) << "from " << c.from << " control " << c.control;
        EXPECT_EQ(G.Mode, 0);
    }
}

TEST_F(ChoiceList, PointerSelectsFirstThenConfirmsOnASecondPress) {
    G.SpeedChoice = 2;
    // Press on "Fast" (entry 3): it is only selected.
    Mouse(228, G.MenuListY + 2 * 46, true);
    TickList();
    EXPECT_EQ(G.SpeedChoice, 3);
    EXPECT_EQ(G.LastSfx, 98);
    EXPECT_EQ(G.Mode, 0);
    // Holding the press (and following the entry as it eases) does nothing more.
    for (int i = 0; i < 20; i++) {
        Mouse(228, G.MenuListY + 2 * 46, true);
        TickList();
    }
    EXPECT_EQ(G.Mode, 0);
    // Release, then a new press on the selected entry starts the round.
    Mouse(228, G.MenuListY + 2 * 46, false);
    TickList();
    Mouse(228, G.MenuListY + 2 * 46, true);
    TickList();
    EXPECT_EQ(G.Mode, 11);
    EXPECT_EQ(G.RoundSpeed, 3);
    EXPECT_EQ(G.PointerStart, 1);
}

TEST_F(ChoiceList, ControlsConfirmOrGoBack) {
    struct Case { const char* what; int control; bool escape; int mode, page, pointerStart; } cases[] = {
        {"button 1 confirms", 10, false, 11, 1, 0},
        {"controller start confirms", 8, false, 11, 1, 0},
        {"Escape (start and back key) goes back", 8, true, 0, 0, -1},
        {"button 2 goes back", 11, false, 0, 0, -1},
    };
    for (auto c : cases) {
        ReleaseAll();
        std::memset(G.KeyLatch, 0, sizeof G.KeyLatch);
        G.Mode = 0;
        G.MenuPage = 1;
        G.PointerStart = -1;
        Control(c.control, 1);
        PlayKey(99, c.escape);
        TickList();
        EXPECT_EQ(G.Mode, c.mode) << c.what;
        EXPECT_EQ(G.MenuPage, c.page) << c.what;
        EXPECT_EQ(G.PointerStart, c.pointerStart) << c.what;
        if (c.mode == 11) {
            EXPECT_EQ(G.RoundSpeed, G.SpeedChoice) << c.what;
        }
        EXPECT_EQ(G.LastSfx, 98) << c.what;
    }
}

TEST_F(ChoiceList, PortraitListHasWiderSpacingLowerDown) {
    G.ScreenW = 512;
    G.ScreenH = 900;
    G.SpeedChoice = 2;
    G.MenuListY = 0;
    for (int i = 0; i < 200; i++) TickList();
    // The target keeps the landscape spacing and is moved up by 64, which
    // puts the selected middle entry on the portrait base line.
    EXPECT_NEAR(G.MenuListY, 900 - 128 - 46 - 64, 0.01);
    EXPECT_NEAR(G.MenuListY + 58, 900 - 180, 0.01);
}

// Box records (kind 1) of the shape w x h at any size the last tick drew,
// as {left, top, right, bottom}.
static std::vector<std::array<double, 4>> BoxesDrawn(double w, double h) {
    std::vector<std::array<double, 4>> out;
    for (int i = 0; i < ASys.DrawTo; i++) {
        const double* r = ASys.Draw + i * kDrawSlots;
        double bw = r[3], bh = std::fabs(r[4]);  // heights carry a minus sign
        if (r[0] != 1 || bh <= 0 || std::fabs(bw / bh - w / h) > 0.001) continue;
        double x = r[1] + rw2, y = r[2] + rh2;
        out.push_back({x - bw / 2, y - bh / 2, x + bw / 2, y + bh / 2});
    }
    return out;
}

TEST_F(ChoiceList, SpeedBarsAndTheScorePanelNeverOverlap) {
    for (const ShapeView& v : WindowShapes()) {
        for (int speed = 1; speed <= 3; speed++) {
            SetUp();
            G.ScreenW = v.sw;
            G.ScreenH = v.sh;
            G.SpeedChoice = speed;
            G.BoardTimer = 100;  // the panel at rest, in view
            G.BoardSlide = -180;
            for (int i = 0; i < 60; i++) {
                ASys.DrawTo = 0;
                Settle();
                G.LoopTarget();
            }
            std::string at = v.name + " speed " + std::to_string(speed);
            auto panels = BoxesDrawn(180, 360);
            auto bars = BoxesDrawn(256, 32);
            ASSERT_EQ(panels.size(), 1u) << at;
            ASSERT_FALSE(bars.empty()) << at;
            const auto& p = panels[0];
            EXPECT_GE(p[0], 0) << at << ": panel inside the view";
            EXPECT_LE(p[2], v.sw) << at << ": panel inside the view";
            for (const auto& b : bars) {
                bool apart = b[2] <= p[0] || b[0] >= p[2] || b[3] <= p[1] || b[1] >= p[3];
                EXPECT_TRUE(apart) << at << ": bar " << b[0] << ".." << b[2] << " x " << b[1] << ".." << b[3]
                                   << " under the panel " << p[0] << ".." << p[2] << " x " << p[1] << ".." << p[3];
                EXPECT_GE(b[0], 0) << at;
            }
        }
    }
}

// A small option list: toggle (Settings[23]) at y 164, slider (Settings[20],
// 0..10) at y 250, action entry at y 336; x is 400. All lie well inside the
// screen, so the list never scrolls.
class OptionEntries : public FrontTest {
protected:
    int toggled = 0, acted = 0;
    void TickEntries() {
        ASys.DrawTo = 0;
        G.AnyPointerDown = G.mdall();
        G.OptionY = 164;
        G.OptionCount = 0;
        toggled = G.AddToggleOption(23, 11, "Motion", "Normal", "Less Motion");
        EXPECT_EQ(G.AddLinearOption(20, 3, "Overscan", 10), -1);
        acted = G.AddToggleOption(-1, 0, "Act", "Do", "Do");
        ASys.DrawTo = 0;
    }
    // Slider position k's x while the slider is selected (lifted 8 left).
    static float SliderX(int k) { return 400 - 8 - 160 + 320.0f / 11 * (k + 1); }
};

TEST_F(OptionEntries, ToggleFlipsOncePerPressAndActionChangesNothing) {
    G.OptionChoice = 0;
    Control(10, 1);
    TickEntries();
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(G.Settings[23], 1);
    EXPECT_EQ(G.LastSfx, 98);
    TickEntries();  // still held
    EXPECT_EQ(toggled, -1);
    EXPECT_EQ(G.Settings[23], 1);
    ReleaseAll();
    TickEntries();
    Control(11, 1);  // button 2 activates as well
    TickEntries();
    EXPECT_EQ(G.Settings[23], 0);
    EXPECT_EQ(G.OptionCount, 3);

    ReleaseAll();
    TickEntries();
    G.OptionChoice = 2;
    std::vector<int> before(G.Settings, G.Settings + 200);
    PlayKey(98, true);
    TickEntries();
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(std::vector<int>(G.Settings, G.Settings + 200), before);
}

TEST_F(OptionEntries, SliderConfirmLeftAndRight) {
    struct Case { int value; int control; int want; } cases[] = {
        {0, 10, 10},  // confirm at 0 gives max
        {3, 10, 0},   // confirm elsewhere gives 0
        {0, 3, 0},    // left at 0 does nothing
        {10, 1, 10},  // right at max does nothing
        {4, 3, 3},
        {4, 1, 5},
        {14, 3, 13},  // out of range from a file: left still lowers it
        {14, 1, 14},
    };
    G.OptionChoice = 1;
    for (auto c : cases) {
        ReleaseAll();
        TickEntries();
        G.KeyLatch[5] = 0;  // the options screen clears it on release
        G.Settings[20] = c.value;
        Control(c.control, 1);
        TickEntries();
        EXPECT_EQ(G.Settings[20], c.want) << c.value << " control " << c.control;
        TickEntries();  // held: one press moves one step
        EXPECT_EQ(G.Settings[20], c.want) << c.value << " control " << c.control << " held";
    }
}

TEST_F(OptionEntries, PointerSelectsThenActsAndDragSweepsSlider) {
    G.OptionChoice = 0;
    // A press on the unselected slider only selects it.
    Mouse(SliderX(2) + 8, 250, true);
    TickEntries();
    EXPECT_EQ(G.OptionChoice, 1);
    EXPECT_EQ(G.LastSfx, 99);
    EXPECT_FLOAT_EQ(G.LastSfxPitch, 1.5f);
    EXPECT_EQ(G.Settings[20], 0);
    // Holding the same press does not act on it.
    TickEntries();
    EXPECT_EQ(G.Settings[20], 0);
    // A new press on the selected slider sets the value under it; dragging sweeps it.
    Mouse(SliderX(2), 242, false);
    TickEntries();
    for (int k : {2, 3, 5, 9, 6}) {
        Mouse(SliderX(k), 242, true);
        TickEntries();
        EXPECT_EQ(G.Settings[20], k);
    }
    // A pointer press on the selected action entry activates it; the
    // toggle above it is not touched.
    Mouse(400, 336, false);
    TickEntries();
    Mouse(400, 336, true);
    TickEntries();
    EXPECT_EQ(G.OptionChoice, 2);
    EXPECT_EQ(acted, -1);
    Mouse(392, 328, false);
    TickEntries();
    Mouse(392, 328, true);
    TickEntries();
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(G.Settings[23], 0);
}

class OptionsScreen : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        G.Overlay = 1;
        G.SaveStage = 0;
    }
};

TEST_F(OptionsScreen, ListLayoutAndNoWrap) {
    Tick();
    EXPECT_EQ(G.OptionCount, 11);
    EXPECT_EQ(G.OptionY, 1204 + 86);
    Control(0, 1);
    int before = G.SfxCount;
    Tick();
    EXPECT_EQ(G.OptionChoice, 0);  // up on the first entry stays
    EXPECT_EQ(G.SfxCount, before + 1);
    G.OptionChoice = 10;
    ReleaseTick();
    Control(2, 1);
    Tick();
    EXPECT_EQ(G.OptionChoice, 10);  // down on the last entry stays
}

TEST_F(OptionsScreen, ScrollsSixteenPerTickToKeepSelectionInView) {
    G.OptionChoice = 9;  // "Debug Stats" at y 1118, far below the screen
    int ticks = 0;
    while (1118 + G.OptionScroll > 600 - 80 && ticks < 100) {
        int before = G.OptionScroll;
        Tick();
        EXPECT_EQ(G.OptionScroll, before - 16);
        ticks++;
    }
    int settled = G.OptionScroll;
    Ticks(5);
    EXPECT_EQ(G.OptionScroll, settled);
    EXPECT_EQ(ticks, (1118 - 520 + 15) / 16);

    // Back to the top entry: it scrolls down again until y > 79.
    G.OptionChoice = 0;
    Ticks(100);
    EXPECT_GT(64 + G.OptionScroll, 79);
    EXPECT_LE(64 + G.OptionScroll, 79 + 16);
}

TEST_F(OptionsScreen, OutOfViewSelectionStillTakesControls) {
    G.OptionChoice = 9;
    G.Settings[22] = 0;
    G.DebugMode = 0;
    Control(10, 1);
    Tick();
    EXPECT_EQ(G.Settings[22], 1);
    EXPECT_EQ(G.DebugMode, 1);
}

TEST_F(OptionsScreen, ThreeWaysOutSaveWithTheirOwnSounds) {
    struct Case { const char* how; int sfx; } cases[] = {
        {"Back entry", 98}, {"back/select control", 98}, {"Escape", -1},
    };
    for (auto c : cases) {
        SetUp();
        std::string how = c.how;
        if (how == "Back entry") Control(10, 1);
        if (how == "back/select control") Control(9, 1);
        if (how == "Escape") PlayKey(99, true);
        Tick();
        EXPECT_EQ(G.Overlay, 0) << c.how;
        EXPECT_EQ(G.LastSfx, c.sfx) << c.how;
        EXPECT_GT(G.SaveStage, 0) << c.how << ": settings saved";
        EXPECT_EQ(G.KeyLatch[10], 1) << c.how << ": LockKeys";
    }
}

TEST_F(OptionsScreen, EscapeHeldOverFromNameEntryStaysHere) {
    G.Overlay = 4;  // Escape leaves name entry for the options screen
    PlayKey(99, true);
    Ticks(3);
    EXPECT_EQ(G.Overlay, 1);
    ReleaseTick();
    PlayKey(99, true);
    Tick();
    EXPECT_EQ(G.Overlay, 0);
}

// The last entry cycles the render size: automatic, window pixels, the
// game's own size, and round again; a value from a damaged file shows as
// automatic and moves on from there.
TEST_F(OptionsScreen, RenderSizeEntryCyclesThroughItsChoices) {
    G.OptionChoice = 10;
    for (int want : {1, 2, 0, 1}) {
        ReleaseTick();
        Control(10, 1);
        Tick();
        EXPECT_EQ(G.Settings[40], want);
        Tick();   // held: once per press
        EXPECT_EQ(G.Settings[40], want);
    }
    G.Settings[40] = 7;
    ReleaseTick();
    Control(10, 1);
    Tick();
    EXPECT_EQ(G.Settings[40], 1);
}

// In a page the host owns full screen and the drawing size: their two
// entries are left out, and activating every remaining entry never asks
// for either (the last entry is the debug stats toggle, not render size).
TEST_F(OptionsScreen, APageLeavesOutTheWindowEntries) {
    ASys.WindowChoicesOn = 0;
    Tick();
    EXPECT_EQ(G.OptionCount, 9);
    G.OptionChoice = 8;
    int debug = G.Settings[22];
    ReleaseTick();
    Control(10, 1);
    Tick();
    EXPECT_EQ(G.Settings[40], 0) << "render size changed in a page";
    EXPECT_NE(G.Settings[22], debug) << "the last entry is the debug stats toggle";
    ASys.WindowChoicesOn = 1;
}

TEST_F(OptionsScreen, EntriesOpenTheirScreens) {
    struct Case { int choice; int overlay; } cases[] = {{3, 4}, {7, 3}};
    for (auto c : cases) {
        SetUp();
        G.OptionChoice = c.choice;
        G.RedefRow = 3;
        Control(10, 1);
        Tick();
        EXPECT_EQ(G.Overlay, c.overlay) << c.choice;
        if (c.overlay == 3) {
            EXPECT_EQ(G.RedefRow, -1);
        }
        if (c.overlay == 4) {
            EXPECT_EQ(G.OptionChoice, 0) << "no name: the first cell";
        }
    }
    // With a name the cursor starts after it; a full name on the last cell.
    for (auto c : {std::pair<int, int>{3, 4}, {11, 11}}) {
        SetUp();
        for (int i = 0; i <= c.first; i++) G.SetNameCell(i, 12 + i);
        G.OptionChoice = 3;
        Control(10, 1);
        Tick();
        EXPECT_EQ(G.Overlay, 4);
        EXPECT_EQ(G.OptionChoice, c.second) << "last filled cell " << c.first;
    }
}

TEST_F(OptionsScreen, PressOffTheEntriesDragsTheList) {
    G.OptionChoice = 3;  // "Online Name" at y 434: stays in view
    Mouse(20, 300, true);  // left of every entry
    Tick();
    EXPECT_EQ(G.KeyLatch[2], -1);
    Mouse(20, 260, true);
    Tick();
    EXPECT_EQ(G.OptionScroll, -40);
    Mouse(20, 250, true);
    Tick();
    EXPECT_EQ(G.OptionScroll, -50);
    // Dragging over an entry neither selects nor activates it.
    Mouse(400, 206 - 50, true);
    Tick();
    EXPECT_EQ(G.OptionChoice, 3);
    EXPECT_EQ(G.Settings[0], 7);
    EXPECT_EQ(G.Overlay, 1);
    ReleaseTick();
    EXPECT_EQ(G.KeyLatch[2], 0);
}

TEST_F(OptionsScreen, DragMovesTheListFreelyAndSelectionFollowsTheView) {
    G.OptionChoice = 0;  // "Back" at y 64
    Ticks(3);
    int start = G.OptionScroll;
    Mouse(20, 500, true);
    Tick();
    int y = 500;
    // Drag up by 300: the selection would snap the list back before.
    for (int step = 0; step < 10; step++) {
        y -= 30;
        Mouse(20, (float)y, true);
        Tick();
    }
    EXPECT_EQ(G.OptionScroll, start - 300);
    int sel = G.OptionEntryY[G.OptionChoice] + G.OptionScroll;
    EXPECT_GE(sel, 80) << "selection moved to an entry in view";
    EXPECT_LE(sel, 600 - 80);
    EXPECT_NE(G.OptionChoice, 0);
    ReleaseTick();
    int scroll = G.OptionScroll;
    Ticks(5);
    EXPECT_EQ(G.OptionScroll, scroll) << "no snap back after the release";
    // Dragged far down, the list stops with its first entry mid-screen.
    Mouse(20, 5, true);
    Tick();
    Mouse(20, 595, true);
    Tick();
    EXPECT_EQ(G.OptionScroll, 300 - 64);
}

TEST_F(ChoiceList, NewSpeedIsSavedAtOnce) {
    G.SaveStage = 0;
    Control(2, 1);
    TickList();
    EXPECT_EQ(G.SpeedChoice, 3);
    EXPECT_GT(G.SaveStage, 0);
}

TEST_F(OptionsScreen, PressOnTheSelectedSliderSweepsItAndDoesNotDrag) {
    G.OptionChoice = 2;  // "Music Volume" at y 292, lifted to (392, 284) while selected
    ReleaseTick();
    auto x = [](int k) { return 392 - 160 + 320.0f / 11 * (k + 1); };
    // The press starts on the icon, off the row of values, and moves onto it.
    Mouse(392 - 182, 284, true);
    Tick();
    EXPECT_EQ(G.Settings[1], 7);
    EXPECT_EQ(G.OptionScroll, 0);
    for (int k : {2, 3, 5, 9, 6}) {
        Mouse(x(k), 284, true);
        Tick();
        EXPECT_EQ(G.Settings[1], k);
        EXPECT_EQ(G.OptionScroll, 0) << "sweeping must not drag the list";
    }
    // Sliding off the bar keeps the press on the slider: no drag, no other entry.
    Mouse(x(6), 200, true);
    Tick();
    EXPECT_EQ(G.OptionScroll, 0);
    EXPECT_EQ(G.OptionChoice, 2);
    ReleaseTick();
    EXPECT_EQ(G.KeyLatch[2], 0);
}

}  // namespace
