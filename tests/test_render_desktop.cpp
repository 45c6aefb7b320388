// The window as the desktop sees it, read back from the X server: what is
// shown at start-up, the icon, and the shapes that come back.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <set>
#include <string>
#include <vector>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

// Last: Xlib's macros clash with the above.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

ZOLTCore Core;

// Starts the window system quietly; false (with the log) when it failed.
::testing::AssertionResult StartUp() {
    testing::internal::CaptureStdout();
    ASys.SysInit("Quillhop test");
    std::string log = testing::internal::GetCapturedStdout();
    if (ASys.InitFailed) return ::testing::AssertionFailure() << log;
    return ::testing::AssertionSuccess();
}

// The window's size as the X server has it.
void XSize(int* w, int* h) {
    Display* d = glfwGetX11Display();
    XWindowAttributes a{};
    XGetWindowAttributes(d, glfwGetX11Window(ASys.window), &a);
    *w = a.width;
    *h = a.height;
}

// The first icon of the window's _NET_WM_ICON: width, height, then one
// ARGB value per pixel; empty when there is none.
std::vector<unsigned long> IconProperty() {
    Display* d = glfwGetX11Display();
    Atom icon = XInternAtom(d, "_NET_WM_ICON", False), type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, glfwGetX11Window(ASys.window), icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                           &count, &rest, &data) == Success &&
        data && format == 32) {
        const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
        out.assign(v, v + count);
    }
    if (data) XFree(data);
    return out;
}

}  // namespace

// The small window that holds a context while audio starts is never
// mapped: the desktop only ever sees the game's 800 x 600 window.
TEST(DesktopWindow, OnlyTheGameWindowIsEverShown) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs an X display";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    ASSERT_TRUE(StartUp());
    ASys.SwapAndPoll();
    XSync(d, False);
    std::set<Window> small, shown;
    std::vector<std::string> seen;
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == CreateNotify) {
            seen.push_back(std::to_string(e.xcreatewindow.width) + "x" + std::to_string(e.xcreatewindow.height));
            if (e.xcreatewindow.width == 256 && e.xcreatewindow.height == 128) small.insert(e.xcreatewindow.window);
        } else if (e.type == MapNotify) {
            shown.insert(e.xmap.window);
        }
    }
    XCloseDisplay(d);
    ASSERT_EQ(small.size(), 1u) << "the start-up window was not seen being made";
    EXPECT_EQ(shown.count(*small.begin()), 0u) << "the 256 x 128 start-up window was shown";
    EXPECT_EQ(shown.count(glfwGetX11Window(ASys.window)), 1u) << "the game window was never shown";
    ASys.Close();
}

// A host that holds the window back gets it shown only when it asks (or
// at the first frame), after the shape is settled.
TEST(DesktopWindow, HeldBackWindowShowsWhenAsked) {
    ASys.ShowLater = 1;
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(glfwGetWindowAttrib(ASys.window, GLFW_VISIBLE), 0) << "shown before its host asked";
    ASys.RestoreShape(640, 480, 0);
    EXPECT_EQ(glfwGetWindowAttrib(ASys.window, GLFW_VISIBLE), 0) << "shown by the re-shaping";
    ASys.ShowWindow_Sys();
    EXPECT_EQ(glfwGetWindowAttrib(ASys.window, GLFW_VISIBLE), 1);
    ASys.Close();
    ASys.ShowLater = 0;
}

// The window carries the game's icon (the same art the desktop files
// install), and keeps it when it is re-created.
TEST(DesktopWindow, EveryWindowCarriesTheGameIcon) {
    std::vector<unsigned char> png;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng::decode(png, w, h, std::string(QH_SOURCE_DIR) + "/Data/11/appicon.png"), 0u);
    ASSERT_TRUE(StartUp());
    snprintf(Core.home, sizeof Core.home, "%s", QH_SOURCE_DIR);
    Core.GameNum = 11;
    Core.LoadWindowIcon("appicon");
    for (int pass = 0; pass < 3; pass++) {
        std::vector<unsigned long> p = IconProperty();
        ASSERT_EQ(p.size(), 2 + (size_t)w * h) << "pass " << pass << ": no icon of the PNG's size";
        EXPECT_EQ(p[0], w);
        EXPECT_EQ(p[1], h);
        size_t differ = 0;
        for (size_t i = 0; i < (size_t)w * h; i++) {
            const unsigned char* c = &png[i * 4];
            unsigned long argb = ((unsigned long)c[3] << 24) | ((unsigned long)c[0] << 16) | (c[1] << 8) | c[2];
            if ((p[2 + i] & 0xffffffffUL) != argb) differ++;
        }
        EXPECT_EQ(differ, 0u) << "pass " << pass;
        ASys.FlipFull();   // re-created: full screen, then windowed again
    }
    ASys.Close();
}

// Leaving full screen gives back the shape it was entered from, and a
// saved shape comes back as it was (nonsense sizes keep 800 x 600).
TEST(DesktopWindow, ShapesComeBackFromFullScreenAndFromSettings) {
    ASSERT_TRUE(StartUp());
    ASys.SetScreen(640, 200);
    ASys.FlipFull();
    EXPECT_EQ(ASys.isFullscreen, 1);
    ASys.FlipFull();
    EXPECT_EQ(ASys.isFullscreen, 0);
    int w = 0, h = 0, full = -1;
    XSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 200);
    ASSERT_EQ(ASys.WindowShape(&w, &h, &full), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(full, 0);
    ASys.Close();

    struct Case { const char* what; int w, h, full; int wantW, wantH, wantFull; } cases[] = {
        {"older file: nothing kept", 0, 0, 0, 800, 600, 0},
        {"a portrait window", 576, 1000, 0, 576, 1000, 0},
        {"full screen from a wide window", 1200, 500, 1, 1200, 500, 1},
        {"too small", 20, 5000, 0, 800, 600, 0},
        {"absurd", 100000, -7, 1, 800, 600, 1},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(StartUp());
        ASys.RestoreShape(c.w, c.h, c.full);
        EXPECT_EQ(ASys.isFullscreen, c.wantFull) << c.what;
        if (c.wantFull) {
            ASSERT_EQ(ASys.WindowShape(&w, &h, &full), 1);
            EXPECT_EQ(full, 1) << c.what;
            ASys.FlipFull();   // leaving it gives the saved window shape
        }
        XSize(&w, &h);
        EXPECT_EQ(w, c.wantW) << c.what;
        EXPECT_EQ(h, c.wantH) << c.what;
        ASys.Close();
    }
}
