// Images.cpp - image slots: PNG decoding and sprite-sheet packing, pixel
// buffers painted on the CPU, screen read-back, grabs and PNG screenshots.
//
// Notes: decoding and packing work on memory only (PackPNG, PackPixels),
// so they run without a window; GetPNG adds the file and the slot tables.
// Every change to a slot's pixels bumps ImageGen so the renderers upload
// that slot again.
//
// Index
//   [SECTION] Decoding and packing
//   [SECTION] Loading into a slot
//   [SECTION] Pixel buffers
//   [SECTION] Screen read-back and PNG files
#include <lodepng.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Backend.h"
#include "FileHelpers.h"
#include "ZOLTSys.h"

namespace {

// Magenta or cyan stand for transparency in the source files.
inline bool IsKeyColour(const unsigned char* p) {
    return (p[0] > 250 && p[2] > 250 && p[1] <= 4) || (p[1] > 250 && p[2] > 250 && p[0] <= 4);
}

// Texture side for a sheet row of `span` pixels: the next power of two
// from 64 up, while spans of 2048 or more stay as they are.
int SheetSide(long span) {
    if (span >= 2048) return (int)std::min<long>(span, 1L << 30);
    int s = 64;
    while (s < span) s *= 2;
    return s;
}

// Gives each transparent inner texel the mean colour of its opaque
// neighbours (black when it has none), so linear filtering shows no dark
// fringe. Only opaque texels are read, so the scan order does not matter.
void EdgeColours(std::vector<unsigned char>& px, int side) {
    for (int y = 1; y <= side - 2; y++) {
        for (int x = 1; x <= side - 2; x++) {
            unsigned char* p = &px[((size_t)y * side + x) * 4];
            if (p[3] != 0) continue;
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    if (dx == 0 && dy == 0) continue;
                    const unsigned char* q = &px[((size_t)(y + dy) * side + (x + dx)) * 4];
                    if (q[3] == 0) continue;
                    r += q[0];
                    g += q[1];
                    b += q[2];
                    n++;
                }
            }
            p[0] = n ? (unsigned char)(r / n) : 0;
            p[1] = n ? (unsigned char)(g / n) : 0;
            p[2] = n ? (unsigned char)(b / n) : 0;
        }
    }
}

// Ink bounds of each frame: the smallest rectangle holding every pixel
// with alpha above 0 inside the frame's sz x sz square, which starts at
// (col * cell + inset, row * cell + inset) of the side x side texture;
// and whether every one of its pixels is fully transparent or opaque.
std::vector<FrameTrim> MeasureTrim(const std::vector<unsigned char>& px, int side, int frames,
                                                    int perRow, int cell, int inset, int sz) {
    std::vector<FrameTrim> out((size_t)frames);
    for (int f = 0; f < frames; f++) {
        int fx = (f % perRow) * cell + inset, fy = (f / perRow) * cell + inset;
        int x0 = fx + sz, y0 = fy + sz, x1 = fx, y1 = fy;
        bool solid = true;
        for (int y = fy; y < fy + sz && y < side; y++) {
            const unsigned char* row = &px[((size_t)y * side) * 4];
            for (int x = fx; x < fx + sz && x < side; x++) {
                if (row[x * 4 + 3] == 0) continue;
                if (row[x * 4 + 3] != 255) solid = false;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y + 1);
            }
        }
        if (x1 <= x0) x0 = x1 = fx, y0 = y1 = fy;   // nothing visible
        FrameTrim& t = out[f];
        t = {(unsigned short)x0, (unsigned short)y0, (unsigned short)x1, (unsigned short)y1, (unsigned char)solid, {}};
        if (sz < kRowInkSide || x1 <= x0 || fy + sz > side || fx + sz > side) continue;
        // Row by row, for frames big enough that drawing only the rows'
        // ink pays (a logo over a mostly clear square).
        t.rows.assign((size_t)sz * 2, 0);
        t.rowsY = (unsigned short)fy;
        bool clear = false;
        for (int y = fy; y < fy + sz; y++) {
            const unsigned char* row = &px[((size_t)y * side) * 4];
            int a = fx + sz, b = fx;
            for (int x = fx; x < fx + sz; x++)
                if (row[x * 4 + 3] != 0) {
                    a = std::min(a, x);
                    b = x + 1;
                }
            clear = clear || a > fx || b < fx + sz;
            t.rows[(size_t)(y - fy) * 2] = (unsigned short)(b > a ? a : fx);
            t.rows[(size_t)(y - fy) * 2 + 1] = (unsigned short)(b > a ? b : fx);
        }
        if (!clear) std::vector<unsigned short>().swap(t.rows);   // ink everywhere: nothing to gain
    }
    return out;
}

// Refusal text with numbers filled in.
std::string Why(const char* fmt, long a, long b) {
    char buf[160];
    snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// True when slot n is in the tables; otherwise logs the refusal.
bool SlotInTables(int n) {
    if (n >= 0 && n < kImageSlots) return true;
    ASys.Debuglog(ASys.fstrSys("Image slot %i out of range", n));
    return false;
}

// Side of a paintable square in slot n (0 when it has none).
int PaintSide(int n) {
    if (!SlotInTables(n)) return 0;
    int side = iSize[n];
    if (side <= 0 || Image[n].size() < (size_t)side * side * 4) return 0;
    return side;
}

// Reads the whole back buffer into dst, bottom row first.
bool ReadFrame(std::vector<unsigned char>& dst, int w, int h) {
    if (!ASys.window || w <= 0 || h <= 0) return false;
    dst.resize((size_t)w * h * 4);
    gpu::ReadPixels(0, 0, w, h, dst.data());
    return true;
}

// Works out how a w x h image is cut into size x size frames, from the
// sizes alone (no pixels): an image no wider than size is one frame, a
// wider one a sheet whose frames each get a cell with a 4-pixel margin in
// a square texture. Returns 0, or 2 with the reason when the sizes cannot
// be packed.
int PlanLayout(unsigned w, unsigned h, unsigned size, ZOLTSys::PackedImage& out, std::string& why) {
    out = ZOLTSys::PackedImage();
    if (size < 1 || size > (unsigned)ZOLTSys::kMaxTextureSide) {
        why = Why("frame size %li refused (limit %li)", size, ZOLTSys::kMaxTextureSide);
        return 2;
    }
    if (w > (unsigned)ZOLTSys::kMaxTextureSide || h > (unsigned)ZOLTSys::kMaxTextureSide) {
        why = Why("image of %li x %li pixels is too large", w, h);
        return 2;
    }
    int sz = (int)size;
    if (w <= size) {
        out.sheet = false;
        out.frames = 1;
        out.framesW = sz;
        out.framesWz = 1.0f;
        out.side = sz;
        out.square = sz;
        out.cell = sz;
        return 0;
    }
    int cell = sz + 8;
    int cols = (int)(w / size), rows = (int)(h / size);
    int frames = cols * rows;
    if (frames < 1) {
        why = Why("sheet of %li x %li pixels holds no whole frame", w, h);
        return 2;
    }
    // The side follows the columns alone; a sheet with more rows than that
    // square holds gets a larger square instead of rows written past it.
    long side = SheetSide((long)cols * cell);
    for (;;) {
        long perRow = side / cell;
        if (perRow >= 1 && (frames + perRow - 1) / perRow * cell <= side) break;
        if (side > ZOLTSys::kMaxTextureSide) break;
        side = side < 2048 ? side * 2 : side + cell;
    }
    if (side > ZOLTSys::kMaxTextureSide) {
        why = Why("sheet needs a %li pixel texture (limit %li)", side, ZOLTSys::kMaxTextureSide);
        return 2;
    }
    out.sheet = true;
    out.frames = frames;
    out.framesW = (int)side / cell;
    out.framesWz = (float)cell / (float)side;
    out.side = (int)side;
    out.square = sz;
    out.cell = cell;
    return 0;
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Decoding and packing
//------------------------------------------------------------------------
// Decodes a PNG from memory and packs it; the header is checked first so
// an absurd size is refused before any pixel memory is taken.
int ZOLTSys::PackPNG(const unsigned char* data, size_t len, unsigned size, PackedImage& out, std::string& why) {
    out = PackedImage();
    if (!data || len == 0) {
        why = "empty file";
        return 1;
    }
    unsigned w = 0, h = 0;
    LodePNGState state;
    lodepng_state_init(&state);
    unsigned err = lodepng_inspect(&w, &h, &state, data, len);
    lodepng_state_cleanup(&state);
    if (err) {
        why = lodepng_error_text(err);
        return 1;
    }
    // Sizes that cannot be packed are refused from the header alone.
    int rc = PlanLayout(w, h, size, out, why);
    if (rc != 0) return rc;
    std::vector<unsigned char> rgba;
    err = lodepng::decode(rgba, w, h, data, len);
    if (err) {
        why = lodepng_error_text(err);
        return 1;
    }
    return PackPixels(rgba, w, h, size, out, why);
}

// Packs decoded pixels as PlanLayout lays them out: a single image keeps its
// top size rows (missing pixels stay transparent); a sheet's frames are
// copied in reading order into the cells, then the edge colours are set.
int ZOLTSys::PackPixels(std::vector<unsigned char>& rgba, unsigned w, unsigned h, unsigned size, PackedImage& out,
                        std::string& why) {
    int rc = PlanLayout(w, h, size, out, why);
    if (rc != 0) return rc;
    if (rgba.size() < (size_t)w * h * 4) {
        out = PackedImage();
        why = "pixel data too short";
        return 1;
    }
    int sz = (int)size;
    int S = out.side;
    out.pixels.assign((size_t)S * S * 4, 0);
    if (!out.sheet) {
        int cw = (int)w, ch = std::min((int)h, sz);
        for (int y = 0; y < ch; y++) {
            for (int x = 0; x < cw; x++) {
                const unsigned char* s = &rgba[((size_t)y * w + x) * 4];
                unsigned char* d = &out.pixels[((size_t)y * sz + x) * 4];
                if (IsKeyColour(s)) continue;   // stays transparent black
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = s[3];
            }
        }
        out.trim = MeasureTrim(out.pixels, sz, 1, 1, sz, 0, sz);
        return 0;
    }

    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (IsKeyColour(&rgba[i])) rgba[i + 3] = 0;
    int cell = out.cell, cols = (int)(w / size), perRow = out.framesW;
    for (int f = 0; f < out.frames; f++) {
        int sx = (f % cols) * sz, sy = (f / cols) * sz;
        int dx = (f % perRow) * cell + 4, dy = (f / perRow) * cell + 4;
        for (int y = 0; y < sz; y++) {
            const unsigned char* s = &rgba[((size_t)(sy + y) * w + sx) * 4];
            unsigned char* d = &out.pixels[((size_t)(dy + y) * S + dx) * 4];
            std::copy(s, s + (size_t)sz * 4, d);
        }
    }
    EdgeColours(out.pixels, S);
    out.trim = MeasureTrim(out.pixels, S, out.frames, out.framesW, out.cell, 4, sz);
    return 0;
}

//------------------------------------------------------------------------
// [SECTION] Loading into a slot
//------------------------------------------------------------------------
// Loads the PNG at path into slot (0..99), cut into size x size frames.
// The slot is empty from the start of the load until it succeeds.
void ZOLTSys::GetPNG(int slot, const char* path, unsigned size) {
    if (slot < 0 || slot > 99) {
        fputs("Image number out of bounds", stdout);
        fflush(stdout);
        return;
    }
    iFrames[slot] = -1;
    std::vector<unsigned char> file;
    unsigned err = path ? LoadFileBytes(path, file) : 78;
    if (err != 0 || file.empty()) {
        Debuglog(fstrSys("OMGERRORZ: %s", err ? lodepng_error_text(err) : "empty file"));
        return;
    }
    PackedImage p;
    std::string why;
    int rc = PackPNG(file.data(), file.size(), size, p, why);
    if (rc == 1) {
        Debuglog(fstrSys("OMGERRORZ: %s", why.c_str()));
        return;
    }
    if (rc != 0) {
        Debuglog(fstrSys("Image refused: %s", why.c_str()));
        return;
    }
    if (p.sheet)
        Debuglog(fstrSys("    Loaded Spritesheet of %i x %ix%i sprites", p.frames, p.square, p.square));
    else
        Debuglog(fstrSys("    Loaded %ix%i Image", p.square, p.square));
    InstallPacked(slot, p);
}

// Reads a PNG and makes it the window icon. Icons are small: anything
// over 512 x 512 is refused.
int ZOLTSys::GetIconPNG(const char* path) {
    std::vector<unsigned char> file, rgba;
    unsigned w = 0, h = 0;
    unsigned err = path ? LoadFileBytes(path, file) : 78;
    if (err == 0) {
        LodePNGState state;
        lodepng_state_init(&state);
        err = lodepng_inspect(&w, &h, &state, file.data(), file.size());
        lodepng_state_cleanup(&state);
        if (err == 0 && (w > 512 || h > 512)) err = 93;   // "image too large"
        if (err == 0) err = lodepng::decode(rgba, w, h, file);
    }
    if (err != 0) {
        Debuglog(fstrSys("Window icon not loaded: %s", lodepng_error_text(err)));
        return 0;
    }
    SetIcon_Sys(rgba, (int)w, (int)h);
    return 1;
}

// Makes a packed image the content of slot: pixels, the frame tables and
// their ink bounds, and a new generation so the texture is re-uploaded.
// The blurred array starts cleared: it is released here and only sized
// (to zeros) when something first draws it.
void ZOLTSys::InstallPacked(int slot, PackedImage& p) {
    if (!SlotInTables(slot)) return;
    CancelRelease(slot);
    Image[slot].swap(p.pixels);
    std::vector<unsigned char>().swap(ImageBlur[slot]);
    iFrames[slot] = p.frames;
    iFramesW[slot] = p.framesW;
    iFramesWz[slot] = p.framesWz;
    iSize[slot] = p.side;
    iFramesSquare[slot] = p.square;
    iSizeScaled[slot] = p.cell / kImageUnitWidth;
    ImageGen[slot]++;
    iTrim[slot].swap(p.trim);
    iTrimGen[slot] = ImageGen[slot];
}

//------------------------------------------------------------------------
// [SECTION] Pixel buffers
//------------------------------------------------------------------------
// Makes slot (0..100) a blank, transparent size x size buffer.
void ZOLTSys::Buffer_Create(int slot, int size) {
    if (!SlotInTables(slot) || slot > 100) return;
    if (size < 1 || size > kMaxTextureSide) {
        Debuglog(fstrSys("Buffer size %i refused", size));
        return;
    }
    CancelRelease(slot);
    Image[slot].resize((size_t)size * size * 4);
    std::vector<unsigned char>().swap(ImageBlur[slot]);
    iFrames[slot] = 1;
    iFramesW[slot] = size;
    iFramesWz[slot] = 1.0f;
    iSize[slot] = size;
    iFramesSquare[slot] = size;
    iSizeScaled[slot] = size / kImageUnitWidth;
    iTrim[slot].clear();
    Buffer_Fill(slot, 0, 0, 0, 0);
}

// An image slot can be emptied once the frames that draw it are gone:
// the release waits for the second hand-over after the request, so the
// list handed over with the request (which may still draw the slot) is
// replaced before the pixels go. Loading or creating the slot again
// cancels a waiting release.
void ZOLTSys::ReleaseImageLater(int slot) {
    if (!SlotInTables(slot)) return;
    ReleaseAt[slot] = HandOvers + 2;
}

void ZOLTSys::CancelRelease(int slot) {
    if (slot >= 0 && slot < kImageSlots) ReleaseAt[slot] = 0;
}

// Called at each hand-over: empties the slots whose release is due and
// gives their memory (and texture objects) back.
void ZOLTSys::ReleaseDue() {
    for (int slot = 0; slot < kImageSlots; slot++) {
        if (ReleaseAt[slot] == 0 || HandOvers < ReleaseAt[slot]) continue;
        ReleaseAt[slot] = 0;
        iFrames[slot] = -1;
        std::vector<unsigned char>().swap(Image[slot]);
        std::vector<unsigned char>().swap(ImageBlur[slot]);
        std::vector<FrameTrim>().swap(iTrim[slot]);
        ImageGen[slot]++;
        DropTextures(slot);
        Debuglog(fstrSys("Image %i released", slot));
    }
}

// Fills the whole buffer with one colour (channels clamped to 0..255).
void ZOLTSys::Buffer_Fill(int slot, int r, int g, int b, int a) {
    int n = PaintSide(slot);
    if (n <= 0) return;
    unsigned char c[4] = {(unsigned char)std::clamp(r, 0, 255), (unsigned char)std::clamp(g, 0, 255),
                          (unsigned char)std::clamp(b, 0, 255), (unsigned char)std::clamp(a, 0, 255)};
    unsigned char* p = Image[slot].data();
    for (size_t i = 0; i < (size_t)n * n; i++, p += 4) std::copy(c, c + 4, p);
    ImageGen[slot]++;
}

// Lays colour (r, g, b) over one pixel with opacity a / 255; the pixel
// becomes opaque. Pixels outside the buffer are ignored.
void ZOLTSys::Buffer_Plot(int slot, float x, float y, int r, int g, int b, int a) {
    int n = PaintSide(slot);
    if (n <= 0) return;
    double fx = std::floor(x), fy = std::floor(y);
    if (!(fx >= 0 && fx < n && fy >= 0 && fy < n)) return;
    int c[4] = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), std::clamp(a, 0, 255)};
    unsigned char* p = &Image[slot][((size_t)fy * n + (size_t)fx) * 4];
    for (int k = 0; k < 3; k++) {
        double v = p[k] - (p[k] - c[k]) / 255.0 * c[3];
        p[k] = (unsigned char)std::clamp(v, 0.0, 255.0);
    }
    p[3] = 255;
    ImageGen[slot]++;
}

// A line without gaps at any slope: one pass stepping along x, one along
// y. The far end point is set only when a pass reaches it before its limit.
void ZOLTSys::Buffer_Line(int slot, float x1, float y1, float x2, float y2, int r, int g, int b, int a) {
    int n = PaintSide(slot);
    if (n <= 0) return;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    unsigned char c[4] = {(unsigned char)std::clamp(r, 0, 255), (unsigned char)std::clamp(g, 0, 255),
                          (unsigned char)std::clamp(b, 0, 255), (unsigned char)std::clamp(a, 0, 255)};
    std::vector<unsigned char>& px = Image[slot];
    auto set = [&](double X, double Y) {
        double fx = std::floor(X), fy = std::floor(Y);
        if (!(fx >= 0 && fx < n && fy >= 0 && fy < n)) return;
        std::copy(c, c + 4, &px[((size_t)fy * n + (size_t)fx) * 4]);
    };
    // Along x. Steps before -1 or past n set nothing, so they are skipped.
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    if (bx - ax != 0) {
        double X = std::trunc(ax);
        if (X < -1) X = -1;
        for (; X < bx && X <= n; X += 1) set(X, (by - ay) / (bx - ax) * (X - ax) + ay);
    }
    // Along y.
    ax = x1, ay = y1, bx = x2, by = y2;
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    if (by - ay != 0) {
        double Y = std::trunc(ay);
        if (Y < -1) Y = -1;
        for (; Y < by && Y <= n; Y += 1) set((bx - ax) / (by - ay) * (Y - ay) + ax, Y);
    }
    ImageGen[slot]++;
}

// Copies frame `frame` of the packed sheet in src into dst with its top-left
// at (x, y); transparent source pixels are skipped, the rest copied as is.
void ZOLTSys::Buffer_Tile(int dst, int src, float x, float y, int frame) {
    int dn = PaintSide(dst), sn = PaintSide(src);
    if (dn < 1 || sn < 1) return;
    if (frame < 0 || frame > iFrames[src] - 1) return;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    int side = iFramesSquare[src], w = iFramesW[src];
    if (side < 1 || w < 1) return;
    int cell = side + 8;
    long sx0 = (long)(frame % w) * cell + 4, sy0 = (long)(frame / w) * cell + 4;
    const std::vector<unsigned char>& s = Image[src];
    std::vector<unsigned char>& d = Image[dst];
    for (int j = 0; j < side; j++) {
        double ty = std::trunc(j + y);
        long syy = sy0 + j;
        if (ty < 0 || ty >= dn || syy >= sn) continue;
        for (int i = 0; i < side; i++) {
            double tx = std::trunc(i + x);
            long sxx = sx0 + i;
            if (tx < 0 || tx >= dn || sxx >= sn) continue;
            const unsigned char* sp = &s[((size_t)syy * sn + sxx) * 4];
            if (sp[3] == 0) continue;
            std::copy(sp, sp + 4, &d[((size_t)ty * dn + (size_t)tx) * 4]);
        }
    }
    ImageGen[dst]++;
}

//------------------------------------------------------------------------
// [SECTION] Screen read-back and PNG files
//------------------------------------------------------------------------
// Reads the frame into slot 101 (bottom row first) and slot 100 (upright,
// opaque).
void ZOLTSys::ScreenToBuffer() {
    int w = CanvasWidth, h = CanvasHeight;
    if (!ReadFrame(Image[101], w, h)) return;
    Image[100].resize((size_t)w * h * 4);
    for (int row = 0; row < h; row++) {
        const unsigned char* s = &Image[101][(size_t)(h - 1 - row) * w * 4];
        unsigned char* d = &Image[100][(size_t)row * w * 4];
        for (int x = 0; x < w; x++, s += 4, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    }
    ImageGen[100]++;
    ImageGen[101]++;
}

// Saves the frame as a PNG under ScreenshotName.
void ZOLTSys::Screenshot() {
    if (!window || CanvasWidth <= 0 || CanvasHeight <= 0) return;
    ScreenToBuffer();
    SavePNG(ScreenshotName, 100, (unsigned)CanvasWidth, (unsigned)CanvasHeight);
}

// Copies the frame, upright and centred, into the square slot 102 so it
// can be drawn again (DrawBuffer).
void ZOLTSys::GrabBuffer() {
    int w = CanvasWidth, h = CanvasHeight;
    if (!ReadFrame(Image[101], w, h)) return;
    int m = std::max(w, h), S = 64;
    while (S < m && S < 4096) S *= 2;
    Image[102].resize((size_t)S * S * 4);
    iFrames[102] = 1;
    iFramesW[102] = S;
    iFramesWz[102] = 1.0f;
    iSize[102] = S;
    // Drawn at size 1 it covers the surface pixel for pixel in either shape.
    iSizeScaled[102] = (float)S / (float)CanvasWidth * (ViewWidth / kImageUnitWidth);
    int ox = S / 2 - w / 2, oy = S / 2 - h / 2;
    for (int i = 0; i < h; i++) {
        int ty = oy + i;
        if (ty < 0 || ty >= S) continue;
        const unsigned char* s = &Image[101][(size_t)(h - 1 - i) * w * 4];
        for (int j = 0; j < w; j++, s += 4) {
            int tx = ox + j;
            if (tx < 0 || tx >= S) continue;
            unsigned char* d = &Image[102][((size_t)ty * S + tx) * 4];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    }
    ImageGen[101]++;
    ImageGen[102]++;
}

// Writes width x height pixels of slot as an RGBA PNG file.
void ZOLTSys::SavePNG(const char* path, int slot, unsigned width, unsigned height) {
    const char* name = path ? path : "";
    Debuglog(fstrSys("Saving Image - %ix%i  to %s", (int)width, (int)height, name));
    unsigned err = 84;   // the encoder's code for "too few pixels"
    if (slot >= 0 && slot < kImageSlots && width > 0 && height > 0 &&
        Image[slot].size() >= (size_t)width * height * 4) {
        std::vector<unsigned char> png;
        err = lodepng::encode(png, Image[slot], width, height);
        if (!err) err = SaveFileBytes(name, png);
    }
    if (err) Debuglog(fstrSys("The image save didn't work.  All the images are unsaved!! %i", (int)err));
}
