// Where new windows go: the placement rule on its own, and real windows on
// a small X screen of the test's own (1280 x 720), read back from X.
#include <gtest/gtest.h>
#include <GLFW/glfw3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "ZOLTSys.h"

//------------------------------------------------------------------------
// The rule
//------------------------------------------------------------------------
TEST(WindowPlacement, CentredButKeptOnTheWorkArea) {
    const int screen[4] = {0, 0, 1920, 1080};
    const int whole[4] = {0, 0, 1920, 1080};
    const int panel[4] = {0, 32, 1920, 1048};   // a 32-pixel panel at the top
    const int none[4] = {0, 0, 0, 0};
    const int bare[4] = {0, 0, 0, 0};
    const int framed[4] = {4, 28, 4, 4};         // title bar 28, borders 4
    const int second[4] = {1920, 0, 1280, 1024};  // a monitor right of the first
    struct Case { const char* what; int w, h; const int *monitor, *area, *frame; int x, y; } cases[] = {
        {"fits: centred as always", 800, 600, screen, whole, bare, 560, 240},
        {"taller than the screen", 1600, 1200, screen, whole, bare, 160, 0},
        {"wider than the screen", 2400, 600, screen, whole, bare, 0, 240},
        {"larger both ways", 4000, 3000, screen, whole, bare, 0, 0},
        {"below a panel", 1600, 1060, screen, panel, bare, 160, 32},
        {"title bar on screen", 800, 1070, screen, whole, framed, 560, 28},
        {"fits with its frame", 800, 600, screen, panel, framed, 560, 240},
        {"no work area reported", 1600, 1200, screen, none, bare, 160, -60},
        {"second monitor", 1600, 1200, second, second, bare, 1920, 0},
        {"absurd size", INT_MAX, INT_MAX, screen, whole, bare, 0, 0},
    };
    for (auto& c : cases) {
        int x = -1, y = -1;
        ZOLTSys::WindowPlacement(c.w, c.h, c.monitor, c.area, c.frame, &x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
}

//------------------------------------------------------------------------
// Real windows on a small screen
//------------------------------------------------------------------------
namespace {

// An Xvfb of the test's own with a 1280 x 720 screen; DISPLAY points at it
// once it answers.
class SmallScreen : public testing::Test {
protected:
    static pid_t server;
    static std::string display;

    static void SetUpTestSuite() {
        int fds[2];
        if (pipe(fds) != 0) return;
        server = fork();
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);   // no stray server if the test is killed
            close(fds[0]);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number when it is ready.
        std::string number;
        char ch;
        while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
        close(fds[0]);
        if (number.empty()) return;
        // NOTE: the socket can lag behind -displayfd: wait until it answers.
        std::string probe = "xdpyinfo -display :" + number + " >/dev/null 2>&1";
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            if (system(probe.c_str()) == 0) {
                display = ":" + number;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    static void TearDownTestSuite() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    void SetUp() override {
        ASSERT_FALSE(display.empty()) << "waited for a 1280x720 Xvfb of the test's own to answer; it never did";
        setenv("DISPLAY", display.c_str(), 1);
        testing::internal::CaptureStdout();
        ASys.SysInit("Quillhop placement test");
        std::string log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(ASys.InitFailed, 0) << log;
    }
    void TearDown() override { ASys.Close(); }
};

pid_t SmallScreen::server = -1;
std::string SmallScreen::display;

}  // namespace

// A window larger than the screen starts at its top-left corner instead of
// above or left of it; one that fits is centred as before.
TEST_F(SmallScreen, NewWindowsStayOnTheScreen) {
    struct Case { int w, h, x, y; } cases[] = {
        {800, 600, 240, 60},
        {1600, 1200, 0, 0},
        {1000, 1000, 140, 0},
        {1600, 600, 0, 60},
        {1280, 720, 0, 0},
    };
    for (auto c : cases) {
        ASys.SetScreen(c.w, c.h);
        ASSERT_NE(ASys.window, nullptr) << c.w << "x" << c.h;
        int x = -1, y = -1;
        glfwGetWindowPos(ASys.window, &x, &y);
        EXPECT_EQ(x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(y, c.y) << c.w << "x" << c.h;
        int w = 0, h = 0;
        glfwGetWindowSize(ASys.window, &w, &h);
        EXPECT_EQ(w, c.w) << "the size stays as asked";
        EXPECT_EQ(h, c.h);
    }
}
