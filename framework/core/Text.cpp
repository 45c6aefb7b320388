// Text.cpp - bitmap text: one image record per character from the font
// sheet, spaced by a fixed table of advance widths.
//
// Notes: characters are signed 8-bit values, so bytes 128..255 count as
// negative codes: they are drawn as the blank frame with no advance.
#include <cstdio>

#include "FontWidths.h"
#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace {

// Width table entry n (code n + 32); 0 outside the table.
float FontW(int n) { return (n >= 0 && n < 136) ? (float)fontw[n] : 0.0f; }

// The current size factor.
float SizeK() { return ASys.DrawSet[11] * ViewScale; }

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Measuring
//------------------------------------------------------------------------
// Drawn width of a string at the current size (codes below 32 count 0).
float ZOLTCore::StringWidth(std::string s) {
    float k = SizeK(), w = 0;
    for (char ch : s) {
        int c = (signed char)ch;
        if (c > 31) w += (FontW(c - 32) - 1) * k;
    }
    return w;
}

float ZOLTCore::StringWidth(char ch) {
    int c = (signed char)ch;
    if (c < 32) return 0;
    return (FontW(c - 32) - 1) * SizeK();
}

float ZOLTCore::CharWidth(char c) { return StringWidth(c); }

//------------------------------------------------------------------------
// [SECTION] Strings
//------------------------------------------------------------------------
void ZOLTCore::Text(float x, float y, std::string s) { Text(x, y, s, 0.0f, 1.0f); }
void ZOLTCore::Text(float x, float y, std::string s, float align) { Text(x, y, s, align, 1.0f); }

// Draws s along the rotated baseline; align 0 left, 1 centred, 2 right.
void ZOLTCore::Text(float x, float y, std::string s, float align, float) {
    float k = SizeK();
    float rot = ASys.DrawSet[8];
    float h = StringWidth(s) * 0.5f;
    float x0 = x + Sin(rot - 90) * (h * align);
    float y0 = y - Cos(rot - 90) * (align * h);
    float ax = Sin(rot + 90), ay = Cos(rot + 90);
    float first = (FontW(0) - 1) * k;
    float gx = x0 + ax * first;
    float gy = y0 - ay * first;
    for (char ch : s) {
        int n = (signed char)ch - 32;
        DrawImg(ASys.FontImage, gx, gy, n);
        if (n >= 0 && n <= 219) {
            float step = (FontW(n) - 1) * k;
            gx += ax * step;
            gy -= ay * step;
        }
    }
}

void ZOLTCore::Text(float x, float y, const char* s) { Text(x, y, std::string(s ? s : ""), 0.0f, 1.0f); }
void ZOLTCore::Text(float x, float y, const char* s, float align) { Text(x, y, std::string(s ? s : ""), align, 1.0f); }
void ZOLTCore::Text(float x, float y, const char* s, float align, float f) { Text(x, y, std::string(s ? s : ""), align, f); }

//------------------------------------------------------------------------
// [SECTION] Numbers
//------------------------------------------------------------------------
void ZOLTCore::Text(float x, float y, int n) { Text(x, y, n, 0.0f, 1.0f); }
void ZOLTCore::Text(float x, float y, int n, float align) { Text(x, y, n, align, 1.0f); }

// The number as "%i".
void ZOLTCore::Text(float x, float y, int n, float align, float f) {
    char buf[16];
    snprintf(buf, sizeof buf, "%i", n);
    Text(x, y, std::string(buf), align, f);
}

void ZOLTCore::Text(float x, float y, float v) { Text(x, y, v, 0.0f, 1.0f); }
void ZOLTCore::Text(float x, float y, float v, float align) { Text(x, y, v, align, 1.0f); }

// The number as "%f".
void ZOLTCore::Text(float x, float y, float v, float align, float f) {
    char buf[64];
    snprintf(buf, sizeof buf, "%f", v);
    Text(x, y, std::string(buf), align, f);
}

//------------------------------------------------------------------------
// [SECTION] Single characters
//------------------------------------------------------------------------
void ZOLTCore::Text(float x, float y, char c) { Text(x, y, c, 1.0f, 1.0f); }
void ZOLTCore::Text(float x, float y, char c, float align) { Text(x, y, c, align, 1.0f); }

// One character, centred by default.
// NOTE: the alignment offset uses the width in font pixels, unscaled and
// not halved, unlike the string form.
void ZOLTCore::Text(float x, float y, char c, float align, float) {
    float k = SizeK();
    float rot = ASys.DrawSet[8];
    int n = (signed char)c - 32;
    float m = (n >= 0 && n <= 219) ? FontW(n) - 0.5f : 0.0f;
    float x1 = x + Sin(rot - 90) * (m * align);
    float y1 = y - Cos(rot - 90) * (m * align);
    float half = (FontW(0) - 1) * k * 0.5f;
    DrawImg(ASys.FontImage, x1 + Sin(rot + 90) * half, y1 - Cos(rot + 90) * half, n);
}
