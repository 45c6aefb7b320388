// Menu pictures, icon sheets, particles and the two logos.
#include "assets.h"

namespace ag {

namespace {

const float kPi = 3.14159265358979f;

// Distance field baked into a grid, so heavy shapes are evaluated once.
struct Field {
    int w, h;
    std::vector<float> d;
    // Cells start at 1e6, far outside any shape, so a pixel that no add() call covers paints
    // nothing and the first sampled distance replaces it.
    Field(int w_, int h_) : w(w_), h(h_), d((size_t)w_ * h_, 1e6f) {}
    // Merges a shape into the grid inside the given box, with x1 and y1 exclusive. The box is
    // clamped to the grid, so callers may pass bounds that hang over the edge. Outside the box the
    // old values stay, so the box must leave room for any outline later grown from the field.
    void add(const SDF &f, int x0, int y0, int x1, int y1) {
        x0 = std::max(0, x0); y0 = std::max(0, y0); x1 = std::min(w, x1); y1 = std::min(h, y1);
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                // Sampled at the pixel centre, the same point at which the canvas takes coverage,
                // so reading the field back there gives the exact stored distance.
                float v = f(x + 0.5f, y + 0.5f);
                float &o = d[(size_t)y * w + x];
                // Keeping the smaller distance is a union, so letters whose boxes overlap do not
                // erase each other.
                if (v < o) o = v;
            }
    }
    // The returned function reads the grid through a raw pointer to this Field. The Field must
    // stay alive and in place for as long as that function, or anything built from it with
    // offset() or similar, is used. Lookup takes the cell containing the point without
    // interpolation, and points off the grid count as far outside.
    SDF sdf() const {
        const Field *self = this;
        return [self](float x, float y) {
            int ix = (int)std::floor(x), iy = (int)std::floor(y);
            if (ix < 0 || iy < 0 || ix >= self->w || iy >= self->h) return 1e6f;
            return self->d[(size_t)iy * self->w + ix];
        };
    }
};

// Adds the glyphs of `s` to a field: pen starts at x, cell centre row at y,
// each font pixel `scale` pixels wide, `extra` pixels between letters.
float textField(Field &f, const std::string &s, float x, float y, float scale, float extra, float thicken) {
    // The pen and the advance below follow the layout described in font.cpp, so logo lettering is
    // spaced as in the font, plus the extra gap.
    float pen = x;
    for (unsigned char ch : s) {
        // Characters must be in the range 32 to 127, because the glyph table has 96 entries and
        // the index is not checked.
        int n = ch - 32;
        SDF g = glyphShape(n);
        // A cell begins two font pixels before the pen, which puts the ink at the pen itself: with
        // scale 9 and pen 100 the cell starts at 82, and ink at cell x = 2 lands on 82 + 18 = 100.
        float left = pen - 2 * scale, top = y - 16 * scale;
        // Dividing the coordinates by scale moves the point into glyph cell space. Multiplying the
        // result by scale turns it back into canvas pixels, so thicken and later offsets are in
        // pixels whatever the text size.
        SDF t = [=](float px, float py) { return g((px - left) / scale, (py - top) / scale) * scale - thicken; };
        // The sampled box grows with the thickening, plus four pixels for the soft edge; thicken 9
        // gives a margin of 13.
        int pad = (int)(thicken + 4);
        f.add(t, (int)left - pad, (int)top - pad, (int)(left + 32 * scale) + pad, (int)(top + 32 * scale) + pad);
        pen += (kFontW[n] - 1) * scale + extra;
    }
    // Drops the gap added after the last letter, so the result is the pen position at the end of
    // the word.
    return pen - extra;
}

// Adds up the same advances as textField, so callers can centre a word before drawing it. Scale
// and extra must be the same in both calls. An empty string gives minus extra.
float textWidth(const std::string &s, float scale, float extra) {
    float w = 0;
    for (unsigned char ch : s) w += (kFontW[ch - 32] - 1) * scale + extra;
    return w - extra;
}

// Colour depends on y alone and holds at the end colours outside y0..y1. The two limits must
// differ, since their difference is the divisor. With limits 19 and 45, row 32 gets the even mix.
std::function<RGBA(float, float)> vgrad(RGBA top, RGBA bot, float y0, float y1) {
    return [=](float, float y) { return mix(top, bot, clamp01((y - y0) / (y1 - y0))); };
}

// Every tooth is handled as one: the angle is folded into a single tooth sector, and the distance
// to that tooth is joined with the distance to the root disc. One tooth is centred on angle 0,
// pointing right.
SDF gear(float cx, float cy, float rOuter, float rRoot, int teeth, float toothHalfDeg) {
    return [=](float x, float y) {
        float dx = x - cx, dy = y - cy;
        float r = std::hypot(dx, dy);
        float a = std::atan2(dy, dx) * 180.f / kPi;
        float seg = 360.f / teeth;
        // Adding 720 keeps the fmod argument positive for the negative angles atan2 returns, and
        // it is a whole number of sectors for any tooth count. With 10 teeth a sector is 36
        // degrees, so angle 40 gives fmod(778, 36) - 18 = 4, four degrees past the tooth at 36.
        float m = std::fmod(a + 720.f + seg / 2, seg) - seg / 2;  // angle from nearest tooth centre
        float body = r - rRoot;
        // Tooth: an angular slab, tapered a little.
        float halfw = toothHalfDeg * kPi / 180.f * r * (1.2f - 0.35f * clamp01((r - rRoot) / (rOuter - rRoot)));
        // Turns the angle into arc length at this radius, so it can be compared with the half
        // width in pixels. The half width shrinks from 1.2 times nominal at the root to 0.85 times
        // at the tip.
        float side = std::fabs(m) * kPi / 180.f * r - halfw;
        float tooth = std::max(side, r - rOuter);
        // The tooth slab runs on towards the centre, where the root disc covers it, so no seam
        // shows at the root.
        return std::min(body, tooth);
    };
}

// ---------------------------------------------------------------- icons

Canvas iconPause() {
    Canvas c(64, 64);
    c.fill(circle(32, 32, 29), rgb(10, 14, 30, 0.55f));
    c.fill(subtract(circle(32, 32, 29), circle(32, 32, 25.5f)), rgb(255, 255, 255));
    SDF bars = unite(box(24.5f, 32, 4.2f, 13, 2), box(39.5f, 32, 4.2f, 13, 2));
    c.fill(offset(bars, 1.5f), rgb(10, 14, 30, 0.6f));
    // The gradient limits are the ends of the bars, 32 - 13 and 32 + 13.
    c.fill(bars, vgrad(rgb(255, 255, 255), rgb(200, 215, 235), 19, 45));
    return c;
}

Canvas iconQuit() {
    Canvas c(64, 64);
    SDF disc = circle(32, 32, 28);
    c.fill(offset(disc, 2), rgb(40, 8, 12));
    c.fill(disc, vgrad(rgb(255, 110, 100), rgb(170, 20, 40), 4, 60));
    c.fill(ellipse(32, 18, 18, 9), rgb(255, 255, 255, 0.22f));
    // With y pointing down, going from -50 to 230 degrees passes through the bottom and leaves an
    // 80 degree gap centred on the top, where the stem enters.
    SDF ring = arc(32, 34, 14, 14, -50, 230, 3.2f);
    SDF stem = capsule(32, 14, 32, 32, 3.2f);
    // Ring and stem are joined before filling because the rim is translucent; two separate fills
    // would darken where they overlap.
    c.fill(offset(unite(ring, stem), 1.6f), rgb(90, 0, 10, 0.6f));
    c.fill(unite(ring, stem), rgb(255, 250, 248));
    return c;
}

Canvas iconResume() {
    Canvas c(64, 64);
    c.fill(circle(32, 32, 29), rgb(10, 30, 14, 0.55f));
    c.fill(subtract(circle(32, 32, 29), circle(32, 32, 25.5f)), rgb(255, 255, 255));
    // The corner x values 25, 46 and 25 average 32, which puts the triangle's centre of mass on
    // the disc's centre rather than centring its bounding box.
    SDF tri = offset(polygon({25, 18, 46, 32, 25, 46}), 1.5f);
    c.fill(tri, rgb(255, 255, 255));
    return c;
}

Canvas iconCogOuter() {
    Canvas c(64, 64);
    SDF g = subtract(gear(32, 32, 30, 23, 10, 8.5f), circle(32, 32, 15.5f));
    c.fill(offset(g, 1.5f), rgb(20, 26, 40));
    c.fill(g, [](float x, float y) {
        // Shading by direction: (-0.6, -0.8) is a unit vector to the upper left, and the
        // projection onto it is mapped from -30..30 to 0..1. The point (14, 8) gives (10.8 + 19.2)
        // / 30 = 1 and so t = 1, the lightest colour.
        float t = clamp01(((x - 32) * -0.6f + (y - 32) * -0.8f) / 30.f * 0.5f + 0.5f);
        return mix(rgb(110, 124, 150), rgb(228, 236, 250), t);
    });
    c.fill(subtract(circle(32, 32, 21), circle(32, 32, 18.5f)), rgb(80, 92, 118, 0.7f));
    for (int i = 0; i < 10; i++) {
        // The half step of 18 degrees puts the rivets between the teeth, which sit at multiples of
        // 36. Their radius 19.8 falls inside the darker band drawn from 18.5 to 21.
        float a = (i * 36 + 18) * kPi / 180.f;
        c.fill(circle(32 + 19.8f * std::cos(a), 32 + 19.8f * std::sin(a), 1.2f), rgb(70, 80, 104));
    }
    return c;
}

Canvas iconCogInner() {
    Canvas c(64, 64);
    SDF g = subtract(gear(32, 32, 17, 12.5f, 8, 10), circle(32, 32, 5));
    c.fill(offset(g, 1.5f), rgb(50, 30, 6));
    c.fill(g, [](float x, float y) {
        // Same upper-left light as the outer cog, scaled to this gear's radius of 17, so the two
        // look lit alike.
        float t = clamp01(((x - 32) * -0.6f + (y - 32) * -0.8f) / 17.f * 0.5f + 0.5f);
        return mix(rgb(200, 130, 30), rgb(255, 226, 120), t);
    });
    c.fill(subtract(circle(32, 32, 9), circle(32, 32, 7)), rgb(150, 90, 20, 0.8f));
    return c;
}

Canvas iconCredits() {
    Canvas c(64, 64);
    // A rolled scroll with lines of names and a star seal.
    SDF sheet = box(32, 33, 18, 20, 2);
    SDF rollT = capsule(12, 13, 52, 13, 5), rollB = capsule(12, 53, 52, 53, 5);
    c.fill(offset(unite(sheet, unite(rollT, rollB)), 1.6f), rgb(60, 36, 16));
    c.fill(sheet, vgrad(rgb(255, 246, 214), rgb(236, 214, 160), 13, 53));
    // The line at y = 34 stops at x = 36 because the tip of the seal reaches that row at x = 44.
    for (float y : {22.f, 28.f, 34.f, 40.f}) c.fill(capsule(20, y, y == 34.f ? 36.f : 44.f, y, 1.2f), rgb(150, 110, 70, 0.8f));
    // The rolls are painted after the sheet to hide its ends, which reach the rolls' centre lines
    // at 13 and 53.
    c.fill(unite(rollT, rollB), vgrad(rgb(255, 236, 190), rgb(200, 160, 100), 8, 58));
    c.fill(capsule(14, 11.5f, 50, 11.5f, 1.2f), rgb(255, 255, 255, 0.5f));
    std::vector<float> v;
    for (int i = 0; i < 10; i++) {
        // Vertices alternate between radius 9 and 4, 36 degrees apart, which makes a five-pointed
        // star. Starting at -90 puts the first tip straight up, at (44, 34).
        float a = (i * 36 - 90) * kPi / 180.f, r = (i & 1) ? 4.0f : 9.0f;
        v.push_back(44 + r * std::cos(a)); v.push_back(43 + r * std::sin(a));
    }
    SDF star = offset(polygon(v), 0.6f);
    c.fill(offset(star, 1.4f), rgb(90, 50, 0));
    c.fill(star, vgrad(rgb(255, 240, 120), rgb(240, 160, 20), 34, 52));
    return c;
}

// Seamless 64 x 64 backdrop tile: lily pads and ripples on dark water.
Canvas backdropTile() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // Both waves complete whole cycles over 64 pixels, in x and in y, so the shading meets
            // itself at the tile edges; a changed frequency must keep that. The weights keep t
            // within 0..1.
            float t = 0.5f + 0.25f * std::sin((x + y) * 2 * kPi / 64) + 0.25f * std::sin((x - y) * 4 * kPi / 64);
            c.at(x, y) = mix(rgb(44, 58, 84), rgb(56, 72, 100), t);
        }
    auto wrapped = [&](auto drawAt) {
        for (int oy = -64; oy <= 64; oy += 64)
            for (int ox = -64; ox <= 64; ox += 64) drawAt((float)ox, (float)oy);
    };
    // Draws the whole scene nine times, shifted by one tile in each direction, so a shape moved
    // across an edge continues on the opposite side. Coordinates in here need the ox and oy
    // offsets to keep the tile seamless.
    wrapped([&](float ox, float oy) {
        c.fill(subtract(circle(16 + ox, 16 + oy, 11), circle(16 + ox, 16 + oy, 9.8f)), rgb(120, 150, 190, 0.35f));
        c.fill(subtract(circle(48 + ox, 48 + oy, 6), circle(48 + ox, 48 + oy, 5)), rgb(120, 150, 190, 0.3f));
        // Lily pads with their notch.
        SDF pad1 = subtract(ellipse(16 + ox, 16 + oy, 7.5f, 6), polygon({16 + ox, 16 + oy, 26 + ox, 10 + oy, 26 + ox, 16 + oy}));
        // The notch is a triangle from the pad's centre to beyond its rim, so the cut opens the
        // edge.
        SDF pad2 = subtract(ellipse(47 + ox, 46 + oy, 9, 7), polygon({47 + ox, 46 + oy, 36 + ox, 37 + oy, 36 + ox, 44 + oy}));
        for (const SDF &p : {pad1, pad2}) {
            c.fill(offset(p, 1), rgb(30, 44, 60));
            c.fill(p, rgb(88, 130, 120));
        }
        c.fill(capsule(16 + ox, 16 + oy, 12 + ox, 20 + oy, 0.45f), rgb(60, 96, 90));
        c.fill(capsule(47 + ox, 46 + oy, 53 + ox, 50 + oy, 0.45f), rgb(60, 96, 90));
        c.fill(circle(40 + ox, 14 + oy, 1.2f), rgb(170, 190, 220, 0.7f));
        c.fill(circle(10 + ox, 44 + oy, 0.9f), rgb(170, 190, 220, 0.6f));
        c.fill(circle(58 + ox, 24 + oy, 0.8f), rgb(170, 190, 220, 0.5f));
    });
    // Forces full opacity whatever alpha the translucent fills left behind.
    for (auto &p : c.px) p.a = 1;
    return c;
}

// ---------------------------------------------------------------- option icons

const RGBA kIconLine = rgb(16, 20, 40, 0.85f);

// Shared look for the 32-pixel icons: a dark rim below a light body, with gradient limits in fixed
// rows. Parts should be united before the call, otherwise the rim of a later part cuts across an
// earlier one.
void iconInk(Canvas &c, const SDF &f) {
    c.fill(offset(f, 1.3f), kIconLine);
    c.fill(f, vgrad(rgb(255, 255, 255), rgb(205, 215, 235), 4, 28));
}

Canvas optBack() {
    Canvas c(32, 32);
    iconInk(c, unite(polygon({3, 16, 14, 5, 14, 27}), box(19, 16, 9, 4, 1.5f)));
    return c;
}
Canvas optSpeaker(bool waves) {
    Canvas c(32, 32);
    SDF spk = unite(box(7, 16, 3.5f, 4.5f, 1), polygon({7, 16, 16, 6, 16, 26}));
    // Both arcs are centred on angle 0, so the waves open to the right, away from the cone.
    if (waves) spk = unite(spk, unite(arc(17, 16, 5, 5, -50, 50, 1.3f), arc(17, 16, 10, 10, -48, 48, 1.3f)));
    iconInk(c, spk);
    return c;
}
Canvas optMusic() {
    Canvas c(32, 32);
    SDF n = unite(rotated(ellipse(9, 24, 4.5f, 3.3f), 9, 24, -20), rotated(ellipse(23, 21, 4.5f, 3.3f), 23, 21, -20));
    n = unite(n, unite(box(12.6f, 14.5f, 1.1f, 9.5f), box(26.6f, 11.5f, 1.1f, 9.5f)));
    // The beam's ends at 11.5 and 27.7 line up with the outer sides of the two stems, 12.6 - 1.1
    // and 26.6 + 1.1.
    n = unite(n, polygon({11.5f, 5, 27.7f, 2, 27.7f, 6.5f, 11.5f, 9.5f}));
    iconInk(c, n);
    return c;
}
Canvas optScreen() {
    Canvas c(32, 32);
    SDF mon = subtract(box(16, 13, 13, 9.5f, 2), box(16, 13, 10, 6.5f, 0.5f));
    mon = unite(mon, unite(box(16, 24.5f, 2, 2.5f), box(16, 27.5f, 7, 1.3f, 1)));
    iconInk(c, mon);
    // Half a pixel smaller on each side than the opening in the frame, so a thin line of the dark
    // rim remains around the picture.
    c.fill(box(16, 13, 9.5f, 6), vgrad(rgb(150, 210, 255), rgb(80, 120, 220), 7, 19));
    c.fill(polygon({8, 8, 14, 8, 8, 14}), rgb(255, 255, 255, 0.5f));
    return c;
}
Canvas optDebug() {
    Canvas c(32, 32);
    // A little beetle: the classic emblem of bug hunting.
    SDF legs = unite(unite(capsule(8, 12, 3, 9, 1), capsule(24, 12, 29, 9, 1)), unite(capsule(7, 18, 2, 18, 1), capsule(25, 18, 30, 18, 1)));
    legs = unite(legs, unite(capsule(8, 24, 3, 28, 1), capsule(24, 24, 29, 28, 1)));
    legs = unite(legs, unite(capsule(13, 7, 10, 3, 0.9f), capsule(19, 7, 22, 3, 0.9f)));
    SDF body = unite(ellipse(16, 19, 8, 9.5f), circle(16, 8.5f, 4.2f));
    iconInk(c, unite(legs, body));
    c.fill(capsule(16, 11, 16, 28, 0.7f), kIconLine);
    c.fill(circle(12.5f, 17, 1.6f), rgb(230, 80, 80));
    c.fill(circle(19.5f, 22, 1.6f), rgb(230, 80, 80));
    return c;
}
Canvas optController() {
    Canvas c(32, 32);
    SDF pad = unite(box(16, 15, 12, 6.5f, 5), unite(ellipse(8, 20, 5.5f, 7), ellipse(24, 20, 5.5f, 7)));
    iconInk(c, pad);
    SDF cross = unite(box(9, 15.5f, 3.8f, 1.2f), box(9, 15.5f, 1.2f, 3.8f));
    c.fill(cross, rgb(40, 46, 70));
    c.fill(circle(22, 13.5f, 1.5f), rgb(230, 70, 80));
    c.fill(circle(25.2f, 16.5f, 1.5f), rgb(70, 180, 90));
    c.fill(circle(18.8f, 16.5f, 1.5f), rgb(70, 120, 230));
    c.fill(circle(22, 19.5f, 1.5f), rgb(240, 200, 60));
    return c;
}
Canvas optInvert() {
    Canvas c(32, 32);
    SDF up = unite(polygon({10, 3, 17, 11, 3, 11}), box(10, 18, 2.2f, 8));
    // The up arrow turned half a circle about (16, 16); a change to one arrow needs the mirrored
    // change here.
    SDF down = unite(polygon({22, 29, 15, 21, 29, 21}), box(22, 14, 2.2f, 8));
    iconInk(c, unite(up, down));
    return c;
}
Canvas optName() {
    Canvas c(32, 32);
    // The box cuts the shoulder ellipse off at y = 29; on its own the ellipse would run to 38,
    // below the canvas.
    SDF person = unite(circle(16, 10, 5.5f), intersect(ellipse(16, 28, 11, 10), box(16, 23, 12, 6)));
    iconInk(c, person);
    SDF tag = box(16, 25, 8, 3.5f, 1);
    c.fill(offset(tag, 1), kIconLine);
    c.fill(tag, rgb(255, 220, 90));
    c.fill(capsule(11, 25, 19, 25, 0.7f), rgb(120, 80, 20));
    return c;
}
Canvas optMotion() {
    Canvas c(32, 32);
    SDF ball = circle(21, 16, 7.5f);
    SDF trails = unite(unite(capsule(3, 10, 11, 10, 1.4f), capsule(1.5f, 16, 10, 16, 1.4f)), capsule(3, 22, 11, 22, 1.4f));
    iconInk(c, unite(ball, trails));
    c.fill(arc(21, 16, 4.5f, 4.5f, 200, 280, 0.9f), rgb(255, 255, 255));
    c.fill(circle(21, 16, 3.2f), rgb(110, 170, 240, 0.6f));
    return c;
}

// ---------------------------------------------------------------- particles

Canvas spark(int shape, RGBA tint) {
    Canvas c(32, 32);
    RGBA core = rgb(255, 255, 255);
    // The tint goes mostly into the halo, three quarters here against 0.3 in the body, so the
    // spark stays pale in the middle.
    RGBA halo = withA(mix(core, tint, 0.75f), 0.6f);
    SDF s;
    switch (shape) {
    case 0: s = circle(16, 16, 5); break;
    case 1: s = unite(capsule(16, 4, 16, 28, 1.6f), capsule(4, 16, 28, 16, 1.6f)); break;
    case 2: s = unite(unite(capsule(16, 5, 16, 27, 1.4f), capsule(6.5f, 10.5f, 25.5f, 21.5f, 1.4f)), capsule(6.5f, 21.5f, 25.5f, 10.5f, 1.4f)); break;
    case 3: s = unite(unite(circle(11, 13, 3), circle(20, 11, 2.3f)), unite(circle(17, 20, 3.6f), circle(23, 21, 1.8f))); break;
    case 4: s = capsule(7, 21, 25, 11, 2.2f); break;
    case 5: s = offset(polygon({16, 5, 23, 16, 16, 27, 9, 16}), 0.5f); break;
    case 6: s = subtract(circle(16, 16, 8), circle(16, 16, 5)); break;
    case 7: s = circle(16, 16, 2.8f); break;
    case 8: {
        std::vector<float> v;
        for (int i = 0; i < 10; i++) {
            float a = (i * 36 - 90) * kPi / 180.f, r = (i & 1) ? 3.5f : 10.0f;
            v.push_back(16 + r * std::cos(a)); v.push_back(16 + r * std::sin(a));
        }
        s = polygon(v);
        break;
    }
    case 9: s = unite(capsule(16, 6, 16, 26, 1.0f), circle(16, 16, 3.5f)); break;
    case 10: s = unite(circle(16, 16, 3.5f), unite(capsule(8, 8, 24, 24, 0.9f), capsule(8, 24, 24, 8, 0.9f))); break;
    // Takes shape 11, the last column of the sheet, and any other number not listed.
    default: s = rotated(ellipse(16, 16, 9, 3.5f), 16, 16, 30); break;
    }
    c.glow(s, halo, 5);
    c.fill(s, mix(core, tint, 0.3f));
    // The white core is the shape shrunk by 1.5 pixels. Strokes thinner than that, like the 0.9
    // arms of shape 10, have no inside left after shrinking and keep mainly the tinted colour.
    c.fill(offset(s, -1.5f), core, 1.5f);
    return c;
}

Canvas smoke(int shape, float grey, int row) {
    Canvas c(32, 32);
    // Each puff has its own seed, so it does not depend on the order in which puffs are drawn. The
    // factor 37 exceeds the 12 shapes per row, which keeps seeds distinct; row 2, shape 5 uses
    // 1079.
    Rng rng(1000 + row * 37 + shape);
    int blobs = 3 + shape % 4;
    RGBA base = rgb(grey, grey, grey);
    for (int i = 0; i < blobs; i++) {
        float a = rng.range(0, 2 * kPi), r = rng.range(1, 6);
        // A blob reaches at most 6 + 8.5 = 14.5 pixels from the centre, within the frame's half
        // size of 16.
        float bx = 16 + r * std::cos(a), by = 16 + r * std::sin(a), br = rng.range(4.5f, 8.5f);
        SDF b = circle(bx, by, br);
        c.fill(b, [=](float x, float y) {
            // t runs from 0 at the blob's centre to 1 at its rim, and alpha falls from 0.7 to 0
            // with it, so overlapping blobs merge without hard edges.
            float t = clamp01((std::hypot(x - bx, y - by) / br));
            return withA(mix(scale(base, 1.15f), scale(base, 0.8f), t * 0.8f + (y - by) / br * 0.2f), 0.7f * (1 - t * t));
        }, 3.0f);
    }
    return c;
}

// ---------------------------------------------------------------- backdrop picture

Canvas pond() {
    const int S = 512;
    Canvas c(S, S);
    const float horizon = 300;
    // One generator feeds the whole picture. Adding, removing or reordering a draw changes
    // everything random that comes after it.
    Rng rng(4242);
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            RGBA col;
            if (y < horizon) {
                float t = y / horizon;
                // The sky changes gradient at t = 0.6, row 180, where both halves share the same
                // colour. Row 240 has t = 0.8 and lies midway through the second half.
                col = t < 0.6f ? mix(rgb(22, 24, 66), rgb(70, 54, 120), t / 0.6f) : mix(rgb(70, 54, 120), rgb(196, 120, 140), (t - 0.6f) / 0.4f);
            } else {
                float t = (y - horizon) / (S - horizon);
                // The exponent below 1 makes the water darken quickly just under the horizon: a
                // tenth of the way down, the mix is already about a quarter.
                col = mix(rgb(120, 90, 130), rgb(20, 30, 60), std::pow(t, 0.6f));
            }
            c.at(x, y) = col;
        }
    // Stars.
    for (int i = 0; i < 140; i++) {
        float x = rng.range(0, S), y = rng.range(0, horizon * 0.7f), r = rng.range(0.5f, 1.4f);
        // Stars fade towards the horizon. They reach down to y = 210 while the fade ends at 240,
        // so the factor stays positive, at least 0.125.
        float a = rng.range(0.3f, 0.9f) * (1 - y / (horizon * 0.8f));
        c.fill(circle(x, y, r), rgb(255, 250, 230, a));
    }
    // Moon with halo.
    c.glow(circle(380, 110, 22), rgb(255, 240, 220, 0.25f), 40);
    // Cutting out a slightly smaller disc shifted right and up leaves a crescent lit on its lower
    // left.
    c.fill(subtract(circle(380, 110, 22), circle(391, 103, 19)), rgb(255, 246, 226));
    // Hills in three layers, the far ones paler.
    struct Layer { float base, amp, f1, f2, p; RGBA col; };
    Layer layers[] = {{250, 30, 0.012f, 0.031f, 1.0f, rgb(96, 70, 130)}, {272, 22, 0.018f, 0.043f, 2.2f, rgb(60, 50, 100)}, {292, 14, 0.027f, 0.061f, 4.1f, rgb(34, 36, 70)}};
    // Layers must stay in far-to-near order, since each one paints over those before it.
    for (auto &L : layers)
        for (int x = 0; x < S; x++) {
            // The two sine weights sum to 1, so the ridge stays within amp of base. Subtracting
            // raises the hill, as y points down.
            float top = L.base - L.amp * (0.6f * std::sin(x * L.f1 + L.p) + 0.4f * std::sin(x * L.f2 + L.p * 1.7f));
            // Runs through row 300, the first water row, so no sky shows between hill and pond. A
            // column whose ridge falls below the horizon paints nothing.
            for (int y = (int)top; y <= (int)horizon; y++) {
                // The top row gets partial coverage to smooth the ridge: a top of 250.3 covers 0.7
                // of row 250.
                float cov = y == (int)top ? 1 - (top - (int)top) : 1;
                c.blend(x, y, L.col, cov);
            }
        }
    // Reflections of moon and ripples.
    for (int i = 0; i < 26; i++) {
        float y = horizon + 6 + i * 7.5f, w = 26 - i * 0.6f + rng.range(-4, 4);
        // Dividing by 28 rather than 26 keeps the last reflection faintly visible.
        c.fill(capsule(380 - w, y, 380 + w, y, 1.1f), rgb(255, 236, 210, 0.35f * (1 - i / 28.f)));
    }
    for (int i = 0; i < 60; i++) {
        float x = rng.range(0, S), y = rng.range(horizon + 8, S), w = rng.range(8, 30);
        c.fill(capsule(x - w, y, x + w, y, 0.7f), rgb(200, 180, 220, 0.12f));
    }
    // Lily pads floating on the water.
    for (int i = 0; i < 9; i++) {
        float y = rng.range(horizon + 30, S - 20), x = rng.range(20, S - 20);
        // Pads grow with distance below the horizon to suggest perspective: rx is 13.6 at y = 330
        // and about 33 at y = 492. The flat ry gives the low viewing angle.
        float rx = 10 + (y - horizon) * 0.12f, ry = rx * 0.35f;
        float notch = rng.range(0, 2 * kPi);
        // The notch triangle's outer side is vertical, so the cut looks widest on pads whose notch
        // points sideways and narrows as it turns up or down.
        SDF pad = subtract(ellipse(x, y, rx, ry), polygon({x, y, x + rx * 1.6f * std::cos(notch), y + ry * 1.6f * std::sin(notch) - ry,
                                                            x + rx * 1.6f * std::cos(notch), y + ry * 1.6f * std::sin(notch) + ry}));
        c.fill(offset(pad, 1.2f), rgb(16, 26, 40, 0.6f));
        c.fill(pad, vgrad(rgb(70, 120, 100), rgb(40, 80, 70), y - ry, y + ry));
        if (i % 3 == 0) {  // a water lily
            c.fill(ellipse(x - rx * 0.2f, y - ry * 0.5f, 3, 2.2f), rgb(250, 200, 220));
            c.fill(circle(x - rx * 0.2f, y - ry * 0.6f, 1.1f), rgb(255, 230, 120));
        }
    }
    // Reeds at both sides.
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 14; i++) {
            float x = side ? rng.range(440, 508) : rng.range(4, 72), h = rng.range(70, 150), lean = rng.range(-14, 14);
            // Reeds are rooted four pixels below the canvas so their lower ends are not seen.
            float y0 = S + 4, y1 = y0 - h;
            c.fill(polyline({x, y0, x + lean * 0.4f, y0 - h * 0.5f, x + lean, y1}, 1.4f), rgb(22, 40, 40));
            if (i % 3 == 0) c.fill(capsule(x + lean * 0.95f, y1 + 4, x + lean * 0.9f, y1 + 18, 2.6f), rgb(70, 46, 36));
        }
    // Fireflies.
    for (int i = 0; i < 18; i++) {
        float x = rng.range(30, 482), y = rng.range(180, 420);
        c.glow(circle(x, y, 1.2f), rgb(255, 250, 170, 0.35f), 6);
        c.fill(circle(x, y, 1.1f), rgb(255, 255, 210, 0.9f));
    }
    // Soften the contrast: it sits behind the play field.
    for (auto &p : c.px) p = mix(p, rgb(70, 64, 110), 0.2f);
    return c;
}

}  // namespace

// The number given to put() fixes the cell, column n % 4 and row n / 4, so renumbering moves a
// picture within the sheet. Cells 6, 7 and 9 to 11 stay transparent.
Canvas makeIcons() {
    Sheet s(64, 4, 3);
    s.put(0, iconPause());
    s.put(1, iconQuit());
    s.put(2, iconResume());
    s.put(3, iconCogOuter());
    s.put(4, iconCogInner());
    s.put(5, iconCredits());
    s.put(8, backdropTile());
    return s.img;
}

// Cells are numbered as in makeIcons, but 32 pixels wide; 4, 5 and 9 stay transparent.
Canvas makeOptions() {
    Sheet s(32, 4, 3);
    s.put(0, optBack());
    s.put(1, optSpeaker(true));
    s.put(2, optMusic());
    s.put(3, optScreen());
    s.put(6, optDebug());
    s.put(7, optController());
    s.put(8, optInvert());
    s.put(10, optName());
    s.put(11, optMotion());
    return s.img;
}

Canvas makeParticles() {
    // Rows 0-7: sparks in eight pale tints (the game adds its own hue).
    // Rows 8-11: smoke puffs; the struck creature smokes from row 10.
    Sheet s(32, 12, 12);
    const RGBA tints[8] = {rgb(255, 255, 255), rgb(255, 240, 140), rgb(255, 190, 120), rgb(255, 160, 200),
                           rgb(170, 255, 170), rgb(150, 240, 255), rgb(160, 180, 255), rgb(220, 170, 255)};
    for (int r = 0; r < 8; r++)
        for (int k = 0; k < 12; k++) s.put(r * 12 + k, spark(k, tints[r]));
    // One grey per smoke row. Sheet row 10 is r = 2 and gets 125, the darkest.
    const float greys[4] = {200, 150, 125, 240};
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 12; k++) s.put((8 + r) * 12 + k, smoke(k, greys[r], r));
    return s.img;
}

Canvas makeMenuBack() { return pond(); }

Canvas makeTitleLogo() {
    const int S = 1024;
    Canvas c(S, S);
    const std::string word = "Quillhop";
    // The extra gap makes room for the thickened letters. Ink is 2 * 9 + 26 = 44 pixels apart,
    // thickening takes 9 from each side, and the widest outline takes another 9 from each, leaving
    // about 8.
    const float scale = 9, extra = 26;
    float w = textWidth(word, scale, extra);
    float x = (S - w) / 2 + 8, y = 512 - 20;
    // Must outlive text and every shape derived from it below, since they read this grid by
    // pointer.
    Field f(S, S);
    textField(f, word, x, y, scale, extra, 9);
    SDF text = f.sdf();
    // Hop trail: a dotted arc bounding over the word, ending in a firefly.
    for (int i = 0; i < 15; i++) {
        float t = 0.06f + i * 0.058f;
        // Dots rise by up to 50 pixels along a half sine and sit slightly lower at the left end; t
        // stops at 0.872, leaving the last stretch to the firefly.
        float px = x - 10 + t * (w + 20), py = 330 - std::sin(t * kPi) * 50 + (1 - t) * 10;
        c.fill(circle(px + 3, py + 4, 6 - i * 0.12f), rgb(0, 0, 0, 0.25f));
        c.fill(circle(px, py, 6 - i * 0.12f), rgb(255, 250, 200, 0.85f));
    }
    float fx = x + w + 22, fy = 352;
    c.glow(circle(fx, fy, 8), rgb(255, 250, 170, 0.5f), 26);
    c.fill(circle(fx, fy, 9), rgb(255, 255, 220));
    // Shadow, thick outline, body gradient and a glossy top.
    c.fill([=](float px, float py) { return text(px - 10, py - 12) - 4; }, rgb(0, 0, 0, 0.35f), 6);
    // Layers go from widest to narrowest, each covering the middle of the one before. What stays
    // visible is a dark band 5 pixels wide, then a cream band of 4, then the body.
    c.fill(offset(text, 9), rgb(16, 40, 22));
    c.fill(offset(text, 4), rgb(255, 248, 210));
    c.fill(text, vgrad(rgb(190, 255, 110), rgb(36, 150, 70), y - 150, y + 120));
    // The gloss is strongest above y - 110 and gone at y - 20; midway between them its alpha is
    // 0.17. Shrinking by 6 keeps it off the letter edges.
    c.fill(offset(text, -6), [=](float, float py) { return rgb(255, 255, 255, 0.34f * (1 - smooth(y - 110, y - 20, py))); });
    return c;
}

Canvas makeFrameworkLogo() {
    const int S = 800;
    Canvas c(S, S);
    SDF badge = box(400, 400, 360, 360, 90);
    c.fill(offset(badge, 10), rgb(10, 10, 30));
    c.fill(badge, [](float x, float y) {
        float t = clamp01((x + y) / 1600.f);
        return mix(rgb(40, 190, 230), rgb(60, 40, 160), t);
    });
    c.fill(subtract(box(400, 400, 330, 330, 70), box(400, 400, 318, 318, 60)), rgb(255, 255, 255, 0.35f));
    // Lightning bolt.
    SDF bolt = polygon({470, 70, 255, 330, 385, 330, 325, 500, 555, 225, 420, 225});
    c.glow(bolt, rgb(255, 250, 160, 0.5f), 40);
    c.fill(offset(bolt, 10), rgb(30, 20, 0));
    c.fill(bolt, vgrad(rgb(255, 255, 200), rgb(255, 170, 20), 70, 500));
    // Keeps the highlight to the part of the bolt where x + y is below 600, its upper left. The
    // expression is a half plane whose value grows √2 times as fast as the true distance.
    c.fill(intersect(offset(bolt, -14), [](float x, float y) { return x + y - 600.f; }), rgb(255, 255, 255, 0.4f));
    // Name plate.
    Field f(S, S);
    float scale = 5.2f, extra = 10;
    std::string name = "ZOLT";
    float w = textWidth(name, scale, extra);
    textField(f, name, 400 - w / 2, 590, scale, extra, 5);
    SDF text = f.sdf();
    c.fill(offset(text, 6), rgb(10, 10, 30));
    c.fill(text, vgrad(rgb(255, 255, 255), rgb(190, 220, 255), 540, 650));
    // A second field keeps the small line apart from the name above, so it can have its own
    // outline and colour.
    Field g(S, S);
    float w2 = textWidth("FRAME", 2.4f, 6);
    textField(g, "FRAME", 400 - w2 / 2, 672, 2.4f, 6, 1.5f);
    c.fill(offset(g.sdf(), 3), rgb(10, 10, 30, 0.8f));
    c.fill(g.sdf(), rgb(255, 230, 120));
    return c;
}

}  // namespace ag
