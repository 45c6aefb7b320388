// Particles.cpp - the one pool of sparks, smoke and score pop-ups, and the
// scrolling tiled backdrop behind the overlay screens.
#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Particles and pop-ups
//------------------------------------------------------------------------
// Throws one particle into the lowest free slot; dropped when the pool is
// full. Angle 0 is straight up.
void MyGame::ThrowParticle(float x, float y, float hue, int colourRow, int type, float angle, float speed) {
    colourRow %= 12;
    if (colourRow < 0) colourRow += 12;
    for (int i = 0; i < kParticleSlots; i++) {
        float* q = Particles[i];
        if (q[PtType] != 0) continue;
        q[PtType] = (float)type;
        q[PtX] = x;
        q[PtY] = y;
        q[PtVX] = Sin(angle) * speed;
        q[PtVY] = -Cos(angle) * speed;
        q[PtRot] = Rnd(0, 360);
        q[PtSpin] = Rnd(-2, 2);
        q[PtOpacity] = 1.5f;
        q[PtHue] = hue;
        q[PtFrame] = (float)(colourRow * 12 + Rand(0, 11));
        return;
    }
}

// Advances and draws the pool, once per update in every mode. Particles
// fade by 0.02 per update (75 updates), pop-ups by 0.05 (30 updates).
void MyGame::DoParticles() {
    ResetDraw();
    SetSize(0.5f);
    for (int i = 0; i < kParticleSlots; i++) {
        float* q = Particles[i];
        if (q[PtType] <= 0) continue;
        q[PtX] += q[PtVX];
        q[PtY] += q[PtVY];
        q[PtRot] = Mod(q[PtRot] + q[PtSpin], 360);
        float fade = 0.02f;
        if (q[PtType] == 2) q[PtVY] += 0.25f;
        InkRot(q[PtHue]);
        Alpha(q[PtOpacity]);
        SetRot(q[PtRot]);
        if (q[PtType] < 90) DrawImg(55, q[PtX], q[PtY], (int)q[PtFrame]);
        if (q[PtType] == 99) {
            q[PtVY] -= 0.05f;
            Text(q[PtX], q[PtY], fstr("%i", (int)q[PtFrame]), 1);
            fade = 0.05f;
        }
        q[PtOpacity] -= fade;
        if (q[PtOpacity] < 0) q[PtType] = 0;
    }
}

//------------------------------------------------------------------------
// [SECTION] Overlay backdrop
//------------------------------------------------------------------------
// Fills pixel buffer 56 with a 16 x 16 grid of the icon sheet's tile 8.
void MyGame::MakePlatBG() {
    for (int row = 0; row < 16; row++)
        for (int col = 0; col < 16; col++) BufferTile(56, 50, col * 64.0f, row * 64.0f, 8);
}

// Clears to a turning colour and draws two stacked copies of the tiled
// buffer scrolling up one pixel per 32 ms, jumping back each whole tile.
void MyGame::AddPlatBG() {
    int m = Mills();
    SetCLSRot(m / 64.0f, 0, 50);
    ResetDraw();
    SetAlpha(0.3f);
    int a = (m / 32) % 64;
    if (a < 0) a += 64;
    DrawImg(56, ScreenW / 2, ScreenH / 2 - a - 512, 0);
    DrawImg(56, ScreenW / 2, ScreenH / 2 - a + 512, 0);
}
