// The desktop icon: the hopping creature mid-hop over a row, with an
// insect ahead of it, on a rounded night-purple tile. Drawn from shapes
// scaled to the size asked for, so every size is sharp, not resampled.
#include "assets.h"

namespace ag {

Canvas makeAppIcon(int size) {
    Canvas c(size, size);
    float k = size / 256.0f;  // shapes are laid out on a 256 grid
    auto S = [k](float v) { return v * k; };
    // Small sizes get relatively thicker outlines so they stay readable.
    float line = size <= 32 ? 1.0f : S(6);

    SDF tile = box(S(128), S(128), S(120), S(120), S(44));
    c.fill(tile, [&](float, float y) { return mix(rgb(64, 24, 112), rgb(120, 20, 72), clamp01(y / (float)size)); });
    // The row the creature hops over.
    c.fill(intersect(box(S(128), S(214), S(120), S(12)), tile), rgb(236, 180, 64));
    // The insect: body and two wings.
    c.glow(circle(S(196), S(70), S(14)), rgb(255, 240, 120, 0.8f), S(18));
    c.outlined(ellipse(S(196), S(70), S(13), S(10)), rgb(255, 214, 64), rgb(40, 16, 40), line);
    c.fill(ellipse(S(186), S(56), S(9), S(6)), rgb(230, 240, 255, 0.85f));
    c.fill(ellipse(S(206), S(56), S(9), S(6)), rgb(230, 240, 255, 0.85f));
    // The creature: round body, feet tucked for the hop, a big eye.
    SDF body = ellipse(S(112), S(132), S(62), S(56));
    SDF feet = unite(ellipse(S(82), S(186), S(20), S(12)), ellipse(S(136), S(188), S(20), S(12)));
    c.outlined(feet, rgb(60, 170, 80), rgb(24, 16, 32), line);
    c.outlined(body, [&](float, float y) { return mix(rgb(140, 232, 120), rgb(52, 160, 76), clamp01((y - S(76)) / S(112))); },
               rgb(24, 16, 32), line);
    c.fill(ellipse(S(96), S(150), S(30), S(20)), rgb(200, 250, 170, 0.7f));
    c.outlined(circle(S(136), S(112), S(20)), rgb(255, 255, 255), rgb(24, 16, 32), line * 0.75f);
    c.fill(circle(S(142), S(112), S(9)), rgb(24, 16, 32));
    if (size >= 48) c.fill(circle(S(146), S(107), S(3)), rgb(255, 255, 255));
    // The tongue reaching for the insect.
    c.fill(capsule(S(158), S(128), S(182), S(84), S(5) < 1 ? 1 : S(5)), rgb(240, 90, 110));
    c.clip(tile);
    return c;
}

}  // namespace ag
