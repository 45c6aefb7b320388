// Draw.cpp - the draw state and the calls that append draw records.
//
// Nothing is drawn here: every call writes one 30-slot record into
// ASys.Draw, stamped with the current colours, rotation and depth, and the
// renderer turns the handed-over copy into triangles later.
//
// Notes: the list holds 16,666 records; anything appended beyond that in
// one update is dropped (the call returns the unchanged count).
//
// Index
//   [SECTION] Append step
//   [SECTION] Draw state
//   [SECTION] Clear colour
//   [SECTION] Shapes
//   [SECTION] Images
#include <cmath>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace {

// Clamps a colour or alpha value to 0..255 (NaN counts as 0).
float Clamp255(float v) {
    if (!(v > 0)) return 0;
    if (v > 255) return 255;
    return v;
}

// The view scale the size factors divide by; never zero.
float SafeViewScale() { return ViewScale > 0 ? ViewScale : 2.0f / 800.0f; }

// Current horizontal and vertical size factors as plain multipliers
// (the vertical one carries the stored negative sign).
double SizeX() { return (double)ASys.DrawSet[11] * SafeViewScale(); }
double SizeY() { return (double)ASys.DrawSet[12] * SafeViewScale(); }

// Slot base of the next record, or -1 when the list is full.
int NextBase() {
    if (ASys.DrawTo < 0 || ASys.DrawTo >= kDrawListRecords) return -1;
    return ASys.DrawTo * kDrawSlots;
}

// True when image slot img holds an image.
bool HasImage(int img) { return img >= 0 && img < kImageSlots && iFrames[img] != -1; }

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Append step
//------------------------------------------------------------------------
// Copies the draw state into the record starting at slot base.
void ZOLTCore::Getdef(int base) {
    if (base < 0 || base > kDrawListSize - kDrawSlots) return;
    double* r = ASys.Draw + base;
    const float* d = ASys.DrawSet;
    for (int i = 0; i <= 10; i++) r[10 + i] = d[i];
    r[21] = d[31];
    r[22] = d[32];
    r[23] = d[13];
    r[24] = d[14];
    r[25] = d[15];
}

namespace {

// Finishes the record at base: draw state in, count up. Returns the count.
int Finish(ZOLTCore* core, int base) {
    core->Getdef(base);
    ASys.DrawTo++;
    return ASys.DrawTo;
}

// Starts a record of kind centred on (x, y) with sizes sx, sy at base;
// null when the list is full.
double* StartCentred(int kind, float x, float y, double sx, double sy, int& base) {
    base = NextBase();
    if (base < 0) return nullptr;
    double* r = ASys.Draw + base;
    r[0] = kind;
    r[1] = x - rw2;
    r[2] = y - rh2;
    r[3] = sx;
    r[4] = sy;
    return r;
}

// Appends a centred box kind (rectangle, oval, fan) of w x h at (x, y).
int AppendBox(ZOLTCore* core, int kind, float x, float y, float w, float h) {
    int base;
    if (!StartCentred(kind, x, y, SizeX() * w, SizeY() * h, base)) return ASys.DrawTo;
    return Finish(core, base);
}

// Appends a kind given by n corners (x, y pairs), relative to the centre;
// a textured kind also names its image slot and frame.
int AppendCorners(ZOLTCore* core, int kind, const float* xy, int n, int img = -1, int frame = 0) {
    int base = NextBase();
    if (base < 0) return ASys.DrawTo;
    double* r = ASys.Draw + base;
    r[0] = kind;
    for (int i = 0; i < n; i++) {
        r[1 + 2 * i] = xy[2 * i] - rw2;
        r[2 + 2 * i] = xy[2 * i + 1] - rh2;
    }
    if (img >= 0) {
        r[28] = img;
        r[29] = frame;
    }
    return Finish(core, base);
}

// Appends an image kind centred on (x, y) at the draw size, which image
// records carry in image units (times the virtual-width scale).
int AppendImage(ZOLTCore* core, int kind, int img, float x, float y, double frame) {
    int base;
    double* r = StartCentred(kind, x, y, (double)ASys.DrawSet[11] * ASys.TargetScale,
                             (double)ASys.DrawSet[12] * ASys.TargetScale, base);
    if (!r) return ASys.DrawTo;
    if (kind == 11) r[27] = frame;  // plain images also keep the frame here
    r[28] = img;
    r[29] = frame;
    return Finish(core, base);
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Draw state
//------------------------------------------------------------------------
// Restores colours, rotation, thickness, size and depth; the clear colour,
// smoothing, blend and font stay as they are.
void ZOLTCore::ResetDraw() {
    float* d = ASys.DrawSet;
    for (int i = 0; i < 8; i++) d[i] = 255;
    d[8] = 0;
    d[9] = 0.5f;
    d[11] = 1.0f / SafeViewScale();
    d[12] = -1.0f / SafeViewScale();
    d[31] = 0.5f;
    d[32] = 0.5f;
}

void ZOLTCore::SetSize(float s) { SetSize(s, s); }

void ZOLTCore::SetSize(float sx, float sy) {
    ASys.DrawSet[11] = sx / SafeViewScale();
    ASys.DrawSet[12] = -(sy / SafeViewScale());
}

void ZOLTCore::SetRot(float degrees) { ASys.DrawSet[8] = degrees; }

// Stores half the thickness; anything thinner than 0.05 becomes 0.05.
void ZOLTCore::SetLineThickness(float t) {
    if (!(t >= 0.05f)) t = 0.05f;
    ASys.DrawSet[9] = t * 0.5f;
}
void ZOLTCore::Width(float t) { SetLineThickness(t); }
void ZOLTCore::Thick(float t) { SetLineThickness(t); }
void ZOLTCore::SetLineWidth(float t) { SetLineThickness(t); }
void ZOLTCore::SetLineThick(float t) { SetLineThickness(t); }

// Sets both colours to (r, g, b), alphas unchanged.
void ZOLTCore::SetCol(float r, float g, float b) {
    float* d = ASys.DrawSet;
    d[1] = d[5] = Clamp255(r);
    d[2] = d[6] = Clamp255(g);
    d[3] = d[7] = Clamp255(b);
}

void ZOLTCore::SetCol(float r, float g, float b, float a) {
    SetCol(r, g, b);
    SetAlpha(a);
}

// Two colours: the first is the top one (colour B), the second the bottom.
void ZOLTCore::SetGradient(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2) {
    float* d = ASys.DrawSet;
    d[4] = Clamp255(a1 * 255);
    d[5] = Clamp255(r1);
    d[6] = Clamp255(g1);
    d[7] = Clamp255(b1);
    d[0] = Clamp255(a2 * 255);
    d[1] = Clamp255(r2);
    d[2] = Clamp255(g2);
    d[3] = Clamp255(b2);
}

void ZOLTCore::SetAlpha(float a) { ASys.DrawSet[0] = ASys.DrawSet[4] = Clamp255(a * 255); }
void ZOLTCore::Alpha(float a) { SetAlpha(a); }

// Palette colour by n % 10; a negative remainder gives white.
void ZOLTCore::Ink(int n) {
    static const float kInk[10][3] = {
        {0, 0, 0}, {255, 0, 0}, {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
        {0, 255, 255}, {0, 0, 255}, {180, 0, 255}, {255, 0, 180}, {255, 255, 255},
    };
    int i = n % 10;
    if (i < 0) i = 9;
    SetCol(kInk[i][0], kInk[i][1], kInk[i][2], 1);
}

void ZOLTCore::InkRot(double h) { HSV2RGB(h, 1, 1); }
void ZOLTCore::InkRot(double h, double s) { HSV2RGB(h, s, 1); }
void ZOLTCore::InkRot(double h, double s, double v) { HSV2RGB(h, s, v); }

// Hue (degrees), saturation and value to the current colour, opaque.
void ZOLTCore::HSV2RGB(double h, double s, double v) {
    if (s <= 0) {
        SetCol((float)(v * 255), (float)(v * 255), (float)(v * 255), 1);
        return;
    }
    h = std::isfinite(h) ? std::fmod(h, 360.0) : 0.0;
    if (h >= 360) h = 0;
    double sector = h / 60;
    int i = (int)sector;
    double f = sector - i;
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r, g, b;
    switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    SetCol((float)(r * 255), (float)(g * 255), (float)(b * 255), 1);
}

// The depth pair travels in the records; drawing order is append order.
void ZOLTCore::SetDepth(float d) { SetDepth(d, d); }
void ZOLTCore::Depth(float d) { SetDepth(d, d); }
void ZOLTCore::SetDepth(float d1, float d2) {
    ASys.DrawSet[31] = d1;
    ASys.DrawSet[32] = d2;
}
void ZOLTCore::Depth(float d1, float d2) { SetDepth(d1, d2); }

// Appends a blend change unless that mode is already in force.
void ZOLTCore::SetBlend(int mode) {
    if (mode == ASys.CurBlend) return;
    int base = NextBase();
    if (base < 0) return;
    ASys.Draw[base] = 50;
    ASys.Draw[base + 1] = mode;
    Finish(this, base);
    ASys.CurBlend = mode;
}

// 1 selects smooth (linear) texture filtering at render time.
void ZOLTCore::Smooth(int n) { ASys.DrawSet[49] = (float)n; }
void ZOLTCore::SetSmooth(int n) { Smooth(n); }

void ZOLTCore::SetFont(int n) { ASys.FontImage = n; }

//------------------------------------------------------------------------
// [SECTION] Clear colour
//------------------------------------------------------------------------
namespace {

// Sets the clear colour now and its target, with no fade.
void SetClearNow(float r, float g, float b) {
    float* d = ASys.DrawSet;
    d[21] = d[24] = Clamp255(r);
    d[22] = d[25] = Clamp255(g);
    d[23] = d[26] = Clamp255(b);
    d[27] = 1;
}

}  // namespace

void ZOLTCore::SetCLS(float r, float g, float b) { SetClearNow(r, g, b); }
void ZOLTCore::CLS(float r, float g, float b) { SetClearNow(r, g, b); }

// Glides the clear colour toward (r, g, b) by 1/speed per render.
void ZOLTCore::FadeCLS(float r, float g, float b, float speed) {
    float* d = ASys.DrawSet;
    d[24] = Clamp255(r);
    d[25] = Clamp255(g);
    d[26] = Clamp255(b);
    d[27] = speed >= 1 ? speed : 1;
}

// A cycling clear colour: channels 120 degrees apart swing about hi.
void ZOLTCore::SetCLSRot(float angle, float lo, float hi) {
    lo = Clamp255(lo);
    hi = Clamp255(hi);
    float d = hi - lo;
    SetClearNow(hi + d * Sin(angle), hi + d * Sin(angle + 120), hi + d * Sin(angle + 240));
}

// A full-screen vertical gradient, first colour on top. It reaches past
// every window edge, including the strip a very tall or very wide screen
// trims off the virtual screen at the top or left.
void ZOLTCore::CLSGradient(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2) {
    SetGradient(r1, g1, b1, a1, r2, g2, b2, a2);
    float m = Overscan > 0 ? 128.0f : 8.0f;
    float w = (float)zscrWide, h = (float)zscrHigh;
    float left = -m - (iBump == 2 ? 32.0f : 0.0f);
    float top = -m - (iBump == 1 ? 32.0f : 0.0f);
    Quad(w + m, h + m, w + m, top, left, top, left, h + m);
}

//------------------------------------------------------------------------
// [SECTION] Shapes
//------------------------------------------------------------------------
int ZOLTCore::Plot(float x, float y) { return Rect(x, y, 1, 1); }
int ZOLTCore::Rect(float x, float y, float w) { return Rect(x, y, w, w); }

// A w x h rectangle centred on (x, y), turned by the rotation when drawn.
int ZOLTCore::Rect(float x, float y, float w, float h) { return AppendBox(this, 1, x, y, w, h); }

int ZOLTCore::Rect_UL(float x, float y, float w) { return Rect(x + w / 2, y + w / 2, w, w); }
int ZOLTCore::Rect_UL(float x, float y, float w, float h) { return Rect(x + w / 2, y + h / 2, w, h); }

// Four corners in order; corners 1 and 4 take colour A, 2 and 3 colour B.
int ZOLTCore::Quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    const float corners[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    return AppendCorners(this, 2, corners, 4);
}

// An ellipse of width w and height h centred on (x, y).
int ZOLTCore::Oval(float x, float y, float w, float h) { return AppendBox(this, 3, x, y, w, h); }

int ZOLTCore::Oval(float x, float y, float r) { return Oval(x, y, 2 * r, 2 * r); }
int ZOLTCore::Circle(float x, float y, float r) { return Oval(x, y, 2 * r, 2 * r); }
int ZOLTCore::Circle(float x, float y, float w, float h) { return Oval(x, y, w, h); }
int ZOLTCore::Oval_UL(float x, float y, float w, float h) { return Oval(x + w / 2, y + h / 2, w, h); }
int ZOLTCore::Oval_UL(float x, float y, float r) { return Oval(x + r, y + r, 2 * r, 2 * r); }
int ZOLTCore::Circle_UL(float x, float y, float r) { return Oval(x + r, y + r, 2 * r, 2 * r); }

// A 36-segment sunburst of radius r centred on (x, y).
int ZOLTCore::Fan(float x, float y, float rad) { return AppendBox(this, 5, x, y, 2 * rad, 2 * rad); }

// A triangle from three corners; the first takes colour B. Not rotated.
int ZOLTCore::FullTri(float x1, float y1, float x2, float y2, float x3, float y3) {
    const float corners[6] = {x1, y1, x2, y2, x3, y3};
    return AppendCorners(this, 6, corners, 3);
}

// A triangle inscribed in the w x h ellipse around (x, y), pointing up at
// rotation 0 and turned clockwise by the rotation.
int ZOLTCore::Tri(float x, float y, float w, float h) {
    float a = (float)(SizeX() * w), b = (float)(-SizeY() * h);
    float rot = ASys.DrawSet[8];
    float px[3], py[3];
    for (int k = 0; k < 3; k++) {
        px[k] = x + a * Sin(rot + 120.0f * k);
        py[k] = y - b * Cos(rot + 120.0f * k);
    }
    return FullTri(px[0], py[0], px[1], py[1], px[2], py[2]);
}

// As Tri, with the centre first moved back along the pointing direction by
// e times half the height (e = 0.5 balances top and bottom on (x, y)).
int ZOLTCore::Tri_Fix(float x, float y, float w, float h, float e) {
    float rot = ASys.DrawSet[8];
    float k = (Cos(60) - Cos(0)) * (float)(SizeY() * h) * e;
    x += Sin(rot + 180) * k;
    y += -Cos(rot + 180) * k;
    return Tri(x, y, w, h);
}

// A quad of the current line thickness around the segment, square ends;
// colour A at the start, colour B at the end.
int ZOLTCore::Line(float x1, float y1, float x2, float y2) {
    float t = ASys.DrawSet[9];
    float a = Atan2(x2 - x1, y1 - y2);
    float sp = Sin(a + 90), cp = Cos(a + 90);
    float sm = Sin(a - 90), cm = Cos(a - 90);
    return Quad(x1 + t * sp, y1 - t * cp, x2 + t * sp, y2 - t * cp, x2 + t * sm, y2 - t * cm, x1 + t * sm, y1 - t * cm);
}

//------------------------------------------------------------------------
// [SECTION] Images
//------------------------------------------------------------------------
int ZOLTCore::DrawImg(int img, float x, float y) { return DrawImg(img, x, y, 0, 0.5f); }
int ZOLTCore::DrawImg(int img, float x, float y, int frame) { return DrawImg(img, x, y, frame, 0.5f); }

// Frame `frame` of image img centred on (x, y); -1 when the slot is empty.
int ZOLTCore::DrawImg(int img, float x, float y, int frame, float) {
    if (!HasImage(img)) return -1;
    return AppendImage(this, 11, img, x, y, frame);
}

int ZOLTCore::DrawBlur(int img, float x, float y) { return DrawBlur(img, x, y, 0); }

// The blurred copy of image img, frame v; logs and skips an empty slot.
int ZOLTCore::DrawBlur(int img, float x, float y, float v) {
    if (!HasImage(img)) {
        Debuglog(ASys.fstrSys("Missing Image %i", img));
        return -1;
    }
    return AppendImage(this, 13, img, x, y, v);
}

// Frame `frame` of image img stretched over four corners.
int ZOLTCore::QuadImg(int img, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int frame) {
    if (!HasImage(img)) {
        Debuglog(ASys.fstrSys("Missing Image %i", img));
        return -1;
    }
    const float corners[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    return AppendCorners(this, 12, corners, 4, img, frame);
}

// The grabbed pixel buffer (slot 102) over the whole screen.
int ZOLTCore::DrawBuffer() {
    if (!HasImage(102)) {
        Debuglog("Previous Buffer Missing");
        return -1;
    }
    int base = NextBase();
    if (base < 0) return ASys.DrawTo;
    double* r = ASys.Draw + base;
    r[0] = 11;
    r[1] = 0;
    r[2] = 0;
    r[3] = ASys.DrawSet[11];
    r[4] = ASys.DrawSet[12];
    r[28] = 102;
    r[29] = 0;
    return Finish(this, base);
}
