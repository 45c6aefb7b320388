// Insects.cpp - insects drifting in from the gates, catching them, and
// awarding points with a rising pop-up.
#include <cmath>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Insects
//------------------------------------------------------------------------
// Releases an insect into the highest free slot; dropped when all are taken.
void MyGame::Buzzy(float x, float y, int kind) {
    int slot = -1;
    for (int i = 0; i < kInsectSlots; i++)
        if (Insects[i][InKind] == 0) slot = i;
    if (slot < 0) return;
    float* b = Insects[slot];
    b[InKind] = (float)kind;
    b[InX] = x;
    b[InY] = y + 6;
    b[InTargetX] = Rand(2, 8) * (ScreenW / 10);
    b[InTargetY] = y + 6;
    b[InPhase] = Rnd(0, 3600);
    b[InPhaseSpeed] = Rnd(6, 16);
    b[InLife] = 240;
    b[InHue] = Rnd(0, 360);
}

// Moves, draws and catches every insect. The catch tests the flight centre
// and ignores the creature's state: a hanging or falling creature still
// catches what flies into it.
void MyGame::DoInsects() {
    ResetDraw();
    SetSize(1.5f);
    for (int i = 0; i < kInsectSlots; i++) {
        float* b = Insects[i];
        if (b[InKind] <= 0) continue;
        b[InX] -= (b[InX] - b[InTargetX]) / 64;
        b[InY] -= (b[InY] - b[InTargetY]) / 64;
        b[InPhase] += b[InPhaseSpeed];
        b[InLife] -= FrameFactor;
        if (b[InLife] < 0) b[InTargetY] = -256;
        if (b[InY] < -128) b[InKind] = 0;
        float dx = b[InX] + Cos(b[InPhase]) * 8;
        float dy = b[InY] - Sin(b[InPhase] * 0.4f) * 5;
        InkRot(b[InHue], 0.7, 1.5);
        DrawImg(0, dx, dy, Rand(1, 4));
        // An insect freed above the view this tick is drawn but not caught:
        // it would score nothing yet burst into sparks with a "0" pop-up.
        if (b[InKind] > 0 && std::fabs(b[InX] - Player.X) < 24 && std::fabs(b[InY] - Player.Y) < 24) {
            int kind = (int)b[InKind];
            Gimme(kind * kind * 5, b[InX], b[InY]);
            float pitch = kind == 1 ? Rnd(0.7f, 0.9f) : kind == 2 ? Rnd(1.1f, 1.4f) : Rnd(1.6f, 1.9f);
            PlaySFX(5, pitch);
            b[InKind] = 0;
            for (int j = 0; j < 16; j++)
                ThrowParticle(dx, dy, j * 22.5f, Rand(0, 7), 2, Rnd(0, 360), Rnd(3, 5));
        }
    }
}

//------------------------------------------------------------------------
// [SECTION] Points
//------------------------------------------------------------------------
// Awards points with a pop-up in the default hue.
void MyGame::Gimme(int points, float x, float y) { Gimme(points, x, y, 60); }

// Awards points; the pop-up takes the lowest free particle slot, and the
// points count even when no slot is free.
void MyGame::Gimme(int points, float x, float y, float hue) {
    Score += points;
    if (PlayerTraceOn()) Debuglog(fstr("Player: %d points, score %d", points, (int)Score));
    for (int i = 0; i < kParticleSlots; i++) {
        float* q = Particles[i];
        if (q[PtType] != 0) continue;
        q[PtType] = 99;
        q[PtX] = x;
        q[PtY] = y;
        q[PtVX] = q[PtVY] = q[PtRot] = q[PtSpin] = 0;
        q[PtOpacity] = 1.5f;
        q[PtHue] = hue;
        q[PtFrame] = (float)points;
        return;
    }
}
