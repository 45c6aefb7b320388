// Rows.cpp - what threatens or carries the creature: the launcher and its
// fireball volleys, the gate clock, the rows with their gates and swinging
// platforms, and the gate shots.
//
// Notes: the round's speed (1..3) scales only the launcher and gate clocks.
#include <cmath>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Launcher
//------------------------------------------------------------------------
// Advances the launcher clock, fires at most one volley, draws the glow.
// A cycle: quiet until 500, glowing from 470, then 4 to 8 volleys (one pair
// of fireballs each) sweeping round until the next volley would pass 680.
void MyGame::DoLauncher() {
    float f = FrameFactor, w = ScreenW, h = ScreenH;
    LauncherTimer += Rnd(0.3f, 0.6f) * (f * RoundSpeed);
    if (LauncherTimer < 500) {
        NextVolley = 500;
        VolleySlot = 0;
        SpiralDir = (float)Rand(0, 1);
    }
    float glow = LauncherTimer > 470 ? Rnd(0.25f, 0.5f) : 0;
    if (LauncherTimer > NextVolley) {
        NextVolley += Rand(25, 50);
        float phase = LauncherTimer - 500 + 90;
        float vx = Sin(phase) * 8;
        if (SpiralDir == 1) vx = -vx;
        float vy = -Cos(phase) * 8;
        const float sideX[2] = {w * 0.5f - 72, w * 0.5f + 72};
        for (int k = 0; k < 2; k++) {
            int slot = (int)VolleySlot;
            if (slot >= 0 && slot < kFireballSlots) {
                float* b = Fireballs[slot];
                b[FbInUse] = 1;
                b[FbX] = sideX[k];
                b[FbY] = h * 0.5f - 72;
                b[FbVX] = vx;
                b[FbVY] = vy;
            }
            if (k == 0) PlaySFX(2);
            VolleySlot += 1;
        }
        if (NextVolley > 680) {
            NextVolley = 500;
            LauncherTimer = 0;
        }
    }
    ResetDraw();
    Alpha(glow);
    Depth(glow * 0.25f);
    SetSize(9, 9);
    DrawImg(0, w / 2, h / 2 - 24, 25);
    ResetDraw();
}

//------------------------------------------------------------------------
// [SECTION] Gates
//------------------------------------------------------------------------
// Counts the active gate down: blinking below 120, open from 0 to -120,
// then a new gate (40 % of the time one of the bottom row's).
int MyGame::DoGateClock() {
    GateTimer -= FrameFactor * (RoundSpeed + 1);
    int blink = (GateTimer < 120 && Mod(GateTimer, 30) < 15) ? 1 : 0;
    if (GateTimer < -120) {
        GateWarned = 0;
        GateTimer = (float)Rand(500, 700);
        ActiveGate = (float)Rand(1, 6);
        if (Rnd(0, 10) < 4) ActiveGate = (float)Rand(5, 6);
    }
    if (GateTimer < 0 && GateWarned == 0) {
        GateWarned = 1;
        PlaySFX(3);
    }
    return blink;
}

// Fills the next gate-shot slot of the 16-slot ring, in use or not.
void MyGame::LaunchShot(float x, float y, float vx) {
    ShotSlot += 1;
    if (ShotSlot > 15 || ShotSlot < 0) ShotSlot = 0;
    float* s = Shots[(int)ShotSlot];
    s[ShotFrame] = (float)Rand(8, 11);
    s[ShotX] = x;
    s[ShotY] = y;
    s[ShotVX] = vx;
    s[ShotVY] = 0;
    s[ShotRot] = Rnd(0, 360);
    s[ShotSpin] = Rnd(-7, 7);
    s[ShotAge] = 0;
}

//------------------------------------------------------------------------
// [SECTION] Rows
//------------------------------------------------------------------------
// Each row: left gate, right gate, the swinging platform and the landing.
void MyGame::DoRows(int blink) {
    float f = FrameFactor, w = ScreenW;
    int m64 = Mills() / 64;
    PlayerRecord& p = Player;
    int rows = (int)RowCount;
    if (rows > kRowSlots) rows = kRowSlots;
    for (int i = 0; i < rows; i++) {
        float rowY = RowY(i);
        float* row = Rows[i];
        SetSize(1, 1);
        InkRot(m64 + i * 120 + 40, 0.6, 1.4);
        // side 0 is the left gate (2i+1), side 1 the right gate (2i+2),
        // drawn mirrored.
        for (int side = 0; side < 2; side++) {
            int gate = 2 * i + 1 + side;
            float gx = side == 0 ? 16 : w - 16;
            if (side == 1) {
                InkRot(m64 + i * 120 + 80, 0.6, 1.4);
                SetSize(-1, 1);
            }
            int lit = ActiveGate == gate ? blink : 0;
            if (ActiveGate == gate && GateTimer < 0)
                LaunchShot(gx, rowY - 28, side == 0 ? Rnd(6, 20) : -Rnd(6, 20));
            DrawImg(0, gx, rowY - 32, 6 + lit);
            if (Rnd(0, 240) < 1) Buzzy(side == 0 ? 0 : w, rowY - 32, 3 - i);
            bool atEdge = side == 0 ? p.X < 32 : p.X > w - 32;
            if (std::fabs(p.Y - (rowY - 32)) < 12 && atEdge && p.State < 2) {
                if (p.State == 0) PlaySFX(4);
                p.State = 1;
                p.X = side == 0 ? 30 : w - 30;
                p.Y = rowY - 30;
                p.Facing = side == 0 ? -1 : 1;
            }
        }
        SetSize(1, 1);

        row[RowPlatX] = w / 2 + Cos(row[RowAngle]) * (w * 0.6f);
        row[RowAngle] += row[RowSpeed] * f * 0.35f;
        if (row[RowAngle] > 360) row[RowAngle] -= 360;
        if (row[RowAngle] < -360) row[RowAngle] += 360;
        InkRot(i * 120 + m64);
        float plat = w / 2 + Cos(row[RowAngle]) * (w * 0.6f);
        DrawImg(0, plat - 32, rowY, 0);
        DrawImg(0, plat, rowY, 0);
        DrawImg(0, plat + 32, rowY, 0);
        if (plat < -8 || plat > w + 8) row[RowSpeed] = Rnd(1, 2.5f);

        // Landing (whatever the creature's state): it rides the platform
        // by the platform's move of this tick.
        if (std::fabs(p.X - plat) < 52 && std::fabs(p.Y + 32 - rowY) < 16 && p.HopAngle > 90) {
            p.Y = rowY - 32;
            p.Footing = 2;
            p.HopAngle = 94;
            p.X -= row[RowPlatX] - plat;
        }
    }
}

//------------------------------------------------------------------------
// [SECTION] Hazards
//------------------------------------------------------------------------
// Gate shots brake, are dangerous while not rising, then float away grey.
void MyGame::DoShots() {
    PlayerRecord& p = Player;
    ResetDraw();
    for (int k = 0; k < kShotSlots; k++) {
        float* s = Shots[k];
        if (s[ShotFrame] <= 0) continue;
        s[ShotX] += s[ShotVX];
        s[ShotY] += s[ShotVY];
        s[ShotRot] += s[ShotSpin];
        if (s[ShotVX] > 0) {
            s[ShotVX] -= Rnd(0.25f, 1.25f);
            if (s[ShotVX] < 0) s[ShotVX] = 0;
        } else if (s[ShotVX] < 0) {
            s[ShotVX] += Rnd(0.25f, 1.25f);
            if (s[ShotVX] > 0) s[ShotVX] = 0;
        }
        s[ShotAge] += 1;
        if (s[ShotAge] > 20) s[ShotVY] -= Rnd(0, 0.25f);
        float frame = s[ShotFrame];
        if (s[ShotY] < -64) s[ShotFrame] = 0;
        InkRot(Rnd(0, 45));
        if (s[ShotVY] >= 0) {
            if (std::fabs(p.X - s[ShotX]) < 20 && std::fabs(p.Y - s[ShotY]) < 20) {
                if (p.State == 0) PlaySFX(4);
                p.State = 2;
            }
        } else {
            SetCol(180, 180, 180, 0.6f);
        }
        Alpha(0.75f);
        SetRot(s[ShotRot]);
        DrawImg(0, s[ShotX], s[ShotY], (int)frame);
    }
}

// Fireballs fly straight, always dangerous, until well off screen.
void MyGame::DoFireballs() {
    float f = FrameFactor, w = ScreenW, h = ScreenH;
    PlayerRecord& p = Player;
    ResetDraw();
    Depth(0.75f);
    for (int k = 0; k < kFireballSlots; k++) {
        float* b = Fireballs[k];
        if (b[FbInUse] <= 0) continue;
        b[FbX] += b[FbVX] * 0.7f * f;
        b[FbY] += b[FbVY] * 0.7f * f;
        InkRot(Rand(0, 60));
        Alpha(0.5f);
        SetSize(2);
        SetRot(Rnd(0, 360));
        DrawImg(0, b[FbX], b[FbY], Rand(8, 11));
        SetRot(0);
        SetSize(0.8f);
        SetCol(255, 255, 255, 0.6f);
        DrawImg(0, b[FbX], b[FbY], 25);
        if (std::fabs(p.X - b[FbX]) < 17 && std::fabs(p.Y - b[FbY]) < 17) {
            if (p.State == 0) PlaySFX(4);
            p.State = 2;
        }
        if (b[FbX] < -128 || b[FbX] > w + 128 || b[FbY] < -128 || b[FbY] > h + 128) b[FbInUse] = 0;
    }
}
