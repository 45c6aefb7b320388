// Field.cpp - the play field: clearing it and setting up a round.
//
// Notes: every pool and counter is fixed storage inside MyGame; a new round
// clears it with bulk zero-fills and never allocates.
#include <cstring>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Round set-up
//------------------------------------------------------------------------
// Clears every play-field field, every pool and the particles.
void MyGame::FlushGame() {
    Paused = 0;
    EndState = 0;
    EndTimer = 0;
    memset(Insects, 0, sizeof Insects);
    memset(Rows, 0, sizeof Rows);
    memset(Shots, 0, sizeof Shots);
    memset(Fireballs, 0, sizeof Fireballs);
    Player = PlayerRecord{};
    Score = 0;
    ShownScore = 0;
    RowCount = 0;
    GateTimer = ActiveGate = GateWarned = ShotSlot = 0;
    LauncherTimer = NextVolley = VolleySlot = SpiralDir = 0;
    LastScreenW = LastScreenH = 0;
    memset(Particles, 0, sizeof Particles);
}

// Starts a round: clean field, creature centred above the floor, rows
// swinging, gate clock armed, music on; leaves the mode at 10.
void MyGame::LoadGame() {
    FlushGame();
    PlayCount += 1;
    // The speed scales every hazard clock; one outside 1..3 (a damaged
    // settings file) would stop the launcher or make it fire every tick.
    if (RoundSpeed < 1) RoundSpeed = 1;
    if (RoundSpeed > 3) RoundSpeed = 3;
    // The recording starts from the generator state the set-up draws from.
    InFromReplay = 0;
    RoundTicks = 0;
    Recorder.Begin(RoundHeader());
    SetUpRound();
}

// Everything of a round's start that a replay repeats: it draws from the
// generator, so it runs from the recorded state.
void MyGame::SetUpRound() {
    if (RoundSpeed < 1) RoundSpeed = 1;
    if (RoundSpeed > 3) RoundSpeed = 3;

    Player.X = ScreenW / 2;
    Player.Y = ScreenH;
    Player.HopAngle = 180;
    Player.Facing = 0;
    Player.State = 0;
    Player.DoneTimer = 0;

    GateTimer = (float)Rand(500, 700);
    ActiveGate = (float)Rand(1, 6);
    ShotSlot = 1;

    RowCount = 3;
    for (int i = 0; i < kRowSlots; i++) {
        Rows[i][RowInUse] = 1;
        Rows[i][RowAngle] = Rnd(0, 360);
        Rows[i][RowSpeed] = Rnd(1, 2);
    }
    PlayMusic("justice.ogg");
    Mode = 10;
}
