// NullWindow.cpp - the headless backend's window side: a virtual 800 x 600
// screen that is never shown. Drawing lists are built and handed over as
// usual, but nothing reaches a GPU; input reads no device (a driver
// injects snapshots); screenshots have no frame to read.
#include "Backend.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Window
//------------------------------------------------------------------------
// Start-up: draw state and sound (which finds no device), no window. The
// render pass skips its work while there is no window.
void ZOLTSys::SysInit(const char* title) {
    StartState(title);
    SetScreen(WindowedW, WindowedH);
    InitAudio();
    FlushKeys();
    InitFailed = 0;
    Debuglog("Headless: no window, no GPU, no sound device");
}

void ZOLTSys::SetScreen(int w, int h) {
    CanvasWidth = w;
    CanvasHeight = h;
    SurfaceW = w;
    SurfaceH = h;
}

void ZOLTSys::RecoverWindow() {}
std::string ZOLTSys::WindowError() { return std::string(); }
void ZOLTSys::FlipFull() {}
void ZOLTSys::ShowWindow_Sys() { WindowShown = 1; }
// No keyboard: nothing asks to quit.
int ZOLTSys::QuitKeySeen_Sys() { return 0; }
int ZOLTSys::WindowShape(int*, int*, int*) { return 0; }
void ZOLTSys::RestoreShape(int, int, int) {}
// Nothing shows a loading screen here: nothing to tell.
void ZOLTSys::StartupDone_Sys() {}
void ZOLTSys::SetIcon_Sys(const std::vector<unsigned char>&, int, int) {}
void ZOLTSys::HiResRender() {}
void ZOLTSys::Force1920() {}

void ZOLTSys::Close() {
    Debuglog("Closing OpenAL Audio");
    CloseAudio();
    Debuglog("Closing OpenGL Window");
}

// No window: no surface, so a render pass draws nothing.
void ZOLTSys::SurfaceSize(int& w, int& h) { w = h = 0; }
void ZOLTSys::ShowFrame() {}
void ZOLTSys::PollWindowEvents() {}
int ZOLTSys::CloseRequested_Sys() { return 0; }
void ZOLTSys::SwapAndPoll() {}

void ZOLTSys::RunLoop(bool (*pass)(), void (*done)()) {
    while (pass()) {
    }
    done();
}

//------------------------------------------------------------------------
// [SECTION] Drawing
//------------------------------------------------------------------------
void ZOLTSys::TargetSize(float, int cw, int ch, int* tw, int* th) {
    *tw = cw;
    *th = ch;
}
int ZOLTSys::AutoSizeStep(AutoSize&, int, int, double) { return 0; }
int ZOLTSys::AutoDirectStep(AutoSize&, double) { return 1; }
bool ZOLTSys::BeginTarget(int, int) { return false; }
void ZOLTSys::EndTarget() {}
void ZOLTSys::ForgetTarget() {}

void gpu::BeginPass(ZOLTSys&, int, int, const float*, float, float, bool) {}
void gpu::Texturing(bool) {}
void gpu::SetBlend(int) {}
void gpu::EndPass() {}
void gpu::Finish() {}
void gpu::BindTexture(unsigned&, bool, const unsigned char*, int, bool) {}
void gpu::DeleteTexture(unsigned& id) { id = 0; }
bool gpu::BeginCutOut(ZOLTSys&) { return false; }
void gpu::EndCutOut() {}
void gpu::ClearDepth() {}
void gpu::DepthTest(bool) {}
void gpu::DrawQuads(const GpuVertex*, int, bool, int) {}
void gpu::Forget() {}

// There is no frame: reads black.
void gpu::ReadPixels(int, int, int w, int h, unsigned char* out) {
    for (long i = 0; i < (long)w * h * 4; i++) out[i] = 0;
}

//------------------------------------------------------------------------
// [SECTION] Input
//------------------------------------------------------------------------
// No device: everything reads up. The window counts as focused, so a
// headless run is never paused for lack of focus.
void ZOLTSys::ReadInputDevices(InputSnapshot& s) {
    s = InputSnapshot();
    s.Focused = 1;
}
void ZOLTSys::HookInputEvents() {}
void ZOLTSys::QueueText(unsigned) {}
void ZOLTSys::BumpCursorSys() {}

//------------------------------------------------------------------------
// [SECTION] Screenshots
//------------------------------------------------------------------------
// No frame is ever drawn, so there is none to keep.
void ZOLTSys::CaptureScreenshotFrame() {}
void ZOLTSys::PumpScreenshots() {}
void ZOLTSys::HandOverScreenshot() {}
void ZOLTSys::FinishScreenshots() {}
