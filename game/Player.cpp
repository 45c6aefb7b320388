// Player.cpp - the game tick: its order, the backdrop, the creature, the
// end of the round and the in-game pause controls.
#include <cmath>
#include <cstring>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] The tick
//------------------------------------------------------------------------
// Moves, draws and tests the whole play field once; each step sees the
// changes of the steps before it.
void MyGame::DoGame() {
    GameTickRan = 1;
    // The round reads its controls once per tick, in the steps a replay
    // records (1/64), so a recorded round reads exactly what was played.
    if (!InFromReplay) {
        InRight = replay::ControlValue(replay::QuantizeControl(Joy(1)));
        InLeft = replay::ControlValue(replay::QuantizeControl(Joy(3)));
        InHop = replay::ControlValue(replay::QuantizeControl(Joy(10)));
    }
    DrawBackdrop();
    DoLauncher();
    // A new view size moves every gate and target: the insects would be
    // stranded, so they go.
    if (ScreenW != LastScreenW || ScreenH != LastScreenH) {
        memset(Insects, 0, sizeof Insects);
        LastScreenW = ScreenW;
        LastScreenH = ScreenH;
    }
    DoInsects();
    DoPlayer();
    int blink = DoGateClock();
    DoRows(blink);
    DoShots();
    DoFireballs();
    DoRoundEnd();
    DefaultScoreDisplay(0);
}

// Cycling dark clear colour, a white-to-black wash and the backdrop picture.
void MyGame::DrawBackdrop() {
    float m = (float)Mills();
    FadeCLS(Sin(0.02f * m) * 40 + 40, Sin(0.02f * m + 120) * 40 + 40, Sin(0.02f * m + 240) * 40 + 40, 8);
    ResetDraw();
    Depth(0);
    SetGradient(255, 255, 255, 0.4f, 0, 0, 0, 0.4f);
    Rect(ScreenW / 2, ScreenH / 2, ScreenW + 256, ScreenH + 256);
    ResetDraw();
    SetCol(255, 255, 255, 0.5f);
    SetSize(2.25f);
    DrawImg(53, ScreenW / 2, ScreenH / 2, 0);
}

//------------------------------------------------------------------------
// [SECTION] The creature
//------------------------------------------------------------------------
// Steering, hop physics, floor, sprite and hop start.
// NOTE: the hop angle advances 4 per tick whatever the frame factor, so a
// hop always rises for 22 ticks; only its height scales with the factor.
void MyGame::DoPlayer() {
    float f = FrameFactor;
    PlayerRecord& p = Player;
    ResetDraw();
    p.HopAngle += 4;
    if (p.State == 1) p.HopAngle = 90;
    if (p.State == 0) {
        float right = InRight, left = InLeft;
        p.X += (right - left) * 6 * f;
        if (right > 0.25f) {
            p.Facing = 1;
            p.WalkFrame += 0.15f * f;
        }
        if (left > 0.25f) {
            p.Facing = -1;
            p.WalkFrame += 0.15f * f;
        }
        if (right < 0.25f && left < 0.25f) p.WalkFrame = 0;
    }
    if (p.X < 12) p.X = 12;
    if (p.X > ScreenW - 12) p.X = ScreenW - 12;

    p.Y -= Cos(p.HopAngle) * (RowGap() / 10 * f);
    if (p.HopAngle > 180) p.HopAngle = 180;
    p.Footing -= 1;
    if (p.Y > ScreenH - 16) {
        p.Y = ScreenH - 16;
        p.Footing = 1;
    }

    int frame = 12;
    if (p.WalkFrame >= 4) p.WalkFrame = 1;
    if (p.Facing == 1) {
        frame = 18 + (int)std::floor(p.WalkFrame);
        SetSize(1, 1);
    }
    if (p.Facing == -1) {
        frame = 18 + (int)std::floor(p.WalkFrame);
        SetSize(-1, 1);
    }
    if (p.State == 1) frame = 23;
    if (p.State == 2) {
        frame = 24;
        ThrowParticle(p.X + Rnd(-8, 8), p.Y, Rnd(0, 60), 10, 1, 0, Rnd(0.5f, 1));
    }
    DrawImg(0, p.X, p.Y, frame);
    SetSize(1);

    if (InHop > 0.4f && p.Footing > 0 && p.State == 0) {
        p.HopAngle = 0;
        PlaySFX(6);
    }
}

//------------------------------------------------------------------------
// [SECTION] End of the round
//------------------------------------------------------------------------
// Once caught or struck: music off, and the caption 30 units later.
void MyGame::DoRoundEnd() {
    if (Player.State > 0) {
        Player.DoneTimer += FrameFactor;
        StopMusic();
    }
    if (Player.DoneTimer > 30) EndGame(1);
}

// Starts the end-of-play caption; only the first request counts.
void MyGame::EndGame(int kind) {
    if (EndState != 0) return;
    EndState = kind;
    EndKind = kind;
    EndTimer = 0;
}

//------------------------------------------------------------------------
// [SECTION] In-game controls
//------------------------------------------------------------------------
// The pause button (visible only for pointer players) and the pause keys.
void MyGame::Ingame() {
    ResetDraw();
    SetSize(1);
    SetCol(255, 255, 255, PointerStart == 0 ? 0.0f : 0.4f);
    if (Button(50, 32, 32, 0) > 0) {
        Paused = 1;
        LockKeys();
        PauseChoice = 1;
    }
    // KeyLatch[98] is the pause latch: a held key pauses only once.
    if (PlayKey(98) == 0 && Joy(8) < 0.3f) KeyLatch[98] = 0;
    if ((PlayKey(99) != 0 || Joy(8) > 0.5f) && KeyLatch[98] == 0) {
        Paused = 1;
        PauseChoice = 1;
        LockKeys();
    }
}
