// TouchControls.cpp - the round's on-screen controls for touch players:
// walk left, hop, walk right along the bottom. The input layer turns the
// fingers on them into the round's controls; this only says when they are
// live and draws them.
#include "MyGame.h"

// Live while a round is in play: not paused, not under an overlay, not
// once the round has ended.
bool MyGame::TouchPadWanted() const {
    return LoadTo == 0 && Mode == 10 && Paused == 0 && Overlay == 0 && EndState == 0;
}

// Three round buttons in the menus' look: a hued disc with a rim, an arrow
// on it; a held button lights up. A faint line marks the band's top, above
// which a tap hops too.
void MyGame::DrawTouchPad() {
    static const float kHue[3] = {220, 220, 120};
    static const float kArrowRot[3] = {-90, 90, 0};
    ResetDraw();
    SetDepth(0.9f);
    SetCol(255, 255, 255, 0.08f);
    Rect(ScreenW / 2, TouchPadTop(), ScreenW, 2);
    for (int z = 0; z < 3; z++) {
        float x = 0, y = 0, r = 0;
        if (!TouchPadButton(z, &x, &y, &r)) continue;
        bool held = TouchPadHeld(z) > 0;
        float a = held ? 0.6f : 0.3f;
        ResetDraw();
        SetDepth(0.9f);
        InkRot(kHue[z], 0.5, 1);
        SetAlpha(a * 0.6f);
        Circle(x, y, r + 4);
        InkRot(kHue[z], 0.5, held ? 0.9 : 0.5);
        SetAlpha(a);
        Circle(x, y, r);
        InkRot(kHue[z], 0.2, 1.5);
        SetAlpha(held ? 0.9f : 0.6f);
        SetRot(kArrowRot[z]);
        Tri(x, y, r * 0.9f, r * 0.6f);
    }
    ResetDraw();
}
