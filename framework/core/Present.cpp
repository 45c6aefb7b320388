// Present.cpp - frame presentation on the engine side: the hand-over of a
// finished update with its debug stats line, the render step and the
// virtual screen it derives, window size and full-screen requests.
#include <cstdio>
#include <string>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Virtual screen
//------------------------------------------------------------------------
// Virtual screen after a render: 800 (or 512 when taller than wide) units
// across; very tall or very wide surfaces lose 32 units at the top or left
// so layout keeps clear of the edge, while the projection stays untrimmed.
ZOLTCore::ViewFit ZOLTCore::FitView(float viewWidth, float ratio) {
    ViewFit v;
    if (!(ratio > 0)) ratio = 800.0f / 600.0f;
    v.w = viewWidth;
    v.rw2 = (int)(v.w / 2);
    v.h = viewWidth / ratio;
    v.rh2 = (int)(v.h / 2);
    v.nextWidth = 800;
    v.nextScale = 1;
    if (v.h > v.w) {
        v.nextWidth = 512;
        v.nextScale = 800.0f / 512.0f;
    }
    v.bump = 0;
    if (v.h > 2 * v.w) {
        v.bump = 1;
        v.h -= 32;
        v.rh2 -= 32;
    }
    if (v.w > 2 * v.h) {
        v.bump = 2;
        v.w -= 32;
        v.rw2 -= 32;
    }
    return v;
}

//------------------------------------------------------------------------
// [SECTION] Hand-over and render step
//------------------------------------------------------------------------
// End of an update: the debug stats line when enabled, then the frame's
// records go to the renderer and the list starts empty.
void ZOLTCore::BufferGame() {
    if (DebugMode == 1) {
        ResetDraw();
        SetSize(0.5f);
        if (UpdateCount == 59) UpdateCount = 60;
        if (RenderCount == 59) RenderCount = 60;
        char line[96];
        snprintf(line, sizeof line, "Update %ifps - Render %ifps - Polys %i", UpdateCount, RenderCount, PolyCountR);
        float y = ASys.ViewWidth / ASys.Ratio - (iBump == 1 ? 40 : 8);
        Text(8.0f, y, line, 0.0f);
    }
    ASys.RenderBuffer();
    PolyCountR = ASys.PolyCount;
    ASys.DrawTo = 0;
    ASys.CurBlend = 1;
}

// Draws the last handed-over frame and writes the virtual size of the
// frame just drawn into w and h. A skipped pass (no window, minimised)
// leaves every virtual-screen value as it was.
void ZOLTCore::RenderGame(float& w, float& h) {
    RenderCountLive += 1;
    int now = Mills();
    if (now >= RenderSec + 1000 || now <= RenderSec - 1000) {
        RenderSec = now;
        RenderCount = RenderCountLive;
        RenderCountLive = 0;
    }
    ASys.RenderSize = RenderSize;
    ASys.RenderSys(Overscan);
    if (ASys.RenderSkipped) return;

    ViewFit v = FitView(ASys.ViewWidth, ASys.Ratio);
    w = v.w;
    h = v.h;
    rw2 = v.rw2;
    rh2 = v.rh2;
    iBump = v.bump;
    ASys.ViewWidth = v.nextWidth;
    ASys.TargetScale = v.nextScale;
    ASys.offx = (float)rw2;
    ASys.offy = (float)rh2;
    zscrWide = (int)w;
    zscrHigh = (int)h;
    RealW = ASys.CanvasWidth;
    RealH = ASys.CanvasHeight;
    ViewScale = 2 / ASys.ViewWidth;
}

//------------------------------------------------------------------------
// [SECTION] Window requests
//------------------------------------------------------------------------
// Re-creates the window at w x h pixels.
void ZOLTCore::SetWindow(int w, int h) { ASys.SetScreen(w, h); }

// Switches between full screen and the window shape it was entered from.
void ZOLTCore::FlipFullscreen() { ASys.FlipFull(); }

void ZOLTCore::HoldWindowBack() { ASys.ShowLater = 1; }
void ZOLTCore::ShowWindow() { ASys.ShowWindow_Sys(); }
int ZOLTCore::WindowShape(int* w, int* h, int* full) { return ASys.WindowShape(w, h, full); }
void ZOLTCore::RestoreWindow(int w, int h, int full) { ASys.RestoreShape(w, h, full); }
int ZOLTCore::WindowChoices() { return ASys.WindowChoicesOn; }
void ZOLTCore::StartupDone() { ASys.StartupDone_Sys(); }

// The window icon from the data folder's name.png.
void ZOLTCore::LoadWindowIcon(const char* name) {
    std::string path = std::string(home) + "/Data/" + std::to_string(GameNum) + "/" + name + ".png";
    ASys.GetIconPNG(path.c_str());
}
