/*
 * Draws tinted, scaled text by mapping each destination pixel back into its glyph's 32-pixel cell
 * on a ten-column font sheet and blending the filtered sample.
 */
#include "assets.h"

namespace ag {

static RGBA sample(const Canvas &c, int fx, int fy, float u, float v) {
    // Bilinear inside one 32-pixel frame, transparent outside it.
    u -= 0.5f; v -= 0.5f;
    // Floor, not a bare cast: u = -0.3 must give x0 = -1 and tx = 0.7, not 0 and -0.3.
    int x0 = (int)std::floor(u), y0 = (int)std::floor(v);
    float tx = u - x0, ty = v - y0;
    RGBA acc{0, 0, 0, 0};
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 2; i++) {
            int x = x0 + i, y = y0 + j;
            float wgt = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
            if (x < 0 || y < 0 || x >= 32 || y >= 32) continue;
            const RGBA &p = c.at(fx + x, fy + y);
            // Weighting colour by alpha keeps transparent neighbours from tinting glyph edges; the
            // division below undoes it.
            acc.r += p.r * p.a * wgt; acc.g += p.g * p.a * wgt; acc.b += p.b * p.a * wgt; acc.a += p.a * wgt;
        }
    if (acc.a > 0) { acc.r /= acc.a; acc.g /= acc.a; acc.b /= acc.a; }
    return acc;
}

void drawText(Canvas &dst, const Canvas &font, float x, float y, const std::string &s, float size, RGBA tint) {
    float pen = x;
    for (unsigned char ch : s) {
        int n = ch - 32;
        // Skipped bytes leave the pen where it is; n can reach 95, so kFontW needs 96 entries.
        if (n < 0 || n > 95) continue;
        float gx = pen + 14 * size;
        // 'A' (65) gives n = 33, so its cell starts at 96, 96.
        int fx = (n % 10) * 32, fy = (n / 10) * 32;
        for (int py = (int)(y - 16 * size) - 1; py <= (int)(y + 16 * size) + 1; py++)
            for (int px = (int)(gx - 16 * size) - 1; px <= (int)(gx + 16 * size) + 1; px++) {
                float u = (px + 0.5f - (gx - 16 * size)) / size, v = (py + 0.5f - (y - 16 * size)) / size;
                if (u < 0 || v < 0 || u >= 32 || v >= 32) continue;
                RGBA p = sample(font, fx, fy, u, v);
                p.r *= tint.r; p.g *= tint.g; p.b *= tint.b;
                dst.blend(px, py, p, 1);
            }
        pen += (kFontW[n] - 1) * size;
    }
}

}  // namespace ag
