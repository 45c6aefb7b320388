// Present.cpp - the render pass: hand-over copy, surface size, clear-colour
// fade, projection with overscan, dispatch of every record to its
// renderer, blend changes, wireframe, the screenshot hook and the swap.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Backend.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Hand-over
//------------------------------------------------------------------------
// Copies the update's records into the renderer's list in one block.
void ZOLTSys::RenderBuffer() {
    int n = DrawTo;
    if (n < 0) n = 0;
    if (n > kDrawListRecords) n = kDrawListRecords;
    DrawToRT = n;
    memcpy(DrawR, Draw, sizeof(double) * kDrawSlots * (size_t)n);
    HandOvers++;
    ReleaseDue();
}

//------------------------------------------------------------------------
// [SECTION] Arithmetic of the pass
//------------------------------------------------------------------------
// One render's step of a clear-colour channel toward its target: a
// 1/divisor share of the gap, snapping once the whole gap is below 2.
float ZOLTSys::FadeChannel(float now, float target, float divisor) {
    if (!(divisor >= 1)) divisor = 1;
    now = now - (now - target) / divisor;
    if (std::fabs(std::trunc(now - target)) < 2) now = target;
    return now;
}

// Scale from record units to device coordinates: the virtual width spans
// the surface, and overscan ov leaves ov / 4 of the width free per side.
void ZOLTSys::OverscanScale(float ov, float viewWidth, float ratio, float& sx, float& sy) {
    sx = (2 - ov) / viewWidth;
    sy = -(2 - ov * ratio) / viewWidth * ratio;
}

//------------------------------------------------------------------------
// [SECTION] Render pass
//------------------------------------------------------------------------
// Draws DrawR to the window and shows it. A missing window or an empty
// (minimised) surface skips the drawing.
void ZOLTSys::RenderSys(float ov) {
    RenderSkipped = 1;
    LastOverscan = ov;
    if (!window) return;
    int fw = 0, fh = 0;
    SurfaceSize(fw, fh);
    if (fw <= 0 || fh <= 0) {
        PollWindowEvents();
        return;
    }
    RenderSkipped = 0;
    ShowWindow_Sys();   // a host that held the window back has a frame now

    RenderMode = DrawSet[49] == 1 ? 1 : 0;
    CanvasWidth = fw;
    CanvasHeight = fh;
    Ratio = (1.0f / CanvasHeight) * CanvasWidth;
    // Drawn smaller and enlarged by a whole factor when the setting (or
    // the automatic choice) asks for it and the window has room for one.
    auto start = std::chrono::steady_clock::now();
    int tw = fw, th = fh;
    TargetSize(ViewWidth, fw, fh, &tw, &th);
    bool smaller = tw < fw || th < fh;

    for (int c = 0; c < 3; c++) DrawSet[21 + c] = FadeChannel(DrawSet[21 + c], DrawSet[24 + c], DrawSet[27]);
    float clear[3] = {DrawSet[21] / 255, DrawSet[22] / 255, DrawSet[23] / 255};
    float sx, sy;
    OverscanScale(ov, ViewWidth, Ratio, sx, sy);
    int n = DrawToRT;
    if (n > kDrawRSize / kDrawSlots) n = kDrawRSize / kDrawSlots;
    // The clear colour as the surface will hold it (channels rounded to
    // bytes), with any leading full-surface rectangles folded in.
    unsigned char held[3];
    for (int c = 0; c < 3; c++) {
        float v = std::round(DrawSet[21 + c]);
        held[c] = (unsigned char)(v > 0 ? (v < 255 ? v : 255) : 0);
    }
    FoldedCount = ClearFold(n, sx, sy, held);
    if (FoldedCount > 0)
        for (int c = 0; c < 3; c++) clear[c] = held[c] / 255.0f;
    bool enlarge = smaller && (RenderSize == 2 || (RenderSize == 0 && Auto.reduced &&
                                                   !AutoDirectStep(Auto, Coverage(FoldedCount, n, sx, sy, kHeavyCover))));
    bool offscreen = enlarge && BeginTarget(tw, th);
    DrawnWidth = offscreen ? tw : fw;
    DrawnHeight = offscreen ? th : fh;
    gpu::BeginPass(*this, DrawnWidth, DrawnHeight, clear, sx, sy, Wireframe == 1);
    PassBlendMode(1);
    OverscanScaleX = 1 / (1 - ov / 2);
    OverscanScaleY = 1 / (1 - ov / 2 * Ratio);

    TexUse = -1;
    TriCount = 0;
    PolyCount = 0;
    ObjCount = 0;
    BatchCount = 0;
    UploadCount = 0;
    TrimmedCount = 0;
    BandCount = 0;
    CutOutCount = 0;
    CutDepthReady = 0;
    HiddenCount = 0;
    int blend = 1;
    for (int r = FoldedCount; r < n; r++) {
        int i = r * kDrawSlots;
        double k = DrawR[i];
        int kind = (k > -1e9 && k < 1e9) ? (int)k : 0;
        if (Invisible(i, blend)) {
            HiddenCount++;
            continue;
        }
        switch (kind) {
        case 1: RenderRect(i); break;
        case 2: RenderQuad(i); break;
        case 3: RenderOval(i); break;
        case 5: RenderFan(i); break;
        case 6: RenderTri(i); break;
        case 11: RenderImage(i); break;
        case 12: RenderQuadImage(i); break;
        case 13: RenderImageBlur(i); break;
        case 50: {
            if (TexUse != -1) CloseBatch();
            TexUse = -1;
            double m = DrawR[i + 1];
            if (m == 1 || m == 2 || m == 3) {
                gpu::SetBlend((int)m);
                PassBlendMode((int)m);
                blend = (int)m;
            }
            break;
        }
        default: break;
        }
    }
    CloseBatch();
    gpu::EndPass();
    if (offscreen) EndTarget();
    if (RenderSize == 0) {
        // Judged on the drawing itself, not on a swap that may wait for
        // the display.
        double workMs = 0;
        if (smaller && !offscreen && !Auto.reduced) {
            gpu::Finish();
            workMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        int was = Auto.reduced;
        AutoSizeStep(Auto, fw, fh, workMs);
        if (Auto.reduced && !was)
            Debuglog(fstrSys("Renderer: frames at %ix%i run late, drawing at %ix%i enlarged", fw, fh, tw, th));
    }

    // F10 held: keep the finished frame; it is read before the swap, after
    // which the back buffer's content is undefined on many drivers.
    if (IsBut(66) == 1) CaptureScreenshotFrame();
    ShowFrame();
    PumpScreenshots();
    if (FrameDelayMs < 0) {
        const char* v = getenv("QH_FRAME_DELAY_MS");
        FrameDelayMs = v ? atoi(v) : 0;
        if (FrameDelayMs < 0) FrameDelayMs = 0;
        if (FrameDelayMs > 1000) FrameDelayMs = 1000;
        if (FrameDelayMs > 0) Debuglog(fstrSys("Frame delay: %i ms per frame (QH_FRAME_DELAY_MS)", FrameDelayMs));
    }
    SleepMs(FrameDelayMs);
    LogFrameRate();
    PollWindowEvents();
}

// Test and benchmark switch (QH_FPS_LOG=1): once a second, the number of
// frames shown in that second.
void ZOLTSys::LogFrameRate() {
    if (FpsLog < 0) {
        const char* v = getenv("QH_FPS_LOG");
        FpsLog = v && atoi(v) == 1 ? 1 : 0;
    }
    if (!FpsLog) return;
    long long now = ClockMs();
    if (FpsSince == 0) {
        FpsSince = now;
        FpsFrames = 0;
        return;
    }
    FpsFrames++;
    if (now - FpsSince < 1000) return;
    Debuglog(fstrSys("Frame rate: %.1f frames a second", FpsFrames * 1000.0 / (double)(now - FpsSince)));
    FpsSince = now;
    FpsFrames = 0;
}

void ZOLTSys::RepaintDuringWait() {
    if (window) RenderSys(LastOverscan);
}

// Reads one pixel of the back buffer; (0, 0) is the top-left corner.
int ZOLTSys::ReadPixel(int x, int y, unsigned char rgba[4]) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    if (!window || x < 0 || y < 0 || x >= CanvasWidth || y >= CanvasHeight) return 0;
    gpu::ReadPixels(x, CanvasHeight - 1 - y, 1, 1, rgba);
    return 1;
}
