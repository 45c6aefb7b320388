/*
 * Draws anti-aliased pictures from shapes and saves them as PNG files. A shape is a function that
 * gives a point's signed distance to its edge in pixels, negative inside; shapes are built,
 * combined and turned as functions, and nothing is drawn until a Canvas method samples one at the
 * pixel centres. Fills, glows and copied pictures all go through blend, which lays colour over
 * what is there, so the order of calls decides what is on top. The canvas holds float colours with
 * alpha kept apart, and writePNG turns them into bytes at the end. y grows downwards throughout.
 */
#include "canvas.h"

#include <lodepng.h>
#include <sys/stat.h>

#include <cstdio>

namespace ag {

static const float kDeg = 3.14159265358979f / 180.f;

SDF circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

// An estimate that is exact on the edge: k0 is 1 there, and dividing by k1 turns the scaled
// distance back into pixels. For equal radii of 10 and a point 15 from the centre, k0 = 1.5 and k1
// = 0.15 give 5.
SDF ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        float px = (x - cx) / rx, py = (y - cy) / ry;
        float k0 = std::sqrt(px * px + py * py);
        float k1 = std::sqrt(px * px / (rx * rx) + py * py / (ry * ry));
        // At the centre both k0 and k1 are 0, so the depth is given directly instead of dividing.
        if (k1 < 1e-6f) return -std::min(rx, ry);
        return k0 * (k0 - 1.0f) / k1;
    };
}

// h is how far along the segment the nearest point lies, held to 0..1 so that points beyond an end
// measure to that end. A segment of no length counts as a point.
static float segDist(float x, float y, float ax, float ay, float bx, float by) {
    float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
    float l = bax * bax + bay * bay;
    float h = l > 0 ? clamp01((pax * bax + pay * bay) / l) : 0;
    return std::hypot(pax - bax * h, pay - bay * h);
}

SDF capsule(float ax, float ay, float bx, float by, float r) {
    return [=](float x, float y) { return segDist(x, y, ax, ay, bx, by) - r; };
}

// The straight box is shrunk by round and the result grown by it again, which rounds the corners
// but keeps the outer size. With hw 10 and round 4, the point 10 to the side has qx = 4 and
// distance 4 - 4 = 0. round should not exceed either half size.
SDF box(float cx, float cy, float hw, float hh, float round) {
    return [=](float x, float y) {
        float qx = std::fabs(x - cx) - hw + round, qy = std::fabs(y - cy) - hh + round;
        float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
        return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.f) - round;
    };
}

// v holds x, y pairs, and the last corner joins the first. The nearest edge gives the distance;
// the sign comes from counting the edges crossed on the way to the right, an odd number meaning
// inside. A level edge fails the first half of the test, so the division by yj - yi is not reached
// with 0.
SDF polygon(std::vector<float> v) {
    return [v](float x, float y) {
        size_t n = v.size() / 2;
        float d = 1e9f;
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
            d = std::min(d, segDist(x, y, xi, yi, xj, yj));
            if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
        }
        return inside ? -d : d;
    };
}

// An open line with round joints and ends. Fewer than two points leave d at 1e9, which draws
// nothing.
SDF polyline(std::vector<float> v, float r) {
    return [v, r](float x, float y) {
        float d = 1e9f;
        for (size_t i = 0; i + 3 < v.size(); i += 2) d = std::min(d, segDist(x, y, v[i], v[i + 1], v[i + 2], v[i + 3]));
        return d - r;
    };
}

// Angles are in degrees and run clockwise on screen from the right. The curve is made of chords of
// about 6 degrees, at least 4 of them: a quarter turn takes 15.
SDF arc(float cx, float cy, float rx, float ry, float a0, float a1, float r) {
    std::vector<float> pts;
    int n = std::max(4, (int)(std::fabs(a1 - a0) / 6));
    for (int i = 0; i <= n; i++) {
        float a = (a0 + (a1 - a0) * i / n) * kDeg;
        pts.push_back(cx + rx * std::cos(a));
        pts.push_back(cy + ry * std::sin(a));
    }
    return polyline(pts, r);
}

SDF unite(SDF a, SDF b) { return [=](float x, float y) { return std::min(a(x, y), b(x, y)); }; }
SDF subtract(SDF a, SDF b) { return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); }; }
SDF intersect(SDF a, SDF b) { return [=](float x, float y) { return std::max(a(x, y), b(x, y)); }; }
// A positive d grows the shape: a point 3 pixels outside lies on the edge once d is 3.
SDF offset(SDF a, float d) { return [=](float x, float y) { return a(x, y) - d; }; }
// Turns the sampled point back by deg, which makes the shape appear turned forward, clockwise for
// positive angles.
SDF rotated(SDF a, float cx, float cy, float deg) {
    float c = std::cos(-deg * kDeg), s = std::sin(-deg * kDeg);
    return [=](float x, float y) {
        float dx = x - cx, dy = y - cy;
        return a(cx + dx * c - dy * s, cy + dx * s + dy * c);
    };
}
// Gives the flipped shape alone; for both halves, unite it with the original.
SDF mirrorX(SDF a, float cx) { return [=](float x, float y) { return a(2 * cx - x, y); }; }

// Points off the canvas are ignored, so callers may draw across its borders. The colours are
// weighted by alpha and divided by the joint alpha: half-covered white over opaque black gives
// opaque mid-grey, while over an empty pixel it stays white with alpha 0.5.
void Canvas::blend(int x, int y, RGBA c, float cov) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float sa = clamp01(c.a * cov);
    if (sa <= 0) return;
    RGBA &d = at(x, y);
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
}

void Canvas::fillIn(int x0, int y0, int x1, int y1, const SDF &f, const std::function<RGBA(float, float)> &col, float feather) {
    x0 = std::max(0, x0); y0 = std::max(0, y0); x1 = std::min(w, x1); y1 = std::min(h, y1);
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            float px = x + 0.5f, py = y + 0.5f;
            float d = f(px, py);
            // The edge is a ramp feather pixels wide, centred on the outline: with feather 1, a
            // distance of 0 covers half and 0.25 outside covers a quarter. feather is a divisor
            // and must be above 0.
            float cov = clamp01(0.5f - d / feather);
            if (cov > 0) blend(x, y, col(px, py), cov);
        }
}

void Canvas::fill(const SDF &f, const std::function<RGBA(float, float)> &col, float feather) { fillIn(0, 0, w, h, f, col, feather); }
void Canvas::fill(const SDF &f, RGBA c, float feather) {
    fill(f, [c](float, float) { return c; }, feather);
}
// The line is the whole shape grown by width, and the fill then covers its middle. The outline
// therefore lies outside the edge, and a see-through fill would show the line colour beneath.
void Canvas::outlined(const SDF &f, RGBA c, RGBA line, float width) {
    fill(offset(f, width), line);
    fill(f, c);
}
void Canvas::outlined(const SDF &f, const std::function<RGBA(float, float)> &col, RGBA line, float width) {
    fill(offset(f, width), line);
    fill(f, col);
}
// Full strength inside, then fading with the square, so half the radius out has a quarter left. It
// covers the shape's own area too, so draw the shape after its glow.
void Canvas::glow(const SDF &f, RGBA c, float radius) {
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float d = f(x + 0.5f, y + 0.5f);
            float t = d <= 0 ? 1.f : 1.f - clamp01(d / radius);
            if (t > 0) blend(x, y, c, t * t);
        }
}
void Canvas::draw(const Canvas &src, int ox, int oy, float alpha) {
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++) {
            const RGBA &s = src.at(x, y);
            if (s.a > 0) blend(x + ox, y + oy, s, alpha);
        }
}
// Lowers alpha only, and only for what is already drawn; anything added later is not clipped.
void Canvas::clip(const SDF &f) {
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) at(x, y).a *= clamp01(0.5f - f(x + 0.5f, y + 0.5f));
}

static uint8_t to8(float v) {
    int i = (int)std::lround(clamp01(v) * 255.f);
    return (uint8_t)i;
}

bool writePNG(const std::string &path, const Canvas &c) {
    std::vector<uint8_t> out((size_t)c.w * c.h * 4);
    for (size_t i = 0; i < c.px.size(); i++) {
        uint8_t r = to8(c.px[i].r), g = to8(c.px[i].g), b = to8(c.px[i].b), a = to8(c.px[i].a);
        if (a > 0) {
            // The loader treats these as transparent whatever their alpha.
            if (r > 250 && b > 250 && g <= 4) g = 5;
            // One step out of the range is enough: 0, 255, 255 becomes 5, 255, 255, a change too
            // small to see.
            if (g > 250 && b > 250 && r <= 4) r = 5;
        } else {
            // Clear black marks a pixel as empty for the passes below, so leftover colour under
            // zero alpha must go.
            r = g = b = 0;
        }
        out[i * 4] = r; out[i * 4 + 1] = g; out[i * 4 + 2] = b; out[i * 4 + 3] = a;
    }
    // Bleed colours a few texels into the transparent area.
    for (int pass = 0; pass < 3; pass++) {
        // Reads from out and writes to next, so a pass spreads colour by exactly one pixel.
        // Writing in place would drag it along the scan direction.
        std::vector<uint8_t> next = out;
        std::vector<uint8_t> done((size_t)c.w * c.h, 0);
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                size_t i = (size_t)y * c.w + x;
                if (out[i * 4 + 3] != 0 || (out[i * 4] | out[i * 4 + 1] | out[i * 4 + 2])) continue;
                int sr = 0, sg = 0, sb = 0, n = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= c.w || ny >= c.h) continue;
                        size_t j = (size_t)ny * c.w + nx;
                        // An opaque black pixel is a source too, which is why alpha is tested as
                        // well as colour.
                        bool src = out[j * 4 + 3] != 0 || (out[j * 4] | out[j * 4 + 1] | out[j * 4 + 2]);
                        if (!src) continue;
                        sr += out[j * 4]; sg += out[j * 4 + 1]; sb += out[j * 4 + 2]; n++;
                    }
                if (n) {
                    next[i * 4] = (uint8_t)(sr / n); next[i * 4 + 1] = (uint8_t)(sg / n); next[i * 4 + 2] = (uint8_t)(sb / n);
                    // Next to a black outline the average is pure black, which would count as
                    // empty in the next pass and stop the spread. A blue of 1 marks it as filled;
                    // alpha stays 0.
                    if (!(next[i * 4] | next[i * 4 + 1] | next[i * 4 + 2])) next[i * 4 + 2] = 1;
                }
            }
        out.swap(next);
    }
    unsigned err = lodepng::encode(path, out, (unsigned)c.w, (unsigned)c.h);
    if (err) std::fprintf(stderr, "PNG error %u on %s: %s\n", err, path.c_str(), lodepng_error_text(err));
    return err == 0;
}

// 3 x 5 digits for frame labels on contact sheets.
static const char *kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
                                  "111100111001111", "111100111101111", "111001010010010", "111101111101111", "111101111001111"};

// Digits are 3 dots wide on a pitch of 4, each dot px pixels square, over a dark plate one dot
// larger all round. n must not be negative, as a minus sign has no entry in kDigits.
static void label(Canvas &c, int x, int y, int n, int px) {
    std::string s = std::to_string(n);
    int wdt = (int)s.size() * 4 * px - px;
    for (int yy = -px; yy < 6 * px; yy++)
        for (int xx = -px; xx < wdt + px; xx++) c.blend(x + xx, y + yy, rgb(0, 0, 0, 0.8f), 1);
    for (size_t k = 0; k < s.size(); k++) {
        const char *g = kDigits[s[k] - '0'];
        for (int gy = 0; gy < 5; gy++)
            for (int gx = 0; gx < 3; gx++)
                if (g[gy * 3 + gx] == '1')
                    for (int a = 0; a < px; a++)
                        for (int b = 0; b < px; b++) c.blend(x + (int)k * 4 * px + gx * px + b, y + gy * px + a, rgb(255, 255, 120), 1);
    }
}

// Cuts the sheet into square frames numbered row by row from 0; a remainder narrower than a frame
// is left out. With frame 32 and zoom 2 a cell is 72 by 88: the 64-pixel picture, an 8-pixel gap,
// and below it 24 for the label and spacing.
void writePreview(const std::string &path, const Canvas &sheet, int frame, int zoom) {
    int cols = sheet.w / frame, rows = sheet.h / frame;
    int cellW = frame * zoom + 8, cellH = frame * zoom + 24;
    Canvas out(cols * cellW + 8, rows * cellH + 8);
    for (auto &p : out.px) p = rgb(40, 40, 48);
    for (int fy = 0; fy < rows; fy++)
        for (int fx = 0; fx < cols; fx++) {
            int ox = 8 + fx * cellW, oy = 8 + fy * cellH;
            for (int y = 0; y < frame * zoom; y++)
                for (int x = 0; x < frame * zoom; x++) {
                    // The squares are 8 output pixels wide whatever the zoom, and show where the
                    // frame is see-through.
                    bool chk = ((x / 8) + (y / 8)) & 1;
                    RGBA bg = chk ? rgb(96, 96, 104) : rgb(72, 72, 80);
                    const RGBA &s = sheet.at(fx * frame + x / zoom, fy * frame + y / zoom);
                    RGBA o = mix(bg, withA(s, 1), s.a);
                    o.a = 1;
                    out.at(ox + x, oy + y) = o;
                }
            label(out, ox + 2, oy + frame * zoom + 6, fy * cols + fx, 2);
        }
    writePNG(path, out);
}

// Makes the parents first: "a/b" calls mkdir for "a/" and then "a/b". Results are ignored because
// folders that exist make mkdir fail as well; a folder that could not be made shows up when a file
// is opened in it.
void makeDirs(const std::string &path) {
    std::string cur;
    for (size_t i = 0; i < path.size(); i++) {
        cur += path[i];
        if (path[i] == '/' || i + 1 == path.size()) mkdir(cur.c_str(), 0755);
    }
}

}  // namespace ag
