// A round in a real window: the game object set up as at launch, the real
// assets, the loader, a round started through the mode dispatcher, keys fed
// through the input layer's snapshot, and the drawn field read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "MyGame.h"
#include "ZOLTSys.h"

namespace {
constexpr int kKeyRight = 262, kKeyLeft = 263, kKeyZ = 90;

class GameWindow : public testing::Test {
protected:
    static bool Started;
    MyGame& G = ThisGame;

    // Launch's set-up minus the settings files and the loop. The home folder
    // is a temporary one that sees the real Data folder, so nothing is
    // written beside the sources.
    static void SetUpTestSuite() {
        if (!getenv("DISPLAY")) return;
        namespace fs = std::filesystem;
        fs::path home = fs::path(testing::TempDir()) / "qh_game_window";
        fs::create_directories(home);
        std::error_code ec;
        fs::remove(home / "Data", ec);
        fs::create_directory_symlink(QH_DATA_DIR, home / "Data", ec);
        MyGame& g = ThisGame;
        snprintf(g.home, sizeof g.home, "%s", home.c_str());
        g.Begin(kGameNumber, "Quillhop");
        if (ASys.InitFailed) return;
        g.GameVersion = 1;
        g.TableCount = 3;
        g.Smooth(0);
        for (int i = 0; i < 200; i++) g.Settings[i] = 0;
        g.Settings[0] = 7;
        g.Settings[1] = 7;
        g.Settings[10] = 1;
        g.Settings[101] = 2;
        g.KeyDefaults();
        g.DebugMode = 0;
        g.LoadTo = 1;
        g.Mode = 0;
        g.Overlay = 0;
        g.RoundSpeed = 0;
        g.FlushGame();
        Started = true;
    }
    static void TearDownTestSuite() {
        if (Started) ASys.Close();
        ASys.SnapInjected = 0;
    }
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(Started) << "the window did not open";
    }

    // One pass of the loop: update, then render.
    void Step() {
        G.Update();
        G.Render();
    }
    // Steps until done() holds; false after limit steps.
    bool StepUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; i++) {
            Step();
            if (done()) return true;
        }
        return false;
    }
    void Key(int code, bool down) {
        ASys.Snap.Keys[code] = down ? 1 : 0;
    }

    // Mean colour of the 8 x 8 window pixels around a point of the virtual
    // screen, from the frame just rendered.
    void Sample(float vx, float vy, float out[3]) {
        float sx = ASys.CanvasWidth / G.ScreenW, sy = ASys.CanvasHeight / G.ScreenH;
        int cx = (int)std::lround(vx * sx), cy = (int)std::lround(vy * sy);
        out[0] = out[1] = out[2] = 0;
        int n = 0;
        for (int y = cy - 4; y < cy + 4; y++)
            for (int x = cx - 4; x < cx + 4; x++) {
                unsigned char p[4];
                if (!ASys.ReadPixel(x, y, p)) continue;
                for (int k = 0; k < 3; k++) out[k] += p[k];
                n++;
            }
        for (int k = 0; k < 3 && n > 0; k++) out[k] /= n;
    }
    static float Diff(const float a[3], const float b[3]) {
        return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
    }
    // Keeps the field still for a probe: no hazards, no insects.
    void Calm() {
        G.GateTimer = 100000;
        G.LauncherTimer = -100000;
        std::memset(G.Insects, 0, sizeof G.Insects);
        std::memset(G.Fireballs, 0, sizeof G.Fireballs);
        std::memset(G.Shots, 0, sizeof G.Shots);
    }
};
bool GameWindow::Started = false;

TEST_F(GameWindow, LoaderThenARoundPlayedWithKeys) {
    ASys.SnapInjected = 1;
    ASys.Snap = ZOLTSys::InputSnapshot();
    ASys.Snap.Focused = 1;

    // Loading: 66 updates behind a purple-to-wine gradient.
    int loads = 0;
    float top[3], bottom[3];
    while (G.LoadTo > 0 && loads < 200) {
        Step();
        loads++;
        if (loads == 2) {
            Sample(G.ScreenW / 2, 8, top);
            Sample(G.ScreenW / 2, G.ScreenH - 8, bottom);
        }
    }
    EXPECT_EQ(loads, 66);
    EXPECT_GT(top[2], top[0] + 10) << "darker purple at the top";
    EXPECT_GT(bottom[0], bottom[2] + 10) << "wine at the bottom";
    EXPECT_GT(iFrames[0], 0) << "sprite sheet loaded";

    // Round set-up through the dispatcher.
    G.RoundSpeed = 1;
    G.Mode = 11;
    Step();
    ASSERT_EQ(G.Mode, 10);
    EXPECT_EQ(G.PlayCount, 1);
    Calm();
    ASSERT_TRUE(StepUntil([&] { return G.Player.Footing > 0; }, 50)) << "never reached the floor";
    float floorY = G.ScreenH - 16;
    EXPECT_FLOAT_EQ(G.Player.Y, floorY);

    // The creature is drawn where it stands, and not where it went from.
    Calm();
    Step();
    float x0 = G.Player.X, here[3], later[3];
    Sample(x0, floorY, here);
    Key(kKeyRight, true);
    EXPECT_TRUE(StepUntil([&] { return G.Player.X > x0 + 120; }, 600));
    Key(kKeyRight, false);
    EXPECT_EQ(G.Player.Facing, 1);
    Calm();
    Step();
    float x1 = G.Player.X, there[3], thereAfter[3];
    Sample(x0, floorY, later);
    Sample(x1, floorY, there);
    EXPECT_GT(Diff(here, later), 40) << "creature gone from x " << x0;
    // Walk back: the place it stood is the backdrop again.
    Key(kKeyLeft, true);
    EXPECT_TRUE(StepUntil([&] { return G.Player.X < x0; }, 600));
    Key(kKeyLeft, false);
    EXPECT_EQ(G.Player.Facing, -1);
    Calm();
    Step();
    Sample(x1, floorY, thereAfter);
    EXPECT_GT(Diff(there, thereAfter), 40) << "creature drawn at x " << x1;

    // A hop with the first button climbs more than a row gap's third.
    Calm();
    Key(kKeyZ, true);
    Step();
    Key(kKeyZ, false);
    float highest = G.Player.Y;
    for (int i = 0; i < 30; i++) {
        Step();
        highest = std::min(highest, G.Player.Y);
    }
    EXPECT_LT(highest, floorY - G.RowGap() / 3);

    // A platform parked at two places shows up at each.
    float rowY = G.RowY(1), at640[3], at160[3], at640b[3], at160b[3];
    Calm();
    G.Rows[1][MyGame::RowSpeed] = 0;
    G.Rows[1][MyGame::RowAngle] = 60;  // centre 400 + 480 cos 60 = 640
    Step();
    Sample(640, rowY + 8, at640);
    Sample(160, rowY + 8, at160);
    G.Rows[1][MyGame::RowAngle] = 120;  // centre 160
    Calm();
    Step();
    Sample(640, rowY + 8, at640b);
    Sample(160, rowY + 8, at160b);
    EXPECT_GT(Diff(at640, at640b), 40);
    EXPECT_GT(Diff(at160, at160b), 40);

    // Caught at the left gate of the top row: the caption, then the menu.
    Calm();
    G.Player.X = 20;
    G.Player.Y = G.RowY(0) - 32;
    G.Player.HopAngle = 86;
    Step();
    EXPECT_EQ(G.Player.State, 1);
    EXPECT_TRUE(StepUntil([&] { return G.EndState != 0; }, 400));
    EXPECT_EQ(G.EndKind, 1);
    EXPECT_TRUE(StepUntil([&] { return G.Mode != 10; }, 1000)) << "the caption hands back to the menu";
    ASys.Snap = ZOLTSys::InputSnapshot();
}
}  // namespace
