// Local score tables, the scoreboard panel and the in-round score line.
#include <algorithm>

#include "test_persist_fixture.h"

namespace {

// The text drawn into the draw list: one character per font record, with
// a "|" wherever other records come between them.
std::string DrawnText() {
    std::string s;
    for (int i = 0; i < ASys.DrawTo; i++) {
        const double* r = ASys.Draw + i * kDrawSlots;
        if (r[0] == 11 && (int)r[28] == ASys.FontImage) s += (char)((int)r[27] + 32);
        else s += '|';
    }
    return s;
}

}  // namespace

class BoardTest : public PersistTest {
protected:
    int savedFontFrames = 0;
    void SetUp() override {
        PersistTest::SetUp();
        // Pretend the font is loaded so text leaves records to read back.
        savedFontFrames = iFrames[ASys.FontImage];
        iFrames[ASys.FontImage] = 220;
        ViewScale = 2.0f / 800.0f;
        rw2 = 400;
        rh2 = 300;
        G.ScreenW = 800;
        G.ScreenH = 600;
        G.BoardTimer = G.BoardPage = 0;
        G.BoardSlide = 0;
        G.AnyPointerDown = 0;
        G.KeyLatch[13] = 0;
        G.ScreenshotMode = 0;
        std::memset(ASys.JoyVal, 0, sizeof ASys.JoyVal);
    }
    void TearDown() override {
        iFrames[ASys.FontImage] = savedFontFrames;
        std::memset(ASys.JoyVal, 0, sizeof ASys.JoyVal);
        PersistTest::TearDown();
    }
    std::vector<int> Top(int speed) { return {G.ScoreTable + speed * 20, G.ScoreTable + speed * 20 + 5}; }
    std::vector<int> Last(int speed) { return {G.ScoreTable + speed * 20 + 5, G.ScoreTable + speed * 20 + 10}; }
    void Enter(int score) {
        G.Score = (float)score;
        G.HandleDefaultScoreboards();
    }
};

//------------------------------------------------------------------------
// Entering scores
//------------------------------------------------------------------------
TEST_F(BoardTest, EntryRules) {
    struct Case { std::vector<int> scores; std::vector<int> top, last; } cases[] = {
        {{50, 0, 50}, {50, 50, 0, 0, 0}, {50, 0, 50, 0, 0}},
        {{0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {{10, 20, 30, 40, 50, 60}, {60, 50, 40, 30, 20}, {60, 50, 40, 30, 20}},
        {{300, 100, 200, 200}, {300, 200, 200, 100, 0}, {200, 200, 100, 300, 0}},
    };
    for (auto& c : cases) {
        std::memset(G.ScoreTable, 0, sizeof G.ScoreTable);
        G.Settings[101] = 2;
        for (int s : c.scores) Enter(s);
        EXPECT_EQ(Top(2), c.top);
        EXPECT_EQ(Last(2), c.last);
        EXPECT_EQ(Top(1), std::vector<int>(5, 0));  // other speeds untouched
        EXPECT_EQ(Top(3), std::vector<int>(5, 0));
    }
}

TEST_F(BoardTest, ImpossibleSpeedUsesTheFirstTable) {
    G.Settings[101] = 700;
    Enter(40);
    EXPECT_EQ(G.ScoreTable[20], 40);
    EXPECT_EQ(G.ScoreTable[700 * 20 < 22000 ? 700 * 20 : 0], 0);
}

//------------------------------------------------------------------------
// Panel
//------------------------------------------------------------------------
// Pages follow each other every 300 frames; the online page only after an
// online reply.
TEST_F(BoardTest, PanelPagesCycle) {
    struct Case { int online; std::vector<int> pages; } cases[] = {
        {0, {0, 1, 0, 1}},
        {1, {0, 1, 2, 0}},
    };
    for (auto& c : cases) {
        G.OnlineAvailable = c.online;
        G.BoardTimer = 0;
        G.BoardPage = 0;
        std::vector<int> seen;
        for (int frame = 0; frame < 4 * 301; frame++) {
            ASys.DrawTo = 0;
            G.DisplayScoreboard();
            if (seen.empty() || seen.back() != G.BoardPage) seen.push_back(G.BoardPage);
        }
        EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 4), c.pages) << "online " << c.online;
    }
}

// The card slides in from the right edge and out again; with reduced
// motion it stays put with its right edge 8 units inside the screen.
TEST_F(BoardTest, PanelSlidesUnlessMotionIsReduced) {
    auto cardX = [&] { return ASys.Draw[1] + rw2; };
    G.BoardSlide = 64;
    std::vector<double> xs;
    for (int frame = 0; frame < 300; frame++) {
        ASys.DrawTo = 0;
        G.DisplayScoreboard();
        xs.push_back(cardX());
    }
    EXPECT_GT(xs[0], 800 + 90);                // starts off screen
    EXPECT_DOUBLE_EQ(xs[100], 800 - 90 - 8);   // resting
    EXPECT_GT(xs[299], xs[100]);               // sliding out

    G.Settings[23] = 1;
    G.BoardSlide = 64;
    G.BoardTimer = 0;
    for (int frame = 0; frame < 300; frame++) {
        ASys.DrawTo = 0;
        G.DisplayScoreboard();
        ASSERT_DOUBLE_EQ(cardX(), 800 - 90 - 8) << frame;
    }
}

TEST_F(BoardTest, PanelShowsTablesOfTheSpeed) {
    G.Settings[101] = 3;
    G.ScoreTable[60] = 4321;
    G.ScoreTable[65] = 99;
    snprintf(G.OnlineName[61], 16, "PIPPA");
    G.OnlineScore[61] = 8888;
    G.OnlineAvailable = 1;
    struct Case { int page; const char* title; const char* text; } cases[] = {
        {0, "Top 5", "00004321"}, {1, "Last 5", "00000099"}, {2, "Top Online", "PIPPA"},
    };
    for (auto c : cases) {
        G.BoardPage = c.page;
        G.BoardTimer = 100;
        ASys.DrawTo = 0;
        G.DisplayScoreboard();
        std::string t = DrawnText();
        EXPECT_NE(t.find(c.title), std::string::npos) << t;
        EXPECT_NE(t.find(c.text), std::string::npos) << t;
    }
}

// The wobble that marks the latest score (page 0) or the player's own
// online entry (page 2) keeps the texts inside the card: never right of
// where they rest (scores flush with the right edge), never more than the
// 8-unit inset left of it (names). Checked over a full wobble period.
TEST_F(BoardTest, WobbleStaysInsideTheCard) {
    auto glyphX = [] {
        std::vector<double> xs;
        for (int i = 0; i < ASys.DrawTo; i++) {
            const double* r = ASys.Draw + i * kDrawSlots;
            if (r[0] == 11 && (int)r[28] == ASys.FontImage) xs.push_back(r[1]);
        }
        return xs;
    };
    G.Settings[101] = 1;
    int top[5] = {700, 500, 300, 0, 0};
    std::memcpy(&G.ScoreTable[20], top, sizeof top);
    std::memcpy(&G.OnlineScore[20], top, sizeof top);
    for (int k = 0; k < 3; k++) snprintf(G.OnlineName[20 + k], 16, "WWWWWWWWWWWW");
    G.OnlineAvailable = 1;
    struct Case { int page; int* still; int wobbling; } cases[] = {
        {0, &G.ScoreTable[25], 500},   // the latest score placed 2nd
        {2, &G.ScoreTable[20], 700},   // the local best equals the online best
    };
    for (auto c : cases) {
        G.BoardPage = c.page;
        *c.still = 1;  // nothing wobbles: the resting layout
        G.BoardTimer = 100;
        ASys.DrawTo = 0;
        G.DisplayScoreboard();
        std::vector<double> rest = glyphX();
        ASSERT_FALSE(rest.empty());
        *c.still = c.wobbling;

        double left = 0, right = 0;
        int start = G.Mills(), frames = 0;
        while (G.Mills() - start < 1500) {   // one x period is 1440 ms
            G.BoardTimer = 100;
            ASys.DrawTo = 0;
            G.DisplayScoreboard();
            std::vector<double> xs = glyphX();
            ASSERT_EQ(xs.size(), rest.size()) << "page " << c.page;
            for (size_t i = 0; i < xs.size(); i++) {
                left = std::min(left, xs[i] - rest[i]);
                right = std::max(right, xs[i] - rest[i]);
            }
            frames++;
        }
        EXPECT_LE(right, 1e-3) << "page " << c.page << ": pushed right of the card's edge (" << frames << " frames)";
        EXPECT_GE(left, -8 - 1e-3) << "page " << c.page;
        EXPECT_LT(left, -1) << "page " << c.page << ": the wobble never showed in " << frames << " frames";
    }
}

// Control 13 advances once per press; a pointer press advances and holds
// the latch until everything is released.
TEST_F(BoardTest, PageAdvanceLatch) {
    G.BoardTimer = 100;
    ASys.JoyVal[13] = 1;
    G.DisplayScoreboard();
    EXPECT_EQ(G.BoardTimer, 270);
    G.BoardTimer = 100;
    G.DisplayScoreboard();
    EXPECT_EQ(G.BoardTimer, 101);  // still held: no second advance
    ASys.JoyVal[13] = 0;
    G.DisplayScoreboard();
    EXPECT_EQ(G.KeyLatch[13], 0);

    G.BoardTimer = 100;
    G.AnyPointerDown = 1;
    G.DisplayScoreboard();
    EXPECT_EQ(G.BoardTimer, 270);
    EXPECT_EQ(G.KeyLatch[13], 1);
    G.AnyPointerDown = 0;
    G.DisplayScoreboard();
    EXPECT_EQ(G.KeyLatch[13], 0);
}

//------------------------------------------------------------------------
// Score line
//------------------------------------------------------------------------
TEST_F(BoardTest, ScoreLineNamesTheNextTarget) {
    G.Settings[101] = 1;
    int top[5] = {500, 400, 300, 200, 100};
    std::memcpy(&G.ScoreTable[20], top, sizeof top);
    std::memcpy(&G.OnlineScore[20], top, sizeof top);
    for (int k = 0; k < 5; k++) snprintf(G.OnlineName[20 + k], 16, "N%d", k);
    G.OnlineAvailable = 1;
    struct Case { float score; const char* local; const char* online; } cases[] = {
        {0, "5th 00000100", "N4 00000100"},
        {150, "4th 00000200", "N3 00000200"},
        {450, "1st 00000500", "N0 00000500"},
        {900, "1st 00000500", "N0 00000500"},
    };
    for (auto c : cases) {
        G.Score = G.ShownScore = c.score;
        ASys.DrawTo = 0;
        G.DefaultScoreDisplay(0);
        std::string t = DrawnText();
        EXPECT_NE(t.find(c.local), std::string::npos) << c.score << ": " << t;
        EXPECT_NE(t.find(c.online), std::string::npos) << c.score << ": " << t;
    }
}

// An online table with fewer than five scores: a slot the server left
// empty is never shown as the target (a nameless " 00000000").
TEST_F(BoardTest, EmptyOnlineSlotIsNoTarget) {
    G.Settings[101] = 1;
    G.ScoreTable[20] = 900;
    G.OnlineAvailable = 1;
    struct Case { std::vector<int> online; float score; const char* want; } cases[] = {
        {{500, 400, 0, 0, 0}, 0, ""},
        {{500, 400, 0, 0, 0}, 10, "B 00000400"},
        {{500, 400, 0, 0, 0}, 450, "A 00000500"},
        {{0, 0, 0, 0, 0}, 0, ""},
        {{0, 0, 0, 0, 0}, 10, ""},
    };
    for (auto& c : cases) {
        for (int k = 0; k < 5; k++) {
            G.OnlineScore[20 + k] = c.online[k];
            snprintf(G.OnlineName[20 + k], 16, "%s", c.online[k] ? (k ? "B" : "A") : "");
        }
        G.Score = G.ShownScore = c.score;
        ASys.DrawTo = 0;
        G.DefaultScoreDisplay(0);
        std::string t = DrawnText();
        std::string local = std::string(G.fstr("%08d", (int)c.score)) + "5th 00000000";
        if (c.score > 0) local = std::string(G.fstr("%08d", (int)c.score)) + "1st 00000900";
        EXPECT_EQ(t, local + c.want) << "score " << c.score;
    }
}

TEST_F(BoardTest, ShownScoreChasesAndSnaps) {
    G.Score = 600;
    G.ShownScore = 0;
    G.DefaultScoreDisplay(0);
    EXPECT_FLOAT_EQ(G.ShownScore, 100);
    for (int i = 0; i < 60; i++) G.DefaultScoreDisplay(0);
    EXPECT_FLOAT_EQ(G.ShownScore, 600);

    G.ScreenshotMode = 1;  // no texts, the chase still runs
    G.Score = 700;
    ASys.DrawTo = 0;
    G.DefaultScoreDisplay(0);
    EXPECT_EQ(DrawnText().find_first_not_of('|'), std::string::npos);
    EXPECT_GT(G.ShownScore, 600);
}
