// Window.cpp - the one window and its OpenGL context: start-up in order,
// (re)creation, full-screen toggle, buffer swap and shutdown.
//
// Notes: re-creating the window destroys its context and every texture
// object with it; the renderers are told to forget theirs first.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Error reporting
//------------------------------------------------------------------------
// Prints a window-system error on standard error; start-up carries on.
static void error_callback(int, const char* description) {
    fprintf(stderr, "Error: %s\n", description ? description : "");
}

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
    snprintf(GameTitleSys, sizeof GameTitleSys, "%s", title ? title : "");
    FlushKeys();
    ViewWidth = 800;
    TargetScale = 1;
    // NOTE: the callback goes in before glfwInit so the reason an init
    // fails (no DISPLAY, say) is printed too.
    glfwSetErrorCallback(error_callback);
    if (!glfwInit()) Debuglog("Initialisation Failed");
    WhiteBlock.assign(256, 255);
    for (float& v : DrawSet) v = 0;
    DrawSet[27] = 1;
    for (int i = 0; i < 100; i++) iFrames[i] = -1;
    isFullscreen = 0;
    SetScreen(256, 128);
    InitAudio();
    SetScreen(800, 600);
    // The input layer owns the key tables and key names.
    FlushKeys();
    InitFailed = window ? 0 : 1;
}

// (Re)creates the window: w x h centred, or the monitor's mode when full
// screen. A failure logs "ERRORRZ" and leaves no window.
void ZOLTSys::SetScreen(int w, int h) {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    if (window) {
        ForgetTextures();
        glfwDestroyWindow(window);
        window = nullptr;
    }
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (isFullscreen == 0 || !mode) {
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
        InitFailed = 1;
        return;
    }
    glfwMakeContextCurrent(window);
    glViewport(0, 0, w, h);
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    glfwSetInputMode(window, GLFW_STICKY_KEYS, GLFW_FALSE);
    glfwSetInputMode(window, GLFW_STICKY_MOUSE_BUTTONS, GLFW_FALSE);
    HookInputEvents();
}

// Toggles full screen; leaving it always gives an 800 x 600 window.
void ZOLTSys::FlipFull() {
    isFullscreen = 1 - isFullscreen;
    SetScreen(800, 600);
}

// Makes the window's context current again.
void ZOLTSys::HiResRender() {
    if (window) glfwMakeContextCurrent(window);
}

// Kept for games that call it; it has no effect.
void ZOLTSys::Force1920() {}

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
    glfwTerminate();
}

// Shows the frame just drawn and lets the window system deliver events.
void ZOLTSys::SwapAndPoll() {
    if (!window) return;
    glfwSwapInterval(1);
    glfwSwapBuffers(window);
    glfwPollEvents();
}
