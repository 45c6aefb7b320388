// Renderers.cpp - turn handed-over draw records into textured triangles,
// one long batch per texture.
//
// Notes: a batch stays open while consecutive commands use the same
// texture (the white block for shapes, an image slot, or a slot's blurred
// pixels) and holds at most 50,001 commands. Each texture lives in its own
// texture object and is uploaded again only when its slot's pixel
// generation changed (a load, a buffer paint, a grab). Vertices gather in
// a client-side array of quads (a triangle is a quad whose last corner
// repeats its third) and go to the GPU (GpuPath.h) when the batch closes or the array
// fills up: streamed into a vertex buffer object and drawn as indexed
// quads from a fixed index buffer, or through glBegin/glEnd on request.
//
// A sprite's quad covers only the ink of its frame (the bounds measured at
// load time), not its whole cell: the transparent rest of the cell would
// leave every pixel as it was, so the picture is the same with less to
// fill. The whole cell is drawn where the rest would not be invisible: in
// additive-inverse blending (transparent texels still add their colour),
// in wireframe, for a top-to-bottom tint, and with one texel to spare
// under smooth filtering, whose taps reach half a texel outside the ink.
//
// A cut-out is a frame whose texels are all fully transparent or fully
// opaque, drawn with one fully opaque tint, unfiltered, in normal
// blending: every pixel it covers ends up either the sprite's colour or
// as it was, which is what blending would leave too. Such sprites gather
// in batches of their own, drawn with blending off, transparent texels
// discarded and the one colour not interpolated (a small fragment
// program, or the alpha test where there is none): a software
// rasteriser then neither reads nor mixes the pixels underneath. Where
// the window has a 24-bit depth buffer, each cut-out of the pass also gets
// a depth one step nearer than the one before, and a large batch of them
// is drawn last-first with the depth test on: a pixel already covered by
// a later cut-out is then rejected before any shading, and the picture is
// still the one drawing in order gives (blended sprites never touch the
// depth buffer, and any later cut-out lies nearer than all before it).
//
// Index
//   [SECTION] Vertex array and texture objects
//   [SECTION] Batches
//   [SECTION] Shape renderers
//   [SECTION] Image renderers
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Backend.h"
#include "ZOLTSys.h"

namespace {

//------------------------------------------------------------------------
// [SECTION] Vertex array and texture objects
//------------------------------------------------------------------------
constexpr int kBatchLimit = 50000;   // a batch past this many commands is reopened
constexpr double kDegToRad = 0.017453;

GpuVertex Verts[kQuadCap * 4];
int QuadCount = 0;
float QuadZ = 0;   // depth of the quads being added (0 but for cut-outs)

struct TexObject {
    unsigned id = 0;
    unsigned gen = 0;
    bool valid = false;   // holds the pixels of generation gen
};
TexObject ImageTex[kImageSlots];
TexObject BlurTex[kImageSlots];
TexObject WhiteTex;
bool BatchCut = false;   // the open batch draws cut-outs
bool CutOrdered = false;   // the framebuffer can order cut-outs by depth

// Quad q's two triangles: corners (0, 1, 2) and (0, 2, 3). The reversed
// list holds the quads from last to first: its tail from quad
// kQuadCap - n on draws quads n - 1 down to 0.
unsigned short QuadIndex[kQuadCap * 6];
unsigned short ReverseIndex[kQuadCap * 6];
struct QuadIndexFill {
    QuadIndexFill() {
        for (int q = 0; q < kQuadCap; q++) {
            unsigned short b = (unsigned short)(q * 4);
            unsigned short* i = &QuadIndex[q * 6];
            i[0] = b;
            i[1] = (unsigned short)(b + 1);
            i[2] = (unsigned short)(b + 2);
            i[3] = b;
            i[4] = (unsigned short)(b + 2);
            i[5] = (unsigned short)(b + 3);
        }
        for (int q = 0; q < kQuadCap; q++)
            for (int k = 0; k < 6; k++) ReverseIndex[q * 6 + k] = QuadIndex[(kQuadCap - 1 - q) * 6 + k];
    }
} quadIndexFill;

}  // namespace

const unsigned short* gpu::QuadIndices(bool reversed) { return reversed ? ReverseIndex : QuadIndex; }

namespace {

// Depth of the n-th cut-out of a pass (n from 1): steps of 2^-20 down
// from the far plane, eight apart in a 24-bit buffer, distinct for far
// more cut-outs than a draw list holds.
static_assert(kDrawListRecords < (1 << 20), "cut-out depths must stay distinct");
inline float CutDepth(int n) { return 1.0f - (float)n / (float)(1 << 20); }


// A colour channel of a record as a byte (truncated, clamped to 0..255).
inline unsigned char Chan(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return (unsigned char)(int)v;
}

// A record slot as an int; anything not finite or far out of range is -1.
inline int SlotInt(double v) {
    if (!(v > -1e9 && v < 1e9)) return -1;
    return (int)v;
}

struct Colour {
    unsigned char c[4];
};

// Colour A (slots 10-13) or B (14-17) of record r: stored a, r, g, b.
inline Colour ColourA(const double* r) { return {{Chan(r[11]), Chan(r[12]), Chan(r[13]), Chan(r[10])}}; }
inline Colour ColourB(const double* r) { return {{Chan(r[15]), Chan(r[16]), Chan(r[17]), Chan(r[14])}}; }


// Sends the open batch's quads. Cut-outs go last-first against depth
// when there are enough of them to pile up: clearing and testing depth
// costs about as much as a few hundred sprites' shading, so smaller
// batches are drawn in order (still correct: they lie over all before).
// The pass's first such batch clears the depth buffer.
constexpr int kDepthQuads = 1024;
void FlushBatch(ZOLTSys& s) {
    bool depth = BatchCut && CutOrdered && QuadCount >= kDepthQuads;
    if (depth) {
        if (!s.CutDepthReady) {
            gpu::ClearDepth();
            s.CutDepthReady = 1;
        }
        gpu::DepthTest(true);
    }
    gpu::DrawQuads(Verts, QuadCount, depth, s.ImmediateMode);
    QuadCount = 0;
    if (depth) gpu::DepthTest(false);
}

struct Corner {
    float x, y, u, v;
    Colour c;
};

// Adds one quad, corners in order around it, to the open batch.
inline void QuadV(ZOLTSys& s, const Corner& a, const Corner& b, const Corner& c, const Corner& d) {
    if (QuadCount + 1 > kQuadCap) FlushBatch(s);
    GpuVertex* v = &Verts[QuadCount * 4];
    const Corner* k[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; i++)
        v[i] = {k[i]->x, k[i]->y, QuadZ, k[i]->u, k[i]->v, {k[i]->c.c[0], k[i]->c.c[1], k[i]->c.c[2], k[i]->c.c[3]}};
    QuadCount++;
}

// Adds one triangle: a quad whose second triangle has no area.
inline void Tri(ZOLTSys& s, float x1, float y1, float u1, float v1, const Colour& c1,
                float x2, float y2, float u2, float v2, const Colour& c2,
                float x3, float y3, float u3, float v3, const Colour& c3) {
    Corner c = {x3, y3, u3, v3, c3};
    QuadV(s, {x1, y1, u1, v1, c1}, {x2, y2, u2, v2, c2}, c, c);
}

// Binds texture t, uploading its pixels when the object is stale.
void BindTexture(ZOLTSys& s, int t) {
    TexObject* obj;
    const unsigned char* pixels;
    int side;
    unsigned gen;
    if (t == -2) {
        obj = &WhiteTex;
        pixels = s.WhiteBlock.data();
        side = 8;
        gen = 0;
    } else if (t >= 200) {
        obj = &BlurTex[t - 200];
        pixels = ImageBlur[t - 200].data();
        side = iSize[t - 200];
        gen = s.ImageGen[t - 200];
    } else {
        obj = &ImageTex[t];
        pixels = Image[t].data();
        side = iSize[t];
        gen = s.ImageGen[t];
    }
    bool upload = !obj->valid || obj->gen != gen;
    gpu::BindTexture(obj->id, upload, pixels, side, s.RenderMode == 1);
    if (upload) {
        obj->valid = true;
        obj->gen = gen;
        s.UploadCount++;
    }
}

//------------------------------------------------------------------------
// [SECTION] Batches
//------------------------------------------------------------------------
// Opens a batch for texture t, of cut-outs or not, unless the open one
// already serves it.
void OpenBatch(ZOLTSys& s, int t, bool cut = false) {
    if (s.TexUse == t && BatchCut == cut && s.TriCount <= kBatchLimit) return;
    if (s.TexUse != -1) s.CloseBatch();
    s.TexUse = t;
    BindTexture(s, t);
    // Shapes take the white block's texels, which leave their colour as
    // it is: a rasteriser that skips the texture lookup draws the same.
    if (s.Wireframe != 1) gpu::Texturing(t != -2 || !s.Shortcuts);
    if (cut) CutOrdered = gpu::BeginCutOut(s);
    BatchCut = cut;
    s.TriCount = 0;
    s.BatchCount++;
}

// True when slot n's pixel array holds its whole square texture.
bool PixelsFit(const std::vector<unsigned char>& px, int n) {
    int side = iSize[n];
    return side > 0 && side <= ZOLTSys::kMaxTextureSide && px.size() >= (size_t)side * side * 4;
}

// Replaces an out-of-range frame of record i with 0, in place.
void FixFrame(int i, int slot) {
    double f = DrawR[i + 29];
    if (!(f >= 0) || f > iFrames[slot] - 1) DrawR[i + 29] = 0;
}

// Texture rectangle of the frame in slot 29 of record i.
void FrameRect(int i, int slot, float& tx0, float& ty0, float& tx1, float& ty1) {
    int f = (int)DrawR[i + 29];
    int w = iFramesW[slot] > 0 ? iFramesW[slot] : 1;
    int col = f % w, row = f / w;
    float z = iFramesWz[slot];
    tx0 = z * col;
    tx1 = tx0 + z;
    ty0 = z * row;
    ty1 = ty0 + z;
}

// The quad of a box spanning offsets x0..x1 and y0..y1 from the record's
// centre (y0 the lower edge: sizes come with a negative vertical factor),
// turned by the record's rotation; texture (tx0, ty1) at (x0, y0) and
// (tx1, ty0) at (x1, y1); lower edge colour A, upper edge colour B.
void BoxSpan(ZOLTSys& s, const double* r, double x0, double x1, double y0, double y1,
             float tx0, float ty0, float tx1, float ty1) {
    double x = r[1], y = r[2];
    double dx[4] = {x0, x1, x1, x0};
    double dy[4] = {y0, y0, y1, y1};
    if (r[18] != 0) {
        double rho = r[18] * kDegToRad, c = cos(rho), sn = sin(rho);
        for (int k = 0; k < 4; k++) {
            double ox = dx[k], oy = dy[k];
            dx[k] = ox * c - oy * sn;
            dy[k] = oy * c + ox * sn;
        }
    }
    Colour a = ColourA(r), b = ColourB(r);
    QuadV(s, {(float)(x + dx[0]), (float)(y + dy[0]), tx0, ty1, a}, {(float)(x + dx[1]), (float)(y + dy[1]), tx1, ty1, a},
          {(float)(x + dx[2]), (float)(y + dy[2]), tx1, ty0, b}, {(float)(x + dx[3]), (float)(y + dy[3]), tx0, ty0, b});
}

// A centred box with half sizes e, f (f negative keeps it upright).
void Box(ZOLTSys& s, const double* r, double e, double f, float tx0, float ty0, float tx1, float ty1) {
    BoxSpan(s, r, -e, e, -f, f, tx0, ty0, tx1, ty1);
}

// Blend mode in force in the pass (1 normal, 2 additive, 3 inverse-additive).
int PassBlend = 1;

// True when only the ink of a frame of slot needs drawing (see the notes
// at the top); pad is then the texels to keep around it.
bool TrimApplies(const ZOLTSys& s, const double* r, int slot, int& pad) {
    if (iTrimGen[slot] != s.ImageGen[slot] || iTrim[slot].size() != (size_t)(iFrames[slot] > 0 ? iFrames[slot] : 0))
        return false;
    if (!s.TrimFrames || PassBlend == 3 || s.Wireframe == 1) return false;
    for (int k = 10; k < 14; k++)
        if (Chan(r[k]) != Chan(r[k + 4])) return false;   // a tint that varies across the quad
    // One texel to spare around the ink: smooth filtering's taps reach half
    // a texel past it, and nearest filtering's tie shift (TieShift) can
    // move a pixel just outside the ink onto its first texel.
    pad = 1;
    return true;
}

// Nearest filtering takes the texel whose square holds the sample point.
// At scales like 1.5 and 0.75 pixel centres fall exactly on texel edges,
// and which side wins is then decided by rounding in the interpolation,
// which differs between a whole cell and its trimmed quad (other
// triangles, their corners snapped to the rasteriser's 1/256-pixel grid
// in other places). Shifting every image's texture coordinates by 1/64
// texel, more than that at any scale above 1/4 and far less than anything
// visible, settles each tie the same way in both.
float TieShift(const ZOLTSys& s, int slot) {
    return s.RenderMode == 0 && iSize[slot] > 0 ? 1.0f / (64.0f * (float)iSize[slot]) : 0.0f;
}

// True when the frame of record r may be drawn as a cut-out (see the
// notes at the top); TrimApplies has vouched for the tint being uniform.
bool CutOutApplies(const ZOLTSys& s, const double* r, int slot, int frame) {
    return s.CutOut && PassBlend == 1 && s.RenderMode == 0 && Chan(r[10]) == 255 && iTrim[slot][(size_t)frame].solid;
}

// An unturned large frame with row ink (FrameTrim::rows) whose ink fills
// little of its bounds is drawn as bands of kBandRows texel rows, each
// cut to the ink of its rows and of the row on either side (a pixel on a
// band's edge may take its texel from the next band's first row), plus
// one texel to spare across, as TrimmedBox does. Bands without ink are
// left out; neighbours with the same columns merge. Unturned, every edge
// on one line has the same coordinate in every quad, so bands meet
// without gaps or overlaps. False, adding nothing, when the bands would
// cover most of the box [x0, x1) x [y0, y1) anyway.
constexpr int kBandRows = 16;
bool BandedBox(ZOLTSys& s, const double* r, const FrameTrim& t, int side, int x0, int x1, int y0, int y1, int cx,
               int cy, int cellPx, double e, double f, const float cell[4], float shift) {
    struct Band {
        int y0, y1, x0, x1;
    };
    static std::vector<Band> bands;
    bands.clear();
    int rows = (int)(t.rows.size() / 2);
    long area = 0;
    for (int by = y0; by < y1; by += kBandRows) {
        int be = std::min(by + kBandRows, y1);
        int a = x1, b = x0;
        bool ink = false;
        for (int y = std::max(by - 1, (int)t.rowsY); y < std::min(be + 1, (int)t.rowsY + rows); y++) {
            int ra = t.rows[(size_t)(y - t.rowsY) * 2], rb = t.rows[(size_t)(y - t.rowsY) * 2 + 1];
            if (rb <= ra) continue;
            a = std::min(a, ra);
            b = std::max(b, rb);
            ink = true;
        }
        if (!ink) continue;
        a = std::max(x0, a - 1);
        b = std::min(x1, b + 1);
        if (b <= a) continue;
        if (!bands.empty() && bands.back().y1 == by && bands.back().x0 == a && bands.back().x1 == b)
            bands.back().y1 = be;
        else
            bands.push_back({by, be, a, b});
        area += (long)(b - a) * (be - by);
    }
    if (area * 5 > (long)(x1 - x0) * (y1 - y0) * 4) return false;
    double sx = 2 * e / cellPx, sy = 2 * f / cellPx;
    for (const Band& k : bands) {
        double left = k.x0 == cx ? -e : -e + sx * (k.x0 - cx), right = k.x1 == cx + cellPx ? e : -e + sx * (k.x1 - cx);
        double low = k.y1 == cy + cellPx ? -f : f - sy * (k.y1 - cy), high = k.y0 == cy ? f : f - sy * (k.y0 - cy);
        float u0 = k.x0 == cx ? cell[0] : (float)k.x0 / side, u1 = k.x1 == cx + cellPx ? cell[2] : (float)k.x1 / side;
        float v0 = k.y0 == cy ? cell[1] : (float)k.y0 / side, v1 = k.y1 == cy + cellPx ? cell[3] : (float)k.y1 / side;
        BoxSpan(s, r, left, right, low, high, u0 + shift, v0 + shift, u1 + shift, v1 + shift);
    }
    s.BandCount += (int)bands.size();
    return true;
}

// Draws the frame of record r as its ink rectangle: the cell's quad of
// half sizes e, f, cut down to the ink bounds (plus pad texels, within the
// cell) with texture coordinates cut to match. `cell` is the whole cell's
// texture rectangle {tx0, ty0, tx1, ty1}, shift the tie shift both share.
// A frame without ink adds nothing. False, drawing nothing, when only the
// whole cell gives the same picture: smooth filtering's padded ink reaches
// the texture's edge (it wraps the far edge's texels in there), or the ink
// reaches the cell's edge both across and down (see below).
bool TrimmedBox(ZOLTSys& s, const double* r, int slot, int frame, int pad, double e, double f, const float cell[4],
                float shift) {
    const FrameTrim& t = iTrim[slot][(size_t)frame];
    if (t.x1 <= t.x0 || t.y1 <= t.y0) return true;
    int side = iSize[slot];
    if (s.RenderMode == 1 && (t.x0 < pad || t.y0 < pad || t.x1 + pad > side || t.y1 + pad > side)) return false;
    int w = iFramesW[slot] > 0 ? iFramesW[slot] : 1;
    int cellPx = (int)std::lround((double)iFramesWz[slot] * side);
    int cx = (frame % w) * cellPx, cy = (frame / w) * cellPx;
    int x0 = std::max(cx, t.x0 - pad), x1 = std::min(cx + cellPx, t.x1 + pad);
    int y0 = std::max(cy, t.y0 - pad), y1 = std::min(cy + cellPx, t.y1 + pad);
    if (r[18] == 0 && !t.rows.empty() && BandedBox(s, r, t, side, x0, x1, y0, y1, cx, cy, cellPx, e, f, cell, shift))
        return true;
    // Where ink meets the cell's edge, the quad's edge there must be the
    // cell's very edge, the same two corners: an edge along the same line
    // but from other corners rounds (and is snapped) differently, and the
    // pixels right on it could then be drawn by one and not the other. So
    // ink at a side or at the top or bottom takes the cell's whole height
    // or width, and ink at both is drawn as the whole cell. The other edges
    // run through the transparent pad, where such pixels change nothing.
    bool acrossEdge = x0 == cx || x1 == cx + cellPx, downEdge = y0 == cy || y1 == cy + cellPx;
    if (acrossEdge && downEdge) return false;
    if (acrossEdge) y0 = cy, y1 = cy + cellPx;
    if (downEdge) x0 = cx, x1 = cx + cellPx;
    // Texel column u sits at -e + 2e (u - cx) / cell; texel row v at
    // f - 2f (v - cy) / cell (row cy is the upper edge). At the cell's
    // edges, the cell's own numbers.
    double sx = 2 * e / cellPx, sy = 2 * f / cellPx;
    double left = x0 == cx ? -e : -e + sx * (x0 - cx), right = x1 == cx + cellPx ? e : -e + sx * (x1 - cx);
    double low = y1 == cy + cellPx ? -f : f - sy * (y1 - cy), high = y0 == cy ? f : f - sy * (y0 - cy);
    float u0 = x0 == cx ? cell[0] : (float)x0 / side, u1 = x1 == cx + cellPx ? cell[2] : (float)x1 / side;
    float v0 = y0 == cy ? cell[1] : (float)y0 / side, v1 = y1 == cy + cellPx ? cell[3] : (float)y1 / side;
    BoxSpan(s, r, left, right, low, high, u0 + shift, v0 + shift, u1 + shift, v1 + shift);
    return true;
}

// The image and blurred-image renderers share everything but the texture.
void ImageCommand(ZOLTSys& s, int i, bool blur) {
    const double* r = &DrawR[i];
    int slot = SlotInt(r[28]);
    if (slot < 0 || (slot > 99 && slot != 102)) return;
    if (iFrames[slot] < 0) return;
    // The blurred array is only ever cleared: it gets its (transparent)
    // pixels when something first draws it.
    if (blur && ImageBlur[slot].empty() && PixelsFit(Image[slot], slot))
        ImageBlur[slot].assign((size_t)iSize[slot] * iSize[slot] * 4, 0);
    if (!PixelsFit(blur ? ImageBlur[slot] : Image[slot], slot)) return;
    FixFrame(i, slot);
    int frame = (int)DrawR[i + 29], pad = 0;
    bool trim = !blur && TrimApplies(s, r, slot, pad);
    bool cut = trim && CutOutApplies(s, r, slot, frame);
    OpenBatch(s, blur ? slot + 200 : slot, cut);
    if (cut) QuadZ = CutDepth(++s.CutOutCount);
    double e = r[3] * iSizeScaled[slot], f = r[4] * iSizeScaled[slot];
    float shift = TieShift(s, slot);
    float cell[4];
    FrameRect(i, slot, cell[0], cell[1], cell[2], cell[3]);
    if (trim && TrimmedBox(s, r, slot, frame, pad, e, f, cell, shift)) {
        s.TrimmedCount++;
    } else {
        Box(s, r, e, f, cell[0] + shift, cell[1] + shift, cell[2] + shift, cell[3] + shift);
    }
    QuadZ = 0;
    s.TriCount += 1;
    s.PolyCount += 2;
    s.ObjCount += 1;
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Records that need no drawing
//------------------------------------------------------------------------
// A record whose tint is fully transparent at every corner changes no
// pixel in normal or additive blending (its colour is weighed by that
// alpha); inverse-additive blending does not weigh by alpha.
bool ZOLTSys::Invisible(int i, int blend) const {
    if (!Shortcuts || (blend != 1 && blend != 2)) return false;
    const double* r = &DrawR[i];
    int kind = SlotInt(r[0]);
    if (kind != 1 && kind != 2 && kind != 3 && kind != 5 && kind != 6 && (kind < 11 || kind > 13)) return false;
    return Chan(r[10]) == 0 && Chan(r[14]) == 0;
}

namespace {

// x * y / 255 rounded to nearest, for bytes x and y.
inline int MulByte(int x, int y) {
    int t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// One channel of normal blending of source s at alpha a over d, as the
// software rasteriser does it for 8-bit channels: each term rounded to a
// byte, then added. A GPU may round the sum the other way by one step.
int BlendChannel(int s, int a, int d) { return std::min(255, MulByte(s, a) + MulByte(d, 255 - a)); }

// True when the rectangle of record r, turned by its rotation, holds the
// point (px, py) of record units.
bool RectHolds(const double* r, double px, double py) {
    double e = std::fabs(r[3]) * 0.5, f = std::fabs(r[4]) * 0.5;
    double dx = px - r[1], dy = py - r[2];
    if (r[18] != 0) {
        double rho = r[18] * kDegToRad, c = cos(rho), sn = sin(rho);
        double ox = dx * c + dy * sn, oy = dy * c - dx * sn;
        dx = ox;
        dy = oy;
    }
    return std::fabs(dx) <= e && std::fabs(dy) <= f;
}

}  // namespace

// A pass opens on one colour everywhere, so rectangles of one colour that
// cover the whole surface before anything else is drawn leave one colour
// everywhere too: the clear colour can be that colour, which spares the
// rasteriser a blended pass over every pixel per rectangle (the game
// darkens its backdrop this way every frame).
int ZOLTSys::ClearFold(int n, float sx, float sy, unsigned char rgb[3]) const {
    if (!Shortcuts || Wireframe == 1 || !(sx != 0 && sy != 0)) return 0;
    // The surface's corners in record units (the pass scales by sx, sy).
    const double cx[4] = {-1 / sx, 1 / sx, 1 / sx, -1 / sx}, cy[4] = {-1 / sy, -1 / sy, 1 / sy, 1 / sy};
    int folded = 0;
    for (; folded < n; folded++) {
        const double* r = &DrawR[folded * kDrawSlots];
        if (SlotInt(r[0]) != 1) break;
        Colour a = ColourA(r), b = ColourB(r);
        if (memcmp(a.c, b.c, 4) != 0) break;
        bool covers = true;
        for (int k = 0; k < 4 && covers; k++) covers = RectHolds(r, cx[k], cy[k]);
        if (!covers) break;
        for (int c = 0; c < 3; c++) rgb[c] = (unsigned char)BlendChannel(a.c[c], a.c[3], rgb[c]);
    }
    return folded;
}

double ZOLTSys::Coverage(int from, int n, float sx, float sy, double enough) const {
    double cover = 0;
    for (int k = from; k < n && cover <= enough; k++) {
        const double* r = &DrawR[k * kDrawSlots];
        int kind = SlotInt(r[0]);
        if (Chan(r[10]) == 0 && Chan(r[14]) == 0) continue;
        double x0, x1, y0, y1;
        if (kind == 1 || kind == 3 || kind == 5 || kind == 11 || kind == 13) {
            double e = std::fabs(r[3]) * 0.5, f = std::fabs(r[4]) * 0.5;
            if (kind >= 11) {
                int slot = SlotInt(r[28]);
                if (slot < 0 || slot >= kImageSlots) continue;
                e = std::fabs(r[3] * iSizeScaled[slot]);
                f = std::fabs(r[4] * iSizeScaled[slot]);
            }
            x0 = r[1] - e, x1 = r[1] + e, y0 = r[2] - f, y1 = r[2] + f;
        } else if (kind == 2 || kind == 6 || kind == 12) {
            int corners = kind == 6 ? 3 : 4;
            x0 = x1 = r[1], y0 = y1 = r[2];
            for (int c = 1; c < corners; c++) {
                x0 = std::min(x0, r[1 + 2 * c]), x1 = std::max(x1, r[1 + 2 * c]);
                y0 = std::min(y0, r[2 + 2 * c]), y1 = std::max(y1, r[2 + 2 * c]);
            }
        } else {
            continue;
        }
        // To the surface's -1..1 square (sy turns the vertical round).
        double a0 = x0 * sx, a1 = x1 * sx, b0 = y0 * sy, b1 = y1 * sy;
        if (a0 > a1) std::swap(a0, a1);
        if (b0 > b1) std::swap(b0, b1);
        double w = std::min(a1, 1.0) - std::max(a0, -1.0), h = std::min(b1, 1.0) - std::max(b0, -1.0);
        if (w > 0 && h > 0) cover += w * h / 4;
    }
    return cover;
}

//------------------------------------------------------------------------
// [SECTION] Batches
//------------------------------------------------------------------------
// Draws what the open batch holds and closes it.
void ZOLTSys::CloseBatch() {
    if (TexUse != -1) FlushBatch(*this);
    if (BatchCut) gpu::EndCutOut();
    BatchCut = false;
    QuadCount = 0;
    TexUse = -1;
}

// Starts a pass's blend tracking (the pass opens in normal blending).
void ZOLTSys::PassBlendMode(int mode) { PassBlend = mode; }

// Forgets every texture object: their context is being destroyed.
void ZOLTSys::ForgetTextures() {
    for (int i = 0; i < kImageSlots; i++) ImageTex[i] = BlurTex[i] = TexObject();
    WhiteTex = TexObject();
    ForgetTarget();
    gpu::Forget();
    BatchCut = false;
    QuadCount = 0;
    TexUse = -1;
}

// Deletes one slot's texture objects (the context is current).
void ZOLTSys::DropTextures(int slot) {
    if (slot < 0 || slot >= kImageSlots) return;
    if (TexUse == slot || TexUse == slot + 200) CloseBatch();
    for (TexObject* t : {&ImageTex[slot], &BlurTex[slot]}) {
        if (t->id != 0 && window) gpu::DeleteTexture(t->id);
        *t = TexObject();
    }
}

//------------------------------------------------------------------------
// [SECTION] Shape renderers
//------------------------------------------------------------------------
// Kind 1: a rectangle centred on slots 1-2, sizes in slots 3-4, rotated.
void ZOLTSys::RenderRect(int i) {
    OpenBatch(*this, -2);
    const double* r = &DrawR[i];
    Box(*this, r, r[3] * 0.5, r[4] * 0.5, 0, 1, 1, 0);
    TriCount += 1;
    PolyCount += 2;
    ObjCount += 1;
}

// Kind 2: the quad of the corners in slots 1-8 (corners 1, 4 colour A).
void ZOLTSys::RenderQuad(int i) {
    OpenBatch(*this, -2);
    const double* r = &DrawR[i];
    Colour a = ColourA(r), b = ColourB(r);
    float x1 = (float)r[1], y1 = (float)r[2], x2 = (float)r[3], y2 = (float)r[4];
    float x3 = (float)r[5], y3 = (float)r[6], x4 = (float)r[7], y4 = (float)r[8];
    QuadV(*this, {x1, y1, 0, 0, a}, {x2, y2, 1, 0, b}, {x3, y3, 1, 1, b}, {x4, y4, 0, 1, a});
    TriCount += 1;
    PolyCount += 2;
    ObjCount += 1;
}

// Kind 3: an ellipse of 36 segments, colour A at the centre, B on the rim.
void ZOLTSys::RenderOval(int i) {
    OpenBatch(*this, -2);
    const double* r = &DrawR[i];
    Colour a = ColourA(r), b = ColourB(r);
    double x = r[1], y = r[2], hw = r[3] / 2, hh = r[4] / 2;
    float px = (float)x, py = (float)(y - hh);   // rim at angle 0
    for (int k = 0; k < 36; k++) {
        double al = (10 * k + 10) * kDegToRad;
        float nx = (float)(x + sin(al) * hw), ny = (float)(y - cos(al) * hh);
        Tri(*this, (float)x, (float)y, 0, 0, a, px, py, 1, 0, b, nx, ny, 1, 1, b);
        px = nx;
        py = ny;
    }
    TriCount += 36;
    PolyCount += 36;
    ObjCount += 1;
}

// Kind 5: a sunburst of 36 wedges, alternately colour B and colour A.
void ZOLTSys::RenderFan(int i) {
    OpenBatch(*this, -2);
    const double* r = &DrawR[i];
    Colour a = ColourA(r), b = ColourB(r);
    double x = r[1], y = r[2], hw = r[3] / 2, hh = r[4] / 2, rot = r[18];
    for (int k = 0; k < 36; k++) {
        double a0 = (10 * k - rot) * kDegToRad, a1 = (10 * k + 10 - rot) * kDegToRad;
        const Colour& c = (k % 2 == 0) ? b : a;
        Tri(*this, (float)x, (float)y, 0, 0, c,
            (float)(x + sin(a0) * hw), (float)(y - cos(a0) * hh), 1, 0, c,
            (float)(x + sin(a1) * hw), (float)(y - cos(a1) * hh), 1, 1, c);
    }
    TriCount += 36;
    PolyCount += 36;
    ObjCount += 1;
}

// Kind 6: the triangle of the corners in slots 1-6 (first corner colour B).
void ZOLTSys::RenderTri(int i) {
    OpenBatch(*this, -2);
    const double* r = &DrawR[i];
    Colour a = ColourA(r), b = ColourB(r);
    Tri(*this, (float)r[1], (float)r[2], 0, 0, b, (float)r[3], (float)r[4], 1, 0, a,
        (float)r[5], (float)r[6], 1, 1, a);
    TriCount += 1;
    PolyCount += 1;
    ObjCount += 1;
}

//------------------------------------------------------------------------
// [SECTION] Image renderers
//------------------------------------------------------------------------
// Kind 11: frame slot 29 of image slot 28, centred, sized, rotated, tinted.
void ZOLTSys::RenderImage(int i) { ImageCommand(*this, i, false); }

// Kind 13: the same from the slot's blurred pixel array.
void ZOLTSys::RenderImageBlur(int i) { ImageCommand(*this, i, true); }

// Kind 12: a frame stretched over the four corners in slots 1-8.
void ZOLTSys::RenderQuadImage(int i) {
    const double* r = &DrawR[i];
    int slot = SlotInt(r[28]);
    if (slot < 0 || slot > 99) return;
    if (iFrames[slot] < 0 || !PixelsFit(Image[slot], slot)) return;
    FixFrame(i, slot);
    OpenBatch(*this, slot);
    float tx0, ty0, tx1, ty1;
    FrameRect(i, slot, tx0, ty0, tx1, ty1);
    Colour a = ColourA(r), b = ColourB(r);
    float x1 = (float)r[1], y1 = (float)r[2], x2 = (float)r[3], y2 = (float)r[4];
    float x3 = (float)r[5], y3 = (float)r[6], x4 = (float)r[7], y4 = (float)r[8];
    QuadV(*this, {x1, y1, tx0, ty0, a}, {x2, y2, tx1, ty0, a}, {x3, y3, tx1, ty1, b}, {x4, y4, tx0, ty1, b});
    TriCount += 1;
    PolyCount += 2;
    ObjCount += 1;
}
