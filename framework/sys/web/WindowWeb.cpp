// WindowWeb.cpp - the window of a browser build: the page's canvas and its
// WebGL context, start-up, the browser-driven loop, the surface size and
// shutdown. The page owns placement and full screen (its button), so the
// window requests of the desktop have little to do here.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ZOLTSys.h"

namespace {

const char* const kCanvas = "#canvas";
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE Context = 0;
std::string LastError;

// The canvas stands for the window: sys code asks only whether there is one.
char CanvasToken;

// The browser took the context away (webglcontextlost) and has not given
// it back yet: nothing can be drawn meanwhile.
bool ContextLost = false;

bool (*LoopPass)() = nullptr;
void (*LoopDone)() = nullptr;

// One display frame of the page: one loop pass (which updates and renders
// on its own timers), then the browser shows what was drawn.
void LoopFrame() {
    if (LoopPass()) return;
    emscripten_cancel_main_loop();
    LoopDone();
    // The game was quit (its menu or key): the page says how to play again.
    EM_ASM({
        if (Module['onGameEnd']) Module['onGameEnd']();
    });
}

EM_BOOL OnContextLost(int, const void*, void*) {
    ContextLost = true;
    ASys.Debuglog("Renderer: graphics context lost, waiting for it to come back");
    return EM_TRUE;   // keeps the context restorable
}

// Everything made on the old context is gone: textures, buffers and
// programs are made again, from the pixels kept in memory, by the next
// render.
EM_BOOL OnContextRestored(int, const void*, void*) {
    ContextLost = false;
    ASys.ForgetTextures();
    ASys.Debuglog("Renderer: graphics context back, drawing again");
    return EM_TRUE;
}

}  // namespace

std::string ZOLTSys::WindowError() { return LastError; }

// Start-up: draw state, the WebGL context on the page's canvas, input.
// Audio waits for the player's first key press, click or tap: a browser
// lets a page make sound only after one.
void ZOLTSys::SysInit(const char* title) {
    StartState(title);
    // The page owns full screen (its button) and draws at the canvas's size.
    WindowChoicesOn = 0;
    SetScreen(800, 600);
    FlushKeys();
    InitFailed = window ? 0 : 1;
    if (InitFailed) {
        fprintf(stderr, "%s: no WebGL context could be made: %s\n", GameTitleSys, LastError.c_str());
        EM_ASM({
            if (Module['onNoWebGL']) Module['onNoWebGL']();
        });
        return;
    }
    Debuglog("Audio starts at the first key press, click or tap");
}

// Makes the WebGL context once; the canvas keeps it for the page's life.
// The size follows the page (SurfaceSize), not w x h.
void ZOLTSys::SetScreen(int w, int h) {
    if (Context > 0) return;
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.alpha = 0;
    a.depth = 1;
    a.stencil = 0;
    a.antialias = 0;
    a.premultipliedAlpha = 0;
    a.preserveDrawingBuffer = 0;
    a.majorVersion = 1;
    a.minorVersion = 0;
    a.enableExtensionsByDefault = 0;
    Context = emscripten_webgl_create_context(kCanvas, &a);
    if (Context <= 0) {
        LastError = "WebGL is not available (" + std::to_string((int)Context) + ")";
        Debuglog("ERRORRZ");
        Context = 0;
        return;
    }
    emscripten_webgl_make_context_current(Context);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_TRUE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_TRUE, OnContextRestored);
    window = reinterpret_cast<GLFWwindow*>(&CanvasToken);
    CanvasWidth = w;
    CanvasHeight = h;
    HookInputEvents();
    Debuglog("Opened Window");
}

// The canvas is on the page from the start.
void ZOLTSys::ShowWindow_Sys() { WindowShown = 1; }

// The page, not the game, decides the canvas's shape: there is none to
// keep or restore.
int ZOLTSys::WindowShape(int*, int*, int*) { return 0; }
void ZOLTSys::RestoreShape(int, int, int) {}

// A page's icon is its own (index.html).
void ZOLTSys::SetIcon_Sys(const std::vector<unsigned char>&, int, int) {}

// Drawing smaller and enlarging is a desktop choice for software GL; the
// page always draws at the canvas's own size.
void ZOLTSys::TargetSize(float, int cw, int ch, int* tw, int* th) {
    *tw = cw;
    *th = ch;
}
int ZOLTSys::AutoSizeStep(AutoSize&, int, int, double) { return 0; }
int ZOLTSys::AutoDirectStep(AutoSize&, double) { return 1; }
bool ZOLTSys::BeginTarget(int, int) { return false; }
void ZOLTSys::EndTarget() {}
void ZOLTSys::ForgetTarget() {}

// A lost context comes back by itself (OnContextRestored): nothing to
// re-create here.
void ZOLTSys::RecoverWindow() {}

// Full screen is the page's button (a browser grants it only from a
// player's gesture); the key does nothing here.
void ZOLTSys::FlipFull() {}

void ZOLTSys::HiResRender() {
    if (Context > 0) emscripten_webgl_make_context_current(Context);
}

void ZOLTSys::Force1920() {}

// The first frame of the game proper is drawn: the page's loading bar goes.
void ZOLTSys::StartupDone_Sys() {
    EM_ASM({
        if (Module['onGameReady']) Module['onGameReady']();
    });
}

void ZOLTSys::Close() {
    Debuglog("Closing OpenAL Audio");
    CloseAudio();
    Debuglog("Closing OpenGL Window");
    FinishScreenshots();
    if (Context > 0) {
        ForgetTextures();
        emscripten_webgl_destroy_context(Context);
    }
    Context = 0;
    window = nullptr;
}

// The canvas's drawing buffer follows its size on the page (in device
// pixels), so the browser never scales the picture.
void ZOLTSys::SurfaceSize(int& w, int& h) {
    w = h = 0;
    if (!window || ContextLost) return;
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size(kCanvas, &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return;
    double ratio = emscripten_get_device_pixel_ratio();
    if (!(ratio > 0)) ratio = 1;
    w = (int)(cssW * ratio + 0.5);
    h = (int)(cssH * ratio + 0.5);
    int bw = 0, bh = 0;
    emscripten_get_canvas_element_size(kCanvas, &bw, &bh);
    if (w > 0 && h > 0 && (bw != w || bh != h)) emscripten_set_canvas_element_size(kCanvas, w, h);
}

// The browser shows the frame when the display-frame callback returns.
void ZOLTSys::ShowFrame() {}

// Page events arrive between display frames, through the callbacks.
void ZOLTSys::PollWindowEvents() {}

// A page is closed by the browser, never by the game's own request.
int ZOLTSys::CloseRequested_Sys() { return 0; }

// A page must not block: the browser paces the loop by display frames.
void ZOLTSys::SleepMs(int) {}

void ZOLTSys::SwapAndPoll() {}

// The page drives the loop: one pass per display frame, nothing blocks.
// Launch does not return to main (the page lives on).
void ZOLTSys::RunLoop(bool (*pass)(), void (*done)()) {
    LoopPass = pass;
    LoopDone = done;
    emscripten_set_main_loop(LoopFrame, 0, 1);
}
