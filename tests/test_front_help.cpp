// Teaching and rewarding the player: the controls hint of the first
// rounds, the How to Play screen, a press held over to a new screen, and
// the new-best caption.
#include "test_front_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Glyph centres of the text in the draw list, in view units.
struct Glyph {
    double x, y;
};
std::vector<Glyph> GlyphsDrawn() {
    std::vector<Glyph> out;
    for (int i = 0; i < ASys.DrawTo; i++) {
        const double* r = ASys.Draw + i * kDrawSlots;
        if (r[0] == 11 && r[28] == ASys.FontImage) out.push_back({r[1] + rw2, r[2] + rh2});
    }
    return out;
}

// A font slot that draws, for the duration of a test.
class FontOn {
public:
    FontOn(MyGame& g) : frames_(iFrames[51]), font_(ASys.FontImage) {
        iFrames[51] = 96;
        g.SetFont(51);
    }
    ~FontOn() {
        iFrames[51] = frames_;
        ASys.FontImage = font_;
    }

private:
    int frames_, font_;
};

//------------------------------------------------------------------------
// Controls hint
//------------------------------------------------------------------------
class Hint : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        G.FlushKeys();
        G.KeyDefaults();
        ASys.PointerIsFinger = 0;
    }
    void TearDown() override {
        ASys.PointerIsFinger = 0;
        FrontTest::TearDown();
    }
};

TEST_F(Hint, NamesTheBoundControlsOfTheDeviceInUse) {
    EXPECT_EQ(G.ControlsHint(MyGame::kKeyboard, 0), "Walk: Left / A  and  Right / D");
    EXPECT_EQ(G.ControlsHint(MyGame::kKeyboard, 1), "Hop: Space / Z");
    EXPECT_EQ(G.ControlsHint(MyGame::kController, 1), "Hop: Button 1");
    G.FlushKeys();
    G.SetKey(10, 88);
    G.SetKey(10, 500 + 3);
    EXPECT_EQ(G.ControlsHint(MyGame::kKeyboard, 1), "Hop: X") << "a rebound hop";
    EXPECT_EQ(G.ControlsHint(MyGame::kController, 1), "Hop: Button 4");
    EXPECT_EQ(G.ControlsHint(MyGame::kKeyboard, 0), "Walk: (not set)  and  (not set)");

    struct Step { const char* what; int pad, key, pointer, finger, kind; } steps[] = {
        {"a controller button", 10, -1, 0, 0, MyGame::kController},
        {"a key", -1, 1, 0, 0, MyGame::kKeyboard},
        {"a mouse click keeps the keyboard", -1, -1, 1, 0, MyGame::kKeyboard},
        {"a finger", -1, -1, 1, 1, MyGame::kTouch},
        {"nothing keeps touch", -1, -1, 0, 0, MyGame::kTouch},
        {"a stick", 3, -1, 0, 0, MyGame::kController},
    };
    for (const auto& s : steps) {
        ReleaseAll();
        if (s.pad >= 0) Pad(s.pad, 1);
        if (s.key >= 0) Control(s.key, 1);
        Mouse(400, 300, s.pointer != 0);
        ASys.PointerIsFinger = s.finger;
        G.NoteInputKind();
        EXPECT_EQ(G.InputKind, s.kind) << s.what;
    }
}

TEST_F(Hint, FadesOnceTheRoundHasSeenAWalkAndAHopAndStaysLearned) {
    G.Mode = 10;
    G.Paused = 0;
    G.Player.State = 0;
    G.Settings[MyGame::kHintDone] = 0;
    G.StartControlsHint();
    auto tick = [&] {
        ASys.DrawTo = 0;
        G.DoControlsHint();
    };
    Control(10, 1);
    tick();
    ReleaseAll();
    for (int i = 0; i < 100; i++) tick();
    EXPECT_EQ(G.HintAlpha, 1) << "a hop alone";
    EXPECT_GT(ASys.DrawTo, 0) << "the hint is drawn";
    Control(3, 1);
    tick();
    ReleaseAll();
    EXPECT_EQ(G.Settings[MyGame::kHintDone], 1);
    for (int i = 0; i < 30; i++) tick();
    EXPECT_GT(G.HintAlpha, 0.3f) << "fading, not gone at once";
    for (int i = 0; i < 40; i++) tick();
    EXPECT_EQ(G.HintAlpha, 0);
    EXPECT_EQ(ASys.DrawTo, 0) << "nothing drawn once faded";
    G.StartControlsHint();
    EXPECT_EQ(G.HintAlpha, 0) << "a later round";
    G.Mode = 0;
}

//------------------------------------------------------------------------
// How to Play
//------------------------------------------------------------------------
class HowToPlay : public FrontTest {};

TEST_F(HowToPlay, OpensFromTheLastOptionAndBackReturnsToOptions) {
    G.Overlay = 1;
    Tick();
    G.OptionChoice = G.OptionCount - 1;
    Control(10, 1);
    Tick();
    EXPECT_EQ(G.Overlay, 5);
    EXPECT_STREQ(G.ScreenName(), "howto");
    Tick();
    EXPECT_EQ(G.Overlay, 5) << "the opening press held";
    ReleaseTick();
    PlayKey(99, true);
    Tick();
    EXPECT_EQ(G.Overlay, 1);
    EXPECT_EQ(G.OptionChoice, G.OptionCount - 1) << "back on the entry that opened it";
    ReleaseTick();
    G.Overlay = 5;
    Mouse(400, 300, true);
    Tick();
    EXPECT_EQ(G.Overlay, 1) << "a tap goes back";
    G.Overlay = 0;
}

TEST_F(HowToPlay, EveryLineFitsTheViewInEveryShape) {
    FontOn font(G);
    G.FlushKeys();
    G.KeyDefaults();
    for (const ShapeView& v : WindowShapes()) {
        G.ScreenW = v.sw;
        G.ScreenH = v.sh;
        G.Overlay = 5;
        ASys.DrawTo = 0;
        G.HowToPlay();
        std::vector<Glyph> glyphs = GlyphsDrawn();
        ASSERT_GT(glyphs.size(), 300u) << v.name;
        std::vector<double> rows;
        for (const Glyph& g : glyphs) {
            EXPECT_GE(g.x, 8) << v.name;
            EXPECT_LE(g.x, v.sw - 8) << v.name;
            EXPECT_GE(g.y, 8) << v.name;
            EXPECT_LE(g.y, v.sh - 8) << v.name;
            if (std::none_of(rows.begin(), rows.end(), [&](double y) { return std::fabs(y - g.y) < 1; }))
                rows.push_back(g.y);
        }
        // Heading, its hint and fifteen lines, none on top of another.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows.size(), 17u) << v.name;
        for (size_t i = 1; i < rows.size(); i++) EXPECT_GE(rows[i] - rows[i - 1], 8) << v.name << " row " << i;
    }
    ASys.DrawTo = 0;
    G.Overlay = 0;
}

//------------------------------------------------------------------------
// A press held over to the next screen
//------------------------------------------------------------------------
class HeldOver : public FrontTest {
protected:
    void TearDown() override {
        ASys.SnapInjected = 0;
        std::memset(ASys.PointerHeldOver, 0, sizeof ASys.PointerHeldOver);
        FrontTest::TearDown();
    }
    // One update as the loop runs it: the pointer state of the last poll,
    // then the poll, then the screens.
    void Update() {
        Settle();
        G.AnyPointerDown = G.mdall();
        G.PollInput(1);
        ASys.DrawTo = 0;
        G.LoopTarget();
        ASys.DrawTo = 0;
    }
};

// A click on the Start disc where a resting speed row lies under it, in
// every window shape and with the row selected or not: the speed menu
// opens and takes nothing from that press, while it is held or after.
TEST_F(HeldOver, AClickOnStartOnlyOpensTheSpeedMenu) {
    int checked = 0;
    for (const ShapeView& v : WindowShapes()) {
        for (int speed = 1; speed <= 3; speed++) {
            SetUp();
            G.ScreenW = v.sw;
            G.ScreenH = v.sh;
            G.SpeedChoice = speed;
            G.LoadTo = 0;
            ASys.SnapInjected = 1;
            ASys.Snap = ZOLTSys::InputSnapshot();
            ASys.Snap.Focused = 1;
            ASys.CanvasWidth = (int)v.sw;
            ASys.CanvasHeight = (int)v.sh;
            ASys.ViewWidth = v.sw;
            ASys.offx = v.sw / 2;
            ASys.offy = v.sh / 2;
            // The rows at rest: a visit to the speed menu first.
            G.MenuPage = 1;
            for (int i = 0; i < 60; i++) Update();
            G.MenuPage = 0;
            Update();
            // Every row's bar spot that is also on the disc.
            MyGame::StartSpot spots[4];
            MyGame::StartLayout(v.sw, 0, spots);
            float discY = v.sh - 96;
            for (int row = 0; row < 3; row++) {
                float rowY = G.MenuListY + row * (v.sh > v.sw ? 58 : 46);
                float barX = v.sh > v.sw ? 164 : 228;
                for (float x = barX - 120; x <= barX + 120; x += 24) {
                    for (float y = rowY - 12; y <= rowY + 12; y += 12) {
                        float dx = x - spots[0].X, dy = y - discY;
                        if (dx * dx + dy * dy > 60 * 60) continue;
                        std::string at = v.name + " speed " + std::to_string(speed) + " at " +
                                         std::to_string((int)x) + "," + std::to_string((int)y);
                        checked++;
                        G.MenuPage = 0;
                        G.StartChoice = 0;
                        G.Mode = 0;
                        ASys.Snap.CursorX = x;
                        ASys.Snap.CursorY = y;
                        // The title shows with the button up before the click,
                        // as it does for a player coming back to it.
                        ASys.Snap.MouseLeft = 0;
                        Update();
                        ASys.Snap.MouseLeft = 1;
                        for (int i = 0; i < 4; i++) Update();
                        ASys.Snap.MouseLeft = 0;
                        for (int i = 0; i < 4; i++) Update();
                        EXPECT_EQ(G.MenuPage, 1) << at;
                        EXPECT_EQ(G.Mode, 0) << at << ": a round started";
                        EXPECT_EQ(G.SpeedChoice, speed) << at << ": the speed changed";
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 20) << "spots both on the disc and on a row";
    ASys.CanvasWidth = ASys.CanvasHeight = 0;
}

//------------------------------------------------------------------------
// New best
//------------------------------------------------------------------------
class NewBest : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        G.NewBestTimer = 0;
        G.OnlineMineBefore = -1;
        std::memset(G.ScoreTable, 0, sizeof G.ScoreTable);
        G.ServerHost[0] = 0;  // nothing is sent
    }
    void TearDown() override {
        G.NewBestTimer = 0;
        G.Mode = 0;
        G.EndState = 0;
        G.Score = 0;
        G.OnlineAvailable = 0;
        for (int i = 0; i < 12; i++) G.SetNameCell(i, 0);
        FrontTest::TearDown();
    }
    // A round at the selected speed ends with the score.
    void EndRound(int score) {
        G.Mode = 10;
        G.EndState = 0;
        G.Score = (float)score;
        G.EndGame(1);
    }
    static std::string Block(std::vector<std::pair<std::string, int>> rows) {
        std::string s = "OnlineScores{x{";
        for (int k = 0; k < 5; k++) {
            bool have = k < (int)rows.size();
            s += (have ? rows[k].first : "") + "{" + std::to_string(have ? rows[k].second : 0) + "{{{";
        }
        return s;
    }
};

TEST_F(NewBest, OnlyAScoreAboveTheBestOfItsSpeedGetsTheCaptionAndFanfare) {
    struct Case { int speed, best, otherSpeedBest, score; bool caption; } cases[] = {
        {2, 0, 0, 15, true},   {2, 5, 0, 25, true},    {2, 25, 0, 25, false},
        {2, 0, 0, 0, false},   {1, 30, 0, 20, false},  {3, 10, 900, 11, true},
    };
    for (const auto& c : cases) {
        SetUp();
        G.SpeedChoice = c.speed;
        G.ScoreTable[c.speed * 20] = c.best;
        G.ScoreTable[(c.speed % 3 + 1) * 20] = c.otherSpeedBest;
        EndRound(c.score);
        std::string what = "best " + std::to_string(c.best) + ", score " + std::to_string(c.score);
        EXPECT_EQ(G.NewBestTimer > 0, c.caption) << what;
        if (c.caption) {
            EXPECT_EQ(G.LastSfx, 7) << what;
            EXPECT_EQ(G.NewBestScore, c.score) << what;
        }
        G.EndGame(1);  // a second request while the caption runs
        EXPECT_EQ(G.SfxCount, c.caption ? 1 : 0) << what;
    }
}

// The caption lies in the lower half, clear of the score line at the top,
// in every shape, and lasts five seconds.
TEST_F(NewBest, CaptionKeepsClearOfTheScoreLineAndEnds) {
    FontOn font(G);
    G.ScoreTable[40] = 5;
    EndRound(25);
    for (const ShapeView& v : WindowShapes()) {
        G.ScreenW = v.sw;
        G.ScreenH = v.sh;
        G.NewBestTimer = 100;
        ASys.DrawTo = 0;
        G.DrawNewBest();
        std::vector<Glyph> glyphs = GlyphsDrawn();
        ASSERT_GT(glyphs.size(), 10u) << v.name;
        for (const Glyph& g : glyphs) {
            EXPECT_GT(g.y, v.sh / 2) << v.name;
            EXPECT_LT(g.y, v.sh) << v.name;
        }
    }
    G.NewBestTimer = 1;
    for (int i = 0; i < 301 && G.NewBestTimer > 0; i++) G.DrawNewBest();
    EXPECT_EQ(G.NewBestTimer, 0);
    ASys.DrawTo = 0;
}

// Back at the menu the new best is sent; the reply that puts the player's
// name higher in that speed's online table brings "New online best!".
TEST_F(NewBest, OnlineCaptionWhenTheReplyMovesThePlayersEntry) {
    const char* name = "ALICE";
    for (int i = 0; name[i]; i++) G.SetNameCell(i, G.NameCodeFor((unsigned char)name[i]));
    struct Case { const char* what; int before, after; bool caption; } cases[] = {
        {"moved up", 50, 120, true},
        {"first time in the table", -1, 120, true},
        {"table unchanged", 50, 50, false},
        {"not in the reply", 50, -1, false},
    };
    for (const auto& c : cases) {
        G.NewBestTimer = 0;
        G.SpeedChoice = 2;
        G.ScoreTable[40] = 100;
        std::vector<std::pair<std::string, int>> was = {{"BOB", 900}};
        if (c.before >= 0) was.push_back({"ALICE", c.before});
        G.ParseOnlineScores(Block({}) + Block(was));
        G.Score = 120;
        G.Mode = 1;
        Tick();  // back to the menu: tables, save, the exchange
        EXPECT_EQ(G.OnlineMineBefore, c.before < 0 ? 0 : c.before) << c.what;
        std::vector<std::pair<std::string, int>> now = {{"BOB", 900}};
        if (c.after >= 0) now.push_back({"ALICE", c.after});
        G.ParseOnlineScores(Block({}) + Block(now));
        G.CheckNewOnlineBest();
        EXPECT_EQ(G.NewBestTimer > 0 && G.NewBestOnline == 1, c.caption) << c.what;
        if (c.caption) {
            EXPECT_EQ(G.NewBestPlace, 2) << c.what;
            EXPECT_EQ(G.NewBestScore, 120) << c.what;
            EXPECT_EQ(G.LastSfx, 7) << c.what;
        }
        EXPECT_EQ(G.OnlineMineBefore, -1) << c.what << ": one reply only";
    }
}

}  // namespace
