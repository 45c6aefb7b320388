// Window.cpp - the one window and its OpenGL context: start-up in order,
// (re)creation, full-screen toggle, buffer swap and shutdown.
//
// Notes: re-creating the window destroys its context and every texture
// object with it; the renderers are told to forget theirs first.
#include <GLFW/glfw3.h>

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
            if (mode) glfwSetWindowPos(window, mode->width / 2 - w / 2, mode->height / 2 - h / 2);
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
