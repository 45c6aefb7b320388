// Under X: the score exchange blocks the game thread, but the window keeps
// answering the desktop while it waits.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

// Last: it brings in Xlib, whose macros clash with the above.
#include "x11_helpers.h"

namespace {

// A loopback port that takes connections into its backlog and never
// answers: the exchange waits until its deadline.
struct SilentPort {
    int fd = -1, port = 0;
    SilentPort() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd, (sockaddr*)&a, sizeof a) == 0 && listen(fd, 4) == 0 && getsockname(fd, (sockaddr*)&a, &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~SilentPort() { close(fd); }
};

}  // namespace

// The close request arrives while the exchange waits on a silent server;
// the window has already taken it in when the exchange returns, with no
// event processing after it.
TEST(PersistWindow, WindowEventsFlowWhileTheExchangeWaits) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    ZOLTCore core;
    ASys.SysInit("Quillhop");
    ASSERT_EQ(ASys.InitFailed, 0);
    ASSERT_NE(ASys.window, nullptr);
    std::string id = FirstLine("xdotool search --name '^Quillhop$'");
    ASSERT_FALSE(id.empty()) << "window not found by name";
    for (int i = 0; i < 20; i++) {
        ASys.SwapAndPoll();  // settle the window's start-up events
        ASys.SleepMs(10);
    }
    glfwSetWindowShouldClose(ASys.window, 0);

    SilentPort silent;
    ASSERT_GT(silent.port, 0);
    SendClose(strtoul(id.c_str(), nullptr, 10));
    ASys.URLDeadlineMs = 1500;
    testing::internal::CaptureStdout();
    ASys.URLData("127.0.0.1:" + std::to_string(silent.port), "x");
    std::string log = testing::internal::GetCapturedStdout();
    bool closeSeen = glfwWindowShouldClose(ASys.window) != 0;
    ASys.URLDeadlineMs = 10000;

    EXPECT_TRUE(closeSeen) << "the close request was not taken in during the wait";
    EXPECT_NE(log.find("HTTP: [timeout] no complete reply within 1 s"), std::string::npos) << log;
    EXPECT_EQ(ASys.URLGrabbed, "");
    ASys.Close();
}
