// Renderers.cpp - turn handed-over draw records into textured triangles,
// one long batch per texture.
//
// Notes: a batch stays open while consecutive commands use the same
// texture (the white block for shapes, an image slot, or a slot's blurred
// pixels) and holds at most 50,001 commands. Each texture lives in its own
// texture object and is uploaded again only when its slot's pixel
// generation changed (a load, a buffer paint, a grab). Vertices gather in
// a client-side array drawn when the batch closes (or fills up).
//
// Index
//   [SECTION] Vertex array and texture objects
//   [SECTION] Batches
//   [SECTION] Shape renderers
//   [SECTION] Image renderers
#include <GL/gl.h>

#include <cmath>

#include "ZOLTSys.h"

namespace {

//------------------------------------------------------------------------
// [SECTION] Vertex array and texture objects
//------------------------------------------------------------------------
constexpr int kBatchLimit = 50000;   // a batch past this many commands is reopened
constexpr double kDegToRad = 0.017453;

struct Vertex {
    float x, y, u, v;
    unsigned char rgba[4];
};

// Room for 21,845 triangles; a fuller batch is drawn in several calls.
constexpr int kVertexCap = 65535;
Vertex Verts[kVertexCap];
int VertCount = 0;

struct TexObject {
    unsigned id = 0;
    unsigned gen = 0;
    bool valid = false;   // holds the pixels of generation gen
};
TexObject ImageTex[kImageSlots];
TexObject BlurTex[kImageSlots];
TexObject WhiteTex;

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

// Sends the gathered vertices to GL; the batch itself stays open.
void FlushVertices(int immediate) {
    if (VertCount == 0) return;
    if (immediate) {
        glBegin(GL_TRIANGLES);
            for (int i = 0; i < VertCount; i++) {
                const Vertex& v = Verts[i];
                glColor4ub(v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]);
                glTexCoord2f(v.u, v.v);
                glVertex2f(v.x, v.y);
            }
        glEnd();
    } else {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &Verts[0].x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &Verts[0].u);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), Verts[0].rgba);
        glDrawArrays(GL_TRIANGLES, 0, VertCount);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    VertCount = 0;
}

// Adds one triangle to the open batch.
inline void Tri(ZOLTSys& s, float x1, float y1, float u1, float v1, const Colour& c1,
                float x2, float y2, float u2, float v2, const Colour& c2,
                float x3, float y3, float u3, float v3, const Colour& c3) {
    if (VertCount + 3 > kVertexCap) FlushVertices(s.ImmediateMode);
    Vertex* v = &Verts[VertCount];
    v[0] = {x1, y1, u1, v1, {c1.c[0], c1.c[1], c1.c[2], c1.c[3]}};
    v[1] = {x2, y2, u2, v2, {c2.c[0], c2.c[1], c2.c[2], c2.c[3]}};
    v[2] = {x3, y3, u3, v3, {c3.c[0], c3.c[1], c3.c[2], c3.c[3]}};
    VertCount += 3;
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
    if (obj->id == 0) glGenTextures(1, &obj->id);
    glBindTexture(GL_TEXTURE_2D, obj->id);
    GLint filter = s.RenderMode == 1 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (!obj->valid || obj->gen != gen) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        obj->valid = true;
        obj->gen = gen;
        s.UploadCount++;
    }
}

//------------------------------------------------------------------------
// [SECTION] Batches
//------------------------------------------------------------------------
// Opens a batch for texture t unless the open one already serves it.
void OpenBatch(ZOLTSys& s, int t) {
    if (s.TexUse == t && s.TriCount <= kBatchLimit) return;
    if (s.TexUse != -1) s.CloseBatch();
    s.TexUse = t;
    BindTexture(s, t);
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

// Two triangles of a centred box with half sizes e, f (f negative keeps
// it upright), turned by the record's rotation; lower edge colour A.
void Box(ZOLTSys& s, const double* r, double e, double f,
         float tx0, float ty0, float tx1, float ty1) {
    double x = r[1], y = r[2];
    double dx[4] = {-e, e, e, -e};
    double dy[4] = {-f, -f, f, f};
    if (r[18] != 0) {
        double rho = r[18] * kDegToRad, c = cos(rho), sn = sin(rho);
        for (int k = 0; k < 4; k++) {
            double ox = dx[k], oy = dy[k];
            dx[k] = ox * c - oy * sn;
            dy[k] = oy * c + ox * sn;
        }
    }
    float px[4], py[4];
    for (int k = 0; k < 4; k++) {
        px[k] = (float)(x + dx[k]);
        py[k] = (float)(y + dy[k]);
    }
    Colour a = ColourA(r), b = ColourB(r);
    Tri(s, px[0], py[0], tx0, ty1, a, px[1], py[1], tx1, ty1, a, px[2], py[2], tx1, ty0, b);
    Tri(s, px[0], py[0], tx0, ty1, a, px[2], py[2], tx1, ty0, b, px[3], py[3], tx0, ty0, b);
}

// The image and blurred-image renderers share everything but the texture.
void ImageCommand(ZOLTSys& s, int i, bool blur) {
    const double* r = &DrawR[i];
    int slot = SlotInt(r[28]);
    if (slot < 0 || (slot > 99 && slot != 102)) return;
    if (iFrames[slot] < 0) return;
    if (!PixelsFit(blur ? ImageBlur[slot] : Image[slot], slot)) return;
    FixFrame(i, slot);
    OpenBatch(s, blur ? slot + 200 : slot);
    float tx0, ty0, tx1, ty1;
    FrameRect(i, slot, tx0, ty0, tx1, ty1);
    double e = r[3] * iSizeScaled[slot], f = r[4] * iSizeScaled[slot];
    Box(s, r, e, f, tx0, ty0, tx1, ty1);
    s.TriCount += 1;
    s.PolyCount += 2;
    s.ObjCount += 1;
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Batches
//------------------------------------------------------------------------
// Draws what the open batch holds and closes it.
void ZOLTSys::CloseBatch() {
    if (TexUse != -1) FlushVertices(ImmediateMode);
    VertCount = 0;
    TexUse = -1;
}

// Forgets every texture object: their context is being destroyed.
void ZOLTSys::ForgetTextures() {
    for (int i = 0; i < kImageSlots; i++) ImageTex[i] = BlurTex[i] = TexObject();
    WhiteTex = TexObject();
    VertCount = 0;
    TexUse = -1;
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
    Tri(*this, x1, y1, 0, 0, a, x2, y2, 1, 0, b, x3, y3, 1, 1, b);
    Tri(*this, x1, y1, 0, 0, a, x3, y3, 1, 1, b, x4, y4, 0, 1, a);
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
    Tri(*this, x1, y1, tx0, ty0, a, x2, y2, tx1, ty0, a, x3, y3, tx1, ty1, b);
    Tri(*this, x1, y1, tx0, ty0, a, x3, y3, tx1, ty1, b, x4, y4, tx0, ty1, b);
    TriCount += 1;
    PolyCount += 2;
    ObjCount += 1;
}
