// Under X: the score exchange blocks the game thread, but the window keeps
// answering the desktop while it waits.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

// Last: they bring in Xlib, whose macros clash with the above.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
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

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Serves one connection on a SilentPort: reads the request, then sends
// reply one byte every 10 ms. `finished` is set after the last byte.
void Trickle(int listener, const std::string& reply, std::atomic<bool>& finished, std::atomic<bool>& stop) {
    int c = accept(listener, nullptr, nullptr);
    if (c < 0) return;
    char buf[4096];
    (void)recv(c, buf, sizeof buf, 0);
    for (char ch : reply) {
        if (stop) break;
        (void)send(c, &ch, 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    finished = true;
    close(c);
}

}  // namespace

// A valid reply that trickles in a byte every 10 ms: the window still
// answers a window manager's pings (_NET_WM_PING, answered from the event
// pump) throughout, not only once the reply is complete.
TEST(PersistWindow, PingsAnsweredWhileAReplyTrickles) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    ZOLTCore core;
    ASys.SysInit("Quillhop");
    ASSERT_EQ(ASys.InitFailed, 0);
    for (int i = 0; i < 5; i++) ASys.SwapAndPoll();
    Window win = glfwGetX11Window(ASys.window);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);   // answers go to the root
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False), ping = XInternAtom(d, "_NET_WM_PING", False);

    std::string body = "[-\r\nData-]" + std::string(250, 'x') + "[-\r\nEnd-]";
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    SilentPort port;
    ASSERT_GT(port.port, 0);
    std::atomic<bool> finished{false}, stop{false}, done{false};
    std::thread server(Trickle, port.fd, reply, std::ref(finished), std::ref(stop));

    // The "window manager": a ping every 20 ms while the reply trickles;
    // the longest any ping waited for its answer (or is still waiting).
    long long worst = 0;
    int sent = 0, answered = 0;
    std::thread wm([&] {
        std::vector<long long> sentAt;
        long long next = 0;
        while (!done) {
            long long now = NowMs();
            if (now >= next && !finished) {
                XEvent e = {};
                e.xclient.type = ClientMessage;
                e.xclient.window = win;
                e.xclient.message_type = protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = (long)ping;
                e.xclient.data.l[1] = (long)sentAt.size();   // the ping's number, echoed back
                e.xclient.data.l[2] = (long)win;
                XSendEvent(d, win, False, NoEventMask, &e);
                XFlush(d);
                sentAt.push_back(now);
                next = now + 20;
            }
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != ClientMessage || (Atom)e.xclient.data.l[0] != ping) continue;
                size_t n = (size_t)e.xclient.data.l[1];
                if (n >= sentAt.size() || sentAt[n] < 0) continue;
                worst = std::max(worst, NowMs() - sentAt[n]);
                sentAt[n] = -1;
                answered++;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (long long t : sentAt)
            if (t >= 0) worst = std::max(worst, NowMs() - t);
        sent = (int)sentAt.size();
    });

    ASys.URLDeadlineMs = 60000;
    testing::internal::CaptureStdout();
    ASys.URLData("127.0.0.1:" + std::to_string(port.port), "x");
    std::string log = testing::internal::GetCapturedStdout();
    for (int i = 0; i < 5; i++) ASys.SwapAndPoll();   // last pings answered
    done = true;
    wm.join();
    stop = true;
    server.join();
    XCloseDisplay(d);
    ASys.URLDeadlineMs = 10000;

    EXPECT_EQ(ASys.URLGrabbed, std::string(250, 'x')) << log;
    EXPECT_GT(sent, 20) << "too few pings sent while the reply trickled";
    EXPECT_GT(answered, sent / 2);
    // A 50 ms pump with room for a loaded machine; unpumped, pings wait
    // for the whole 3 s reply.
    EXPECT_LT(worst, 1000) << "a ping went unanswered this long (ms) while bytes kept arriving";
    ASys.Close();
}

// A quit signal or the close button ends the wait of an exchange at once,
// whatever the server does; each case runs in a process of its own (a
// signal's handler is used up by its first delivery).
TEST(PersistWindow, QuitRequestsEndTheWaitAtOnce) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    struct Case { const char* what; int sig; } cases[] = {
        {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"close button", 0},
    };
    for (auto& c : cases) {
        SilentPort silent;
        ASSERT_GT(silent.port, 0);
        int toParent[2];
        ASSERT_EQ(pipe(toParent), 0);
        fflush(stdout);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(toParent[0]);
            ZOLTCore core;
            ASys.CatchQuitSignals_Sys();
            ASys.SysInit("Quillhop");
            if (ASys.InitFailed) _exit(3);
            for (int i = 0; i < 5; i++) ASys.SwapAndPoll();
            ASys.URLDeadlineMs = 20000;
            std::string ready = std::to_string(glfwGetX11Window(ASys.window)) + "\n";
            (void)!write(toParent[1], ready.data(), ready.size());
            long long t0 = NowMs();
            ASys.URLData("127.0.0.1:" + std::to_string(silent.port), "x");
            std::string result = std::to_string(NowMs() - t0) + " " +
                                 std::to_string(ASys.QuitSignal_Sys()) + " " + ASys.URLGrabbed + "\n";
            (void)!write(toParent[1], result.data(), result.size());
            _exit(0);
        }
        close(toParent[1]);
        // Waits for one line from the child; empty when it never came.
        auto line = [&](int ms) {
            std::string out;
            char ch;
            pollfd p{toParent[0], POLLIN, 0};
            while (poll(&p, 1, ms) > 0 && read(toParent[0], &ch, 1) == 1 && ch != '\n') out += ch;
            return out;
        };
        std::string win = line(60000);
        ASSERT_FALSE(win.empty()) << c.what << ": the child never got its window up";
        if (c.sig) kill(pid, c.sig);
        else SendClose(strtoul(win.c_str(), nullptr, 10));
        std::string result = line(60000);
        int status = 0;
        waitpid(pid, &status, 0);
        close(toParent[0]);
        ASSERT_FALSE(result.empty()) << c.what << ": the exchange never returned";
        long ms = strtol(result.c_str(), nullptr, 10);
        int seen = atoi(result.c_str() + result.find(' ') + 1);
        // Unheeded, the silent server holds the wait for 5 s.
        EXPECT_LT(ms, 2500) << c.what << ": the wait went on for " << ms << " ms";
        EXPECT_EQ(seen, c.sig) << c.what;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": child status " << status;
    }
}

// The close request arrives while the exchange waits on a silent server:
// the window takes it in and the exchange ends with one log line saying
// why, leaving no reply.
TEST(PersistWindow, CloseDuringTheExchangeIsTakenInAndLogged) {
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
    EXPECT_NE(log.find("HTTP: [quit] wait ended: the game is closing"), std::string::npos) << log;
    EXPECT_EQ(ASys.URLGrabbed, "");
    ASys.Close();
}
