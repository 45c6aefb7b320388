// The bitmap font "entplain": rounded stroke glyphs in 32 x 32 cells.
//
// Text places glyph i of a string with its cell centre 14 font pixels after
// the pen position and then advances the pen by fontw - 1. A cell's left
// edge is therefore 2 pixels before the pen, so ink starts at cell x = 2 and
// spans fontw - 3 pixels, leaving a 2-pixel gap before the next pen.
// Rows: cell centre 16 is the text's y; capitals span rows 7..24.
#include <cstdlib>
#include <sstream>

#include "FontWidths.h"
#include "assets.h"

namespace ag {

const int* const kFontW = fontw;

static const float kStroke = 1.5f;  // stroke radius in font pixels

// Glyph paths. x runs 0..1 across the path width (ink width less the
// stroke), y is in cell rows. Symbols: T cap top, C cap middle, B baseline,
// X x-height, E x middle, D descender, H ascender.
// Commands: M x y (new path), L x y, A cx cy rx ry a0 a1 (arc, degrees,
// 0 = right, 90 = down, continues the path), D x y (dot).
static const char *kGlyphs[96] = {
    "",                                                                                   // space
    "M .5 T L .5 17.5 D .5 B",                                                            // !
    "M 0 T L 0 12.5 M 1 T L 1 12.5",                                                      // "
    "M .35 T L .2 B M .85 T L .7 B M 0 12.8 L 1 12.8 M 0 18.5 L 1 18.5",                  // #
    "A .5 12 .5 3.5 -30 -270 A .5 19 .5 3.5 -90 150 M .5 6.5 L .5 24.5",                  // $
    "M .95 T L .05 B A .17 11.2 .17 2.7 0 360 A .83 19.8 .17 2.7 0 360",                  // %
    "M 1 B L .25 13.6 A .47 11.3 .27 2.8 150 390 L .05 18.6 A .45 19.2 .4 3.3 180 90 L .6 22.5 L 1 17.5", // &
    "M .5 T L .5 12.5",                                                                   // '
    "A 1.35 C 1.35 11 133 227",                                                           // (
    "A -.35 C 1.35 11 47 -47",                                                            // )
    "M .5 8.5 L .5 16.5 M .05 10.5 L .95 14.5 M .95 10.5 L .05 14.5",                     // *
    "M .5 12.5 L .5 20.5 M 0 16.5 L 1 16.5",                                              // +
    "M .6 21 L .1 25.5",                                                                  // ,
    "M .1 16.5 L .9 16.5",                                                                // -
    "D .5 B",                                                                             // .
    "M 1 7 L 0 25",                                                                       // /
    "A .5 C .5 7 0 360 M .78 10.8 L .22 20.2",                                            // 0
    "M .15 11.5 L .6 T L .6 B M .15 B L .95 B",                                           // 1
    "A .5 12.3 .5 3.8 -165 20 L 0 B L 1 B",                                               // 2
    "A .47 11.9 .45 3.4 -150 90 A .5 19 .5 3.5 -90 150",                                  // 3
    "M .72 B L .72 T L 0 18.3 L 1 18.3",                                                  // 4
    "M .92 T L .12 T L .06 15.2 A .5 18.4 .5 4.1 -135 145",                              // 5
    "A .5 18.3 .5 4.2 0 360 M .05 18 A .85 18 .8 9.5 180 245",                            // 6
    "M 0 T L 1 T L .38 B",                                                                // 7
    "A .5 11.9 .42 3.4 0 360 A .5 19 .5 3.5 0 360",                                       // 8
    "A .5 12.7 .5 4.2 0 360 M .95 13 A .15 13 .8 9.5 0 65",                               // 9
    "D .5 13.5 D .5 B",                                                                   // :
    "D .5 13.5 M .6 21 L .1 25.5",                                                        // ;
    "M 1 11 L 0 16.5 L 1 22",                                                             // <
    "M 0 13.5 L 1 13.5 M 0 19.5 L 1 19.5",                                                // =
    "M 0 11 L 1 16.5 L 0 22",                                                             // >
    "A .5 12 .5 3.5 -165 55 L .5 17.5 D .5 B",                                            // ?
    "A .55 16.5 .17 3.6 0 360 M .72 13 L .72 18.5 A .84 18.5 .12 2.2 180 0 A .5 16 .5 8 15 -300", // @
    "M 0 B L .5 T L 1 B M .2 17.5 L .8 17.5",                                             // A
    "M 0 B L 0 T L .55 T A .55 12 .4 3.5 -90 90 L 0 C M .55 C A .55 19 .45 3.5 -90 90 L 0 B", // B
    "A .55 C .52 7 -45 -315",                                                             // C
    "M 0 T L .35 T A .35 C .65 7 -90 90 L 0 B L 0 T",                                     // D
    "M 1 T L 0 T L 0 B L 1 B M 0 C L .8 C",                                               // E
    "M 1 T L 0 T L 0 B M 0 C L .8 C",                                                     // F
    "A .52 C .5 7 -45 -360 L .55 C",                                                      // G
    "M 0 T L 0 B M 1 T L 1 B M 0 C L 1 C",                                                // H
    "M .5 T L .5 B M .15 T L .85 T M .15 B L .85 B",                                      // I
    "M 1 T L 1 18.5 A .5 18.5 .5 4 0 180",                                                // J
    "M 0 T L 0 B M 1 T L 0 17 M .38 14 L 1 B",                                            // K
    "M 0 T L 0 B L 1 B",                                                                  // L
    "M 0 B L 0 T L .5 16.5 L 1 T L 1 B",                                                  // M
    "M 0 B L 0 T L 1 B L 1 T",                                                            // N
    "A .5 C .5 7 0 360",                                                                  // O
    "M 0 B L 0 T L .55 T A .55 12.4 .45 3.9 -90 90 L 0 16.3",                             // P
    "A .5 C .5 7 0 360 M .62 18.5 L 1.05 B",                                              // Q
    "M 0 B L 0 T L .55 T A .55 12.4 .45 3.9 -90 90 L 0 16.3 M .45 16.3 L 1 B",            // R
    "A .5 12 .5 3.5 -30 -270 A .5 19 .5 3.5 -90 150",                                    // S
    "M 0 T L 1 T M .5 T L .5 B",                                                          // T
    "M 0 T L 0 17 A .5 17 .5 5.5 180 0 L 1 T",                                            // U
    "M 0 T L .5 B L 1 T",                                                                 // V
    "M 0 T L .22 B L .5 13.5 L .78 B L 1 T",                                              // W
    "M 0 T L 1 B M 1 T L 0 B",                                                            // X
    "M 0 T L .5 15.5 L 1 T M .5 15.5 L .5 B",                                             // Y
    "M 0 T L 1 T L 0 B L 1 B",                                                            // Z
    "M 1 7 L 0 7 L 0 25 L 1 25",                                                          // [
    "M 0 7 L 1 25",                                                                       // backslash
    "M 0 7 L 1 7 L 1 25 L 0 25",                                                          // ]
    "M 0 13 L .5 8 L 1 13",                                                               // ^
    "M 0 26 L 1 26",                                                                      // _
    "M .1 8 L .9 11",                                                                     // `
    "A .45 E .45 4.5 0 360 M 1 X L 1 B",                                                  // a
    "M 0 H L 0 B A .5 E .5 4.5 180 540",                                                  // b
    "A .55 E .5 4.5 -40 -320",                                                            // c
    "M 1 H L 1 B A .5 E .5 4.5 0 360",                                                    // d
    "M .02 E L 1 E A .5 E .5 4.5 0 -315",                                                 // e
    "M 1 8.6 A .62 11 .4 2.6 -60 -180 L .22 B M 0 X L .9 X",                              // f
    "A .45 E .45 4.5 0 360 M 1 X L 1 24.4 A .5 24.4 .5 3.1 0 160",                        // g
    "M 0 H L 0 B M 0 17.5 A .5 17.5 .5 4 180 360 L 1 B",                                  // h
    "M .5 X L .5 B D .5 9.2",                                                             // i
    "M 1 X L 1 24.4 A .45 24.4 .55 3.1 0 150 D 1 9.2",                                    // j
    "M 0 H L 0 B M 1 X L 0 19.2 M .4 17 L 1 B",                                           // k
    "M .5 H L .5 B",                                                                      // l
    "M 0 X L 0 B M 0 17 A .25 17 .25 3.5 180 360 L .5 B M .5 17 A .75 17 .25 3.5 180 360 L 1 B", // m
    "M 0 X L 0 B M 0 17.5 A .5 17.5 .5 4 180 360 L 1 B",                                  // n
    "A .5 E .5 4.5 0 360",                                                                // o
    "M 0 X L 0 D A .5 E .5 4.5 180 540",                                                  // p
    "M 1 X L 1 D A .5 E .5 4.5 0 360",                                                    // q
    "M 0 X L 0 B M 0 18 A .62 18 .62 4.3 180 295",                                        // r
    "A .5 15.8 .45 2.3 -20 -270 A .5 20.2 .5 2.3 -90 160",                                // s
    "M .35 9.2 L .35 19.8 A .72 19.8 .37 2.7 180 90 L 1 B M 0 X L .9 X",                  // t
    "M 0 X L 0 18 A .5 18 .5 4.5 180 0 M 1 X L 1 B",                                      // u
    "M 0 X L .5 B L 1 X",                                                                 // v
    "M 0 X L .22 B L .5 15.8 L .78 B L 1 X",                                              // w
    "M 0 X L 1 B M 1 X L 0 B",                                                            // x
    "M 0 X L .55 B M 1 X L .22 D",                                                        // y
    "M 0 X L 1 X L 0 B L 1 B",                                                            // z
    "M 1 7 L .62 7.4 L .5 9 L .5 14.4 L 0 16 L .5 17.6 L .5 23 L .62 24.6 L 1 25",        // {
    "M .5 5.5 L .5 27",                                                                   // |
    "M 0 7 L .38 7.4 L .5 9 L .5 14.4 L 1 16 L .5 17.6 L .5 23 L .38 24.6 L 0 25",        // }
    "A .25 17.5 .25 2.4 180 360 A .75 17.5 .25 2.4 180 0",                                // ~
    "",                                                                                   // 127
};

static float level(const std::string &t) {
    if (t == "T") return 8.5f;
    if (t == "C") return 15.5f;
    if (t == "B") return 22.5f;
    if (t == "X") return 13.5f;
    if (t == "E") return 18.0f;
    if (t == "D") return 27.5f;
    if (t == "H") return 7.5f;
    return (float)std::atof(t.c_str());
}

// Distance field of glyph n (0 = space) in cell pixels.
SDF glyphShape(int n) {
    int fw = kFontW[n];
    float pw = (float)(fw - 3) - 2 * kStroke;
    float x0 = 2 + kStroke;
    if (pw < 1.5f) {  // narrow glyphs: give slants a little room, centred on the stem
        x0 = x0 + pw / 2 - 0.75f;
        pw = 1.5f;
    }
    auto X = [&](float nx) { return x0 + nx * pw; };
    std::vector<std::vector<float>> paths;
    std::vector<float> dots;
    std::istringstream in(kGlyphs[n]);
    std::string cmd;
    while (in >> cmd) {
        if (cmd == "M" || cmd == "L") {
            std::string a, b;
            in >> a >> b;
            if (cmd == "M" || paths.empty()) paths.emplace_back();
            paths.back().push_back(X((float)std::atof(a.c_str())));
            paths.back().push_back(level(b));
        } else if (cmd == "D") {
            std::string a, b;
            in >> a >> b;
            dots.push_back(X((float)std::atof(a.c_str())));
            dots.push_back(level(b));
        } else if (cmd == "A") {
            std::string s[6];
            for (auto &v : s) in >> v;
            float cx = (float)std::atof(s[0].c_str()), cy = level(s[1]);
            float rx = (float)std::atof(s[2].c_str()), ry = (float)std::atof(s[3].c_str());
            float a0 = (float)std::atof(s[4].c_str()), a1 = (float)std::atof(s[5].c_str());
            int steps = std::max(6, (int)(std::fabs(a1 - a0) / 7.5f));
            std::vector<float> pts;
            for (int i = 0; i <= steps; i++) {
                float a = (a0 + (a1 - a0) * i / steps) * 3.14159265f / 180.f;
                pts.push_back(X(cx + rx * std::cos(a)));
                pts.push_back(cy + ry * std::sin(a));
            }
            bool join = !paths.empty() && !paths.back().empty() &&
                        std::hypot(paths.back()[paths.back().size() - 2] - pts[0], paths.back().back() - pts[1]) < 0.8f;
            if (!join) paths.emplace_back();
            paths.back().insert(paths.back().end(), pts.begin(), pts.end());
        }
    }
    SDF f = [](float, float) { return 1e9f; };
    for (auto &p : paths) {
        if (p.size() == 2) { p.push_back(p[0]); p.push_back(p[1]); }
        f = unite(f, polyline(p, kStroke));
    }
    for (size_t i = 0; i < dots.size(); i += 2) f = unite(f, circle(dots[i], dots[i + 1], kStroke + 0.35f));
    return f;
}

Canvas makeFont() {
    // 10 x 10 cells: codes 32..131, the last four blank.
    Sheet s(32, 10, 10);
    for (int n = 0; n < 96; n++) {
        if (!kGlyphs[n][0]) continue;
        Canvas c(32, 32);
        SDF g = glyphShape(n);
        // A faint dark rim keeps light text readable on light backgrounds.
        c.fill(offset(g, 1.0f), rgb(0, 0, 0, 0.35f));
        c.fill(g, rgb(255, 255, 255));
        s.put(n, c);
    }
    return s.img;
}

}  // namespace ag
