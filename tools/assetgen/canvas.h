// Small antialiased 2D painter used to draw every picture of the game.
// Shapes are described by signed distance functions in pixel units
// (negative inside); coverage is taken from the distance at each pixel
// centre, which gives clean one-pixel antialiasing without supersampling.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ag {

struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
};

inline RGBA rgb(float r, float g, float b, float a = 1.0f) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
inline RGBA mix(RGBA a, RGBA b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline RGBA withA(RGBA c, float a) { c.a = a; return c; }
inline RGBA scale(RGBA c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Deterministic generator (splitmix64); never std:: distributions, whose
// output differs between library versions.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uni() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
    float range(float a, float b) { return a + (b - a) * (float)uni(); }
    int irange(int a, int b) { return a + (int)(next() % (uint64_t)(b - a + 1)); }
};

using SDF = std::function<float(float, float)>;

// --- distance functions (pixel units, y down) ---
SDF circle(float cx, float cy, float r);
SDF ellipse(float cx, float cy, float rx, float ry);
SDF capsule(float ax, float ay, float bx, float by, float r);
SDF box(float cx, float cy, float hw, float hh, float round = 0);
SDF polygon(std::vector<float> xy);
SDF polyline(std::vector<float> xy, float r);  // stroked open path
SDF arc(float cx, float cy, float rx, float ry, float a0deg, float a1deg, float r);  // stroked arc, angle 0 = +x, 90 = +y
SDF unite(SDF a, SDF b);
SDF subtract(SDF a, SDF b);
SDF intersect(SDF a, SDF b);
SDF offset(SDF a, float d);  // grow (d > 0) or shrink
SDF rotated(SDF a, float cx, float cy, float deg);
SDF mirrorX(SDF a, float cx);

struct Canvas {
    int w = 0, h = 0;
    std::vector<RGBA> px;
    Canvas() = default;
    Canvas(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_) {}
    RGBA &at(int x, int y) { return px[(size_t)y * w + x]; }
    const RGBA &at(int x, int y) const { return px[(size_t)y * w + x]; }
    // Straight-alpha "over" with extra coverage factor.
    void blend(int x, int y, RGBA c, float cov);
    // Paint shape with a constant or per-pixel colour, within an optional box.
    void fill(const SDF &f, RGBA c, float feather = 1.0f);
    void fill(const SDF &f, const std::function<RGBA(float, float)> &col, float feather = 1.0f);
    void fillIn(int x0, int y0, int x1, int y1, const SDF &f, const std::function<RGBA(float, float)> &col, float feather = 1.0f);
    // Shape with a dark outline of the given width drawn under it.
    void outlined(const SDF &f, RGBA c, RGBA line, float width);
    void outlined(const SDF &f, const std::function<RGBA(float, float)> &col, RGBA line, float width);
    // Soft glow: alpha falls off smoothly over `radius` pixels outside the shape.
    void glow(const SDF &f, RGBA c, float radius);
    // Copy another canvas onto this one (over), at integer offset.
    void draw(const Canvas &src, int ox, int oy, float alpha = 1.0f);
    // Multiply alpha by mask coverage (keeps only the inside of the shape).
    void clip(const SDF &f);
};

// Sheet built from equal square frames, `cols` across, in reading order.
struct Sheet {
    int frame, cols, rows;
    Canvas img;
    Sheet(int frame_, int cols_, int rows_) : frame(frame_), cols(cols_), rows(rows_), img(frame_ * cols_, frame_ * rows_) {}
    void put(int n, const Canvas &c) { img.draw(c, (n % cols) * frame, (n / cols) * frame); }
};

// Writes an 8-bit RGBA PNG. Fully transparent texels get the colour of
// their opaque neighbours so linear filtering never pulls in a dark fringe,
// and opaque texels never match the loader's magenta/cyan key colours.
bool writePNG(const std::string &path, const Canvas &c);

// Contact sheet: every frame on a checkerboard with its number beneath.
void writePreview(const std::string &path, const Canvas &sheet, int frame, int zoom);

void makeDirs(const std::string &path);

}  // namespace ag
