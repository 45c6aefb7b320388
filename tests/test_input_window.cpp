// End to end under X: the real window, real key presses, clicks and a
// close request sent from outside, seen by the per-update poll.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

// Last: it brings in Xlib, whose macros clash with the above.
#include "x11_helpers.h"

namespace {
// Starts an xdotool script in the background: presses must be held while
// the poll runs, so the test keeps pumping instead of waiting for it.
void Xdotool(const std::string& args) {
    std::string cmd = "(xdotool " + args + ") >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class InputWindow : public testing::Test {
protected:
    static ZOLTCore* Core;
    static std::string WindowId;

    static void SetUpTestSuite() {
        if (!getenv("DISPLAY")) return;
        Core = new ZOLTCore();
        ASys.SysInit("Quillhop");
        WindowId = FirstLine("xdotool search --name '^Quillhop$'");
        if (!WindowId.empty())
            std::system(("xdotool windowfocus --sync " + WindowId + " >/dev/null 2>&1").c_str());
    }
    static void TearDownTestSuite() {
        if (Core) ASys.Close();
        delete Core;
        Core = nullptr;
    }
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        ASSERT_EQ(ASys.InitFailed, 0);
        ASSERT_NE(ASys.window, nullptr);
        // An earlier test may have re-created the window: find it again.
        WindowId = FirstLine("xdotool search --name '^Quillhop$'");
        ASSERT_FALSE(WindowId.empty()) << "window not found by name";
        std::system(("xdotool windowfocus --sync " + WindowId + " >/dev/null 2>&1").c_str());
        ASys.SnapInjected = 0;
    }

    // Pumps window events and polls until done() holds, for at most 20 s:
    // far longer than an event needs to arrive, even on a loaded machine.
    bool PumpUntil(const std::function<bool()>& done) {
        for (long long give_up = ASys.ClockMs() + 20000; ASys.ClockMs() < give_up;) {
            ASys.SwapAndPoll();
            Core->PollInput(1);
            if (done()) return true;
            ASys.SleepMs(10);
        }
        return false;
    }
    // Polls until down() has read true and then false again; returns how
    // many polls read it true (0 when it never did).
    int PollsDown(const std::function<bool()>& down) {
        int polls = 0;
        PumpUntil([&] {
            if (down()) polls++;
            else if (polls > 0) return true;
            return false;
        });
        return polls;
    }
};
ZOLTCore* InputWindow::Core = nullptr;
std::string InputWindow::WindowId;

TEST_F(InputWindow, HeldKeyReachesFixedKeysAndBoundControls) {
    Core->SetKey(10, 90);
    Xdotool("keydown z sleep 0.1 keyup z");
    EXPECT_TRUE(PumpUntil([&] { return Core->PlayKey(10) == 1; })) << "Z never seen down";
    EXPECT_EQ(Core->Joy(10), 1.0f);
    EXPECT_EQ(Core->Active, 1);
    EXPECT_TRUE(PumpUntil([&] { return Core->PlayKey(10) == 0; })) << "Z never seen released";
    EXPECT_EQ(Core->Joy(10), 0.0f);

    Core->LockForGet();
    // One poll with nothing held lifts the lock; a press made before it
    // (a slow first poll on a loaded machine) would count as held over.
    ASys.SwapAndPoll();
    Core->PollInput(1);
    ASSERT_EQ(Core->GetKey(), -1);
    Xdotool("keydown Left sleep 0.1 keyup Left");
    int caught = -1;
    EXPECT_TRUE(PumpUntil([&] { return (caught = Core->GetKey()) != -1; }));
    EXPECT_EQ(caught, 263);
    EXPECT_EQ(Core->KeyName(caught), "[ Left ]");
    PumpUntil([&] { return Core->PlayKey(3) == 0; });
}

// xdotool's key and click hold for a few milliseconds and are over before
// the window next delivers its events, so press and release reach GLFW in
// one batch: the poll must still read each of them down, for one poll.
TEST_F(InputWindow, InstantTapsAndClicksReadAsDownForOnePoll) {
    for (int tap = 1; tap <= 3; tap++) {
        ASSERT_EQ(std::system("xdotool key n >/dev/null 2>&1"), 0);
        EXPECT_EQ(PollsDown([&] { return Core->PlayKey(15) == 1; }), 1) << "instant tap " << tap << " of the N key";
    }
    ASSERT_EQ(std::system(("xdotool mousemove --window " + WindowId + " 30 30 >/dev/null 2>&1").c_str()), 0);
    for (int click = 1; click <= 3; click++) {
        ASSERT_EQ(std::system("xdotool click 1 >/dev/null 2>&1"), 0);
        EXPECT_EQ(PollsDown([&] { return Core->MouseDown() == 1; }), 1) << "left click " << click;
        ASSERT_EQ(std::system("xdotool click 3 >/dev/null 2>&1"), 0);
        EXPECT_EQ(PollsDown([&] { return ASys.Touch[0][6] != 0; }), 1) << "right click " << click;
    }
}

// A slow frame lets several changes of one key reach GLFW before the next
// poll. Each press must still count: the polls read them one by one.
TEST_F(InputWindow, ChangesBetweenTwoPollsReadOneAPoll) {
    const int kN = 78;  // the N key: fixed key 15
    struct Case { const char* what; bool held; const char* xdotool; std::vector<int> reads; } cases[] = {
        {"released and pressed again while held", true, "keyup n keydown n", {0, 1}},
        {"a double tap", false, "key n key n", {1, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        if (c.held) {
            ASSERT_EQ(std::system("xdotool keydown n >/dev/null 2>&1"), 0);
            ASSERT_TRUE(PumpUntil([&] { return Core->PlayKey(15) == 1; })) << c.what << ": N never seen down";
        }
        ASSERT_EQ(std::system(("xdotool " + std::string(c.xdotool) + " >/dev/null 2>&1").c_str()), 0);
        // Let the window take the events without polling in between.
        bool arrived = false;
        for (long long give_up = ASys.ClockMs() + 20000; !arrived && ASys.ClockMs() < give_up;) {
            ASys.SwapAndPoll();
            arrived = ASys.Taps.Pending[kN] == c.reads.size();
            if (!arrived) ASys.SleepMs(10);
        }
        ASSERT_TRUE(arrived) << c.what << ": waited for " << c.reads.size() << " changes of N, saw "
                             << (int)ASys.Taps.Pending[kN];
        std::vector<int> reads;
        for (size_t i = 0; i < c.reads.size(); i++) {
            Core->PollInput(1);
            reads.push_back(Core->PlayKey(15));
        }
        EXPECT_EQ(reads, c.reads) << c.what;
        std::system("xdotool keyup n >/dev/null 2>&1");
        PumpUntil([&] { return Core->PlayKey(15) == 0 && ASys.Taps.Pending[kN] == 0; });
    }
}

TEST_F(InputWindow, ClickIsSeenAtItsVirtualPosition) {
    Xdotool("mousemove --window " + WindowId + " 200 150 sleep 0.05 mousedown 1 sleep 0.1 mouseup 1");
    EXPECT_TRUE(PumpUntil([&] { return Core->MouseDown() == 1; })) << "click never seen";
    EXPECT_NEAR(Core->MouseX(), 200, 0.5);
    EXPECT_NEAR(Core->MouseY(), 150, 0.5);
    EXPECT_EQ(Core->MouseIn(190, 140, 20, 20), 1);
    EXPECT_TRUE(PumpUntil([&] { return Core->MouseDown() == 0; })) << "release never seen";
    EXPECT_EQ(Core->MouseHeld(), 0);
}

TEST_F(InputWindow, WindowHotKeysRecreateTheWindowOncePerPress) {
    // Q + 2 on the 1280 x 1024 screen: 896 high, 896 x 1.77777 wide.
    Xdotool("keydown q sleep 0.05 keydown 2 sleep 0.15 keyup 2 keyup q");
    EXPECT_TRUE(PumpUntil([&] { return ASys.CanvasWidth == 1592 && ASys.CanvasHeight == 896; }))
        << ASys.CanvasWidth << " x " << ASys.CanvasHeight;
    EXPECT_EQ(ASys.isFullscreen, 0);

    // The new window has its own id; F11 held for several polls flips once.
    std::string id = FirstLine("xdotool search --name '^Quillhop$'");
    ASSERT_FALSE(id.empty());
    std::system(("xdotool windowfocus --sync " + id + " >/dev/null 2>&1").c_str());
    Xdotool("keydown F11 sleep 0.15 keyup F11");
    EXPECT_TRUE(PumpUntil([&] { return ASys.isFullscreen == 1; })) << "F11";
    for (int i = 0; i < 30; i++) {
        ASys.SwapAndPoll();
        Core->PollInput(1);
        ASys.SleepMs(10);
    }
    EXPECT_EQ(ASys.isFullscreen, 1) << "one press flips once";
    ASys.FlipFull();
}

TEST_F(InputWindow, F4AndTheCloseButtonQuit) {
    Core->GameBreak = 0;
    Xdotool("keydown F4 sleep 0.1 keyup F4");
    EXPECT_TRUE(PumpUntil([&] { return Core->GameBreak == 1; })) << "F4";
    PumpUntil([&] { return ASys.Keyv[100] == 0; });

    Core->GameBreak = 0;
    SendClose(std::strtoul(WindowId.c_str(), nullptr, 10));
    EXPECT_TRUE(PumpUntil([&] { return Core->GameBreak == 1; })) << "close request";
}
}  // namespace
