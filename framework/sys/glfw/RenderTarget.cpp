// RenderTarget.cpp - drawing a frame at the game's own size into an
// offscreen picture and scaling that to the window.
//
// Notes: a software rasteriser pays for every window pixel a frame
// covers, so a full-screen window costs several times what the game's
// 800-unit view needs. Drawn offscreen at the window's size divided by
// the largest whole factor that still leaves the view at least one pixel
// per unit, a frame's cost follows the game instead of the monitor; the
// picture is then enlarged by that whole factor with nearest filtering,
// so every offscreen pixel becomes an even k x k block: pixel art stays
// sharp and even, and text keeps at least the detail of the game's own
// size. The enlargement is one plain textured quad (no blending, no
// colour, no program), the cheapest full-window fill a software
// rasteriser has: measured, a fragment program doing sharp bilinear
// filtering cost four times as much.
//
// The render-size setting chooses: 0 automatic (window pixels until the
// frames there run late, then the smaller size until the window changes,
// but for frames that cover too little of it to pay for the enlargement),
// 1 always window pixels, 2 always the smaller size. A window less than
// twice the view's width has no smaller size and draws directly.
//
// Index
//   [SECTION] Size and the automatic choice
//   [SECTION] Offscreen target
//   [SECTION] Scaling to the window
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Size and the automatic choice
//------------------------------------------------------------------------
// The offscreen size for a cw x ch window showing viewWidth units
// across: the window divided by the largest whole factor k with at least
// one pixel per unit left (rounded up, so k times it covers the window);
// the window itself when k is 1.
void ZOLTSys::TargetSize(float viewWidth, int cw, int ch, int* tw, int* th) {
    *tw = cw;
    *th = ch;
    if (cw <= 0 || ch <= 0 || !(viewWidth >= 1)) return;
    int k = (int)(cw / viewWidth);
    if (k < 2) return;
    *tw = (cw + k - 1) / k;
    *th = (ch + k - 1) / k;
}

// One frame's step of the automatic choice. A new window size starts
// over at window pixels; there, a frame whose drawing took longer than
// kLateMs counts as late, and kLateLimit late frames among the last
// kWindowFrames switch to the smaller size for as long as the window keeps
// its size (switching back and forth would show as a jumping picture).
// Returns 1 when the next frame is to be drawn at the smaller size.
int ZOLTSys::AutoSizeStep(AutoSize& a, int cw, int ch, double workMs) {
    if (cw != a.w || ch != a.h) {
        a = AutoSize();
        a.w = cw;
        a.h = ch;
        return 0;
    }
    if (a.reduced) return 1;
    a.frames++;
    if (workMs > kLateMs) a.late++;
    if (a.frames >= kWindowFrames) {
        if (a.late >= kLateLimit) a.reduced = 1;
        a.frames = 0;
        a.late = 0;
    }
    return a.reduced;
}

int ZOLTSys::AutoDirectStep(AutoSize& a, double cover) {
    if (a.direct && cover > kHeavyCover) a.direct = 0;
    else if (!a.direct && cover < kLightCover) a.direct = 1;
    return a.direct;
}

namespace {

//------------------------------------------------------------------------
// [SECTION] Offscreen target
//------------------------------------------------------------------------
// The framebuffer object and the calls it needs, looked up once per
// context. Without them (a context below 3.0 without the extension)
// every frame is drawn at window size.
struct Target {
    bool looked = false, ok = false;
    unsigned fbo = 0, tex = 0, depth = 0;
    int w = 0, h = 0;
    PFNGLGENFRAMEBUFFERSPROC genF = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindF = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC texF = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkF = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delF = nullptr;
    PFNGLGENRENDERBUFFERSPROC genR = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindR = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC storeR = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC attachR = nullptr;
    PFNGLDELETERENDERBUFFERSPROC delR = nullptr;
} T;

template <typename F>
bool Look(F& f, const char* name) {
    f = (F)glfwGetProcAddress(name);
    return f != nullptr;
}

// Looks the calls up on first use in a context.
bool TargetCalls(ZOLTSys& s) {
    if (T.looked) return T.ok;
    T.looked = true;
    T.ok = Look(T.genF, "glGenFramebuffers") && Look(T.bindF, "glBindFramebuffer") &&
           Look(T.texF, "glFramebufferTexture2D") && Look(T.checkF, "glCheckFramebufferStatus") &&
           Look(T.delF, "glDeleteFramebuffers") && Look(T.genR, "glGenRenderbuffers") &&
           Look(T.bindR, "glBindRenderbuffer") && Look(T.storeR, "glRenderbufferStorage") &&
           Look(T.attachR, "glFramebufferRenderbuffer") && Look(T.delR, "glDeleteRenderbuffers");
    if (!T.ok) {
        s.Debuglog("Renderer: no offscreen targets in this context, frames drawn at window size");
        return false;
    }
    return true;
}

void DropTarget() {
    if (T.fbo) T.delF(1, &T.fbo);
    if (T.depth) T.delR(1, &T.depth);
    if (T.tex) glDeleteTextures(1, &T.tex);
    T.fbo = T.tex = T.depth = 0;
    T.w = T.h = 0;
}

// Makes the target w x h (colour and depth, for the cut-outs' depth
// ordering); false, with nothing left behind, when the driver refuses.
bool SizeTarget(ZOLTSys& s, int w, int h) {
    if (T.fbo && T.w == w && T.h == h) return true;
    DropTarget();
    glGenTextures(1, &T.tex);
    glBindTexture(GL_TEXTURE_2D, T.tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    T.genR(1, &T.depth);
    T.bindR(GL_RENDERBUFFER, T.depth);
    T.storeR(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    T.bindR(GL_RENDERBUFFER, 0);
    T.genF(1, &T.fbo);
    T.bindF(GL_FRAMEBUFFER, T.fbo);
    T.texF(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, T.tex, 0);
    T.attachR(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, T.depth);
    bool complete = T.checkF(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    T.bindF(GL_FRAMEBUFFER, 0);
    if (!complete) {
        s.Debuglog(s.fstrSys("Renderer: offscreen target %ix%i refused, frames drawn at window size", w, h));
        DropTarget();
        T.ok = false;
        return false;
    }
    T.w = w;
    T.h = h;
    s.Debuglog(s.fstrSys("Renderer: drawing at %ix%i, scaled to the window", w, h));
    return true;
}

}  // namespace

// Points the pass at the offscreen target of w x h; false (drawing goes
// to the window) when there is none.
bool ZOLTSys::BeginTarget(int w, int h) {
    if (!TargetCalls(*this) || !SizeTarget(*this, w, h)) return false;
    T.bindF(GL_FRAMEBUFFER, T.fbo);
    glViewport(0, 0, w, h);
    return true;
}

//------------------------------------------------------------------------
// [SECTION] Scaling to the window
//------------------------------------------------------------------------
// Back to the window, which gets the target's picture enlarged over all
// of it (every pixel written, so the window needs no clear).
void ZOLTSys::EndTarget() {
    T.bindF(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, CanvasWidth, CanvasHeight);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, T.tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The whole target spans the whole window: exactly k x k pixels per
    // target pixel where k divides the window, a hair less otherwise.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glEnd();
    glPopMatrix();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
}

// Forgets the target: its context is going away with the window.
void ZOLTSys::ForgetTarget() { T = Target(); }
