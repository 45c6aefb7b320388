// Window.cpp - the one window and its OpenGL context: start-up in order,
// (re)creation, full-screen toggle, buffer swap and shutdown.
//
// Notes: re-creating the window destroys its context and every texture
// object with it; the renderers are told to forget theirs first.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Error reporting
//------------------------------------------------------------------------
namespace {

int GlfwReady = 0;        // glfwInit succeeded and glfwTerminate has not run
int InStartup = 0;        // SysInit is running: errors are held back
std::string HeldError;    // first window-system error held during start-up
std::string LastError;    // the latest window-system error
int WindowsMade = 0;      // window creations asked for so far
int Recovering = 0;       // inside the 800 x 600 fallback
int MakingStandIn = 0;    // creating the small start-up window
// The window icon, handed to every window as it is made.
std::vector<unsigned char> IconPixels;
int IconW = 0, IconH = 0;

// 1 when creation number n is to fail: QUILLHOP_TEST_FAIL_WINDOW lists
// creation numbers ("3" or "3,4"), so tests can make a re-creation fail.
int ForcedFailure(int n) {
    const char* list = getenv("QUILLHOP_TEST_FAIL_WINDOW");
    if (!list) return 0;
    for (const char* p = list; *p;) {
        char* end = nullptr;
        long v = strtol(p, &end, 10);
        if (end == p) {
            p++;
            continue;
        }
        if (v == n) return 1;
        p = end;
    }
    return 0;
}

}  // namespace

// The drawable's size as the window system last reported it: asking for
// it costs a round trip to the display server, every frame.
static void OnFramebufferSize(GLFWwindow* w, int width, int height) {
    if (w != ASys.window) return;
    ASys.SurfaceW = width;
    ASys.SurfaceH = height;
}

// Prints a window-system error on standard error. During start-up only the
// first is kept: a failed start then prints one line with its reason
// instead of a cascade of follow-on errors.
static void error_callback(int, const char* description) {
    LastError = description ? description : "";
    if (InStartup) {
        if (HeldError.empty()) HeldError = LastError;
        return;
    }
    fprintf(stderr, "Error: %s\n", LastError.c_str());
}

// The latest window-system error, or "" when there was none.
std::string ZOLTSys::WindowError() { return LastError; }

//------------------------------------------------------------------------
// [SECTION] Placement
//------------------------------------------------------------------------
// Centred on the monitor, but kept on its work area: a window taller or
// wider than the screen would otherwise start above or left of it, with
// its title bar out of reach.
void ZOLTSys::WindowPlacement(int w, int h, const int monitor[4], const int area[4], const int frame[4], int* x,
                              int* y) {
    long long px = (long long)monitor[0] + monitor[2] / 2 - w / 2;
    long long py = (long long)monitor[1] + monitor[3] / 2 - h / 2;
    if (area[2] > 0 && area[3] > 0) {
        // Far edges first, so that the near edges (the title bar) win.
        px = std::min(px, (long long)area[0] + area[2] - frame[2] - w);
        py = std::min(py, (long long)area[1] + area[3] - frame[3] - h);
        px = std::max(px, (long long)area[0] + frame[0]);
        py = std::max(py, (long long)area[1] + frame[1]);
    }
    *x = (int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, px));
    *y = (int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, py));
}

// Moves a new window to its place on the monitor.
static void PlaceOnMonitor(GLFWwindow* window, GLFWmonitor* monitor, const GLFWvidmode* mode, int w, int h) {
    int m[4] = {0, 0, mode->width, mode->height};
    glfwGetMonitorPos(monitor, &m[0], &m[1]);
    int area[4] = {0, 0, 0, 0};
    glfwGetMonitorWorkarea(monitor, &area[0], &area[1], &area[2], &area[3]);
    // The frame is known only under a window manager; it reads 0 otherwise.
    int frame[4] = {0, 0, 0, 0};
    glfwGetWindowFrameSize(window, &frame[0], &frame[1], &frame[2], &frame[3]);
    int x = 0, y = 0;
    ZOLTSys::WindowPlacement(w, h, m, area, frame, &x, &y);
    glfwSetWindowPos(window, x, y);
}

//------------------------------------------------------------------------
// [SECTION] Start-up and shutdown
//------------------------------------------------------------------------
// Start-up: window system, draw state, a small window while the audio
// device starts, then the 800 x 600 game window.
void ZOLTSys::SysInit(const char* title) {
    StartState(title);
    // NOTE: the callback goes in before glfwInit so the reason an init
    // fails (no DISPLAY, say) is kept too.
    InStartup = 1;
    HeldError.clear();
    glfwSetErrorCallback(error_callback);
    GlfwReady = glfwInit() ? 1 : 0;
    if (!GlfwReady) Debuglog("Initialisation Failed");
    // The small window only holds a context while the audio device
    // starts: it is never shown, so nothing flashes up before the game.
    MakingStandIn = 1;
    SetScreen(256, 128);
    MakingStandIn = 0;
    // Without a window there is no game: no audio, no second attempt.
    if (window) {
        InitAudio();
        SetScreen(WindowedW, WindowedH);
    }
    // The input layer owns the key tables and key names.
    FlushKeys();
    InitFailed = window ? 0 : 1;
    InStartup = 0;
    if (InitFailed) {
        fprintf(stderr, "%s: no window could be opened: %s\n", GameTitleSys,
                HeldError.empty() ? "unknown reason" : HeldError.c_str());
    } else if (!HeldError.empty()) {
        fprintf(stderr, "Error: %s\n", HeldError.c_str());
    }
    fflush(stderr);
}

// (Re)creates the window: w x h centred, or the monitor's mode when full
// screen. A failure logs "ERRORRZ" and leaves no window.
void ZOLTSys::SetScreen(int w, int h) {
    if (!GlfwReady) {
        Debuglog("ERRORRZ");
        InitFailed = 1;
        return;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    // Hidden: the stand-in always, the game window while its host still
    // settles its shape (it shows it later).
    bool hide = MakingStandIn || (ShowLater && !WindowShown);
    glfwWindowHint(GLFW_VISIBLE, hide ? GLFW_FALSE : GLFW_TRUE);
    if (isFullscreen == 0 && !MakingStandIn && w > 0 && h > 0) {
        WindowedW = w;
        WindowedH = h;
    }
    if (window) {
        ForgetTextures();
        glfwDestroyWindow(window);
        window = nullptr;
    }
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (ForcedFailure(++WindowsMade)) {
        LastError = "window creation refused by QUILLHOP_TEST_FAIL_WINDOW";
        Debuglog("Window: creation refused by QUILLHOP_TEST_FAIL_WINDOW");
    } else if (isFullscreen == 0 || !mode) {
        window = glfwCreateWindow(w, h, GameTitleSys, nullptr, nullptr);
        if (window) {
            if (mode) PlaceOnMonitor(window, monitor, mode, w, h);
            Debuglog("Opened Window");
        }
    } else {
        window = glfwCreateWindow(mode->width, mode->height, GameTitleSys, monitor, nullptr);
        if (window) {
            // Without a window manager a full-screen window never gets the
            // focus on its own, and the game freezes while unfocused.
            glfwFocusWindow(window);
            Debuglog("Opened Fullscreen");
        }
    }
    CanvasWidth = w;
    CanvasHeight = h;
    if (!window) {
        Debuglog("ERRORRZ");
        if (InStartup) InitFailed = 1;
        else if (!Recovering) RecoverWindow();
        return;
    }
    // A full-screen window is shown as it is made, whatever the hint.
    if (!MakingStandIn && (!hide || isFullscreen) && !WindowShown) {
        WindowShown = 1;
        Debuglog("Window shown");
    }
    if (!IconPixels.empty()) {
        GLFWimage icon{IconW, IconH, IconPixels.data()};
        glfwSetWindowIcon(window, 1, &icon);
    }
    glfwMakeContextCurrent(window);
    glfwGetFramebufferSize(window, &SurfaceW, &SurfaceH);
    glfwSetFramebufferSizeCallback(window, OnFramebufferSize);
    glViewport(0, 0, w, h);
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    glfwSetInputMode(window, GLFW_STICKY_KEYS, GLFW_FALSE);
    glfwSetInputMode(window, GLFW_STICKY_MOUSE_BUTTONS, GLFW_FALSE);
    HookInputEvents();
}

// A window that could not be re-created during play: fall back to an
// 800 x 600 window; if even that fails, WindowLost tells the loop to save
// and quit.
void ZOLTSys::RecoverWindow() {
    Recovering = 1;
    isFullscreen = 0;
    SetScreen(800, 600);
    Recovering = 0;
    if (window) {
        Debuglog("Window: re-creation failed, fell back to 800 x 600");
        return;
    }
    WindowLost = 1;
    Debuglog(fstrSys("Window: none could be re-created: %s", LastError.c_str()));
}

// Toggles full screen; leaving it gives back the window shape it was
// entered from.
void ZOLTSys::FlipFull() {
    isFullscreen = 1 - isFullscreen;
    SetScreen(WindowedW, WindowedH);
}

// Shows a window that was made hidden.
void ZOLTSys::ShowWindow_Sys() {
    if (!window || WindowShown) return;
    glfwShowWindow(window);
    WindowShown = 1;
    Debuglog("Window shown");
}

int ZOLTSys::WindowShape(int* w, int* h, int* full) {
    if (!window) return 0;
    *w = WindowedW;
    *h = WindowedH;
    *full = isFullscreen;
    // A plain window may have been resized by the player since it was made.
    if (!isFullscreen) {
        int cw = 0, ch = 0;
        glfwGetWindowSize(window, &cw, &ch);
        if (cw > 0 && ch > 0) {
            *w = cw;
            *h = ch;
        }
    }
    return 1;
}

void ZOLTSys::RestoreShape(int w, int h, int full) {
    if (w >= 160 && h >= 160 && w <= 16384 && h <= 16384) {
        WindowedW = w;
        WindowedH = h;
    }
    if (!window) return;
    int cw = 0, ch = 0;
    glfwGetWindowSize(window, &cw, &ch);
    full = full ? 1 : 0;
    if (full == isFullscreen && (full || (cw == WindowedW && ch == WindowedH))) return;
    isFullscreen = full;
    SetScreen(WindowedW, WindowedH);
}

void ZOLTSys::SetIcon_Sys(const std::vector<unsigned char>& rgba, int w, int h) {
    if (w <= 0 || h <= 0 || rgba.size() != (size_t)w * h * 4) return;
    IconPixels = rgba;
    IconW = w;
    IconH = h;
    if (window) {
        GLFWimage icon{IconW, IconH, IconPixels.data()};
        glfwSetWindowIcon(window, 1, &icon);
    }
}

// Makes the window's context current again.
void ZOLTSys::HiResRender() {
    if (window) glfwMakeContextCurrent(window);
}

// Kept for games that call it; it has no effect.
void ZOLTSys::Force1920() {}

// A desktop window shows its loading screen itself: nothing to tell.
void ZOLTSys::StartupDone_Sys() {}

// Shutdown: audio first, then the window and the window system.
void ZOLTSys::Close() {
    Debuglog("Closing OpenAL Audio");
    CloseAudio();
    Debuglog("Closing OpenGL Window");
    FinishScreenshots();
    if (window) {
        ForgetTextures();
        glfwDestroyWindow(window);
        window = nullptr;
    }
    if (GlfwReady) glfwTerminate();
    GlfwReady = 0;
}

// The window's drawable size in pixels (0 x 0 with no window or minimised).
void ZOLTSys::SurfaceSize(int& w, int& h) {
    w = h = 0;
    if (!window) return;
    w = SurfaceW;
    h = SurfaceH;
}

// Shows the frame just drawn.
void ZOLTSys::ShowFrame() {
    if (!window) return;
    glfwSwapInterval(1);
    glfwSwapBuffers(window);
}

int ZOLTSys::CloseRequested_Sys() { return window && glfwWindowShouldClose(window) ? 1 : 0; }

// Lets the window system deliver its events to the callbacks.
void ZOLTSys::PollWindowEvents() {
    if (window) glfwPollEvents();
}

// Shows the frame just drawn and lets the window system deliver events.
void ZOLTSys::SwapAndPoll() {
    if (!window) return;
    ShowWindow_Sys();
    glfwSwapInterval(1);
    glfwSwapBuffers(window);
    glfwPollEvents();
}

// The desktop loop: passes back to back (each pass paces itself).
void ZOLTSys::RunLoop(bool (*pass)(), void (*done)()) {
    while (pass()) {
    }
    done();
}
