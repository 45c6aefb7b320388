// A round without a window: set-up, the creature, platforms, gates,
// hazards, the end of the round and the pause controls.
#include <cmath>
#include <vector>

#include "test_game_fixture.h"

//------------------------------------------------------------------------
// [SECTION] Round set-up
//------------------------------------------------------------------------
TEST_F(GameTest, RoundStartsCentredAndLandsOnTheFloor) {
    StartRound();
    EXPECT_EQ(G.Mode, 10);
    EXPECT_EQ(G.RowCount, 3);
    EXPECT_FLOAT_EQ(G.Player.X, 400);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(G.Rows[i][MyGame::RowInUse], 1);
        EXPECT_GE(G.Rows[i][MyGame::RowSpeed], 1);
        EXPECT_LT(G.Rows[i][MyGame::RowSpeed], 2);
    }
    // The first gate opening and the gate itself vary from round to round, so their ranges are
    // checked and not exact values.
    EXPECT_GE(G.GateTimer, 500);
    EXPECT_LE(G.GateTimer, 700);
    EXPECT_GE(G.ActiveGate, 1);
    EXPECT_LE(G.ActiveGate, 6);
    Ticks(1);
    // The creature's position is 16 above the bottom of the view when it stands on the floor, 584
    // here.
    EXPECT_FLOAT_EQ(G.Player.Y, 600 - 16);
    EXPECT_EQ(G.Player.Facing, 0);
}

TEST_F(GameTest, SecondRoundStartsCleanAndCountsOnce) {
    StartRound();
    // The count is read after the first set-up, so the test depends on the increase and not on how
    // many rounds came before.
    int played = G.PlayCount;
    // Dirty every part of the field.
    for (int i = 0; i < 5; i++) G.Buzzy(0, 100, 1);
    G.Gimme(45, 100, 100);
    G.ThrowParticle(10, 10, 0, 0, 2, 0, 1);
    G.Shots[3][MyGame::ShotFrame] = 9;
    G.Fireballs[7][MyGame::FbInUse] = 1;
    G.Player.State = 2;
    G.Player.DoneTimer = 50;
    G.LauncherTimer = 490;
    G.EndState = 1;
    G.EndTimer = 60;
    G.Paused = 1;
    // Mode 11 asks for a round set-up. One pass of the dispatcher carries it out and leaves mode
    // 10, the running round.
    G.Mode = 11;
    G.LoopTarget();

    EXPECT_EQ(G.PlayCount, played + 1);
    EXPECT_EQ(G.Settings[100], played + 1) << "the play counter is saved with the scores";
    EXPECT_EQ(G.Mode, 10);
    EXPECT_EQ(G.Score, 0);
    EXPECT_EQ(G.ShownScore, 0);
    EXPECT_EQ(G.EndState, 0);
    EXPECT_EQ(G.EndTimer, 0);
    EXPECT_EQ(G.Paused, 0);
    EXPECT_EQ(G.Player.State, 0);
    EXPECT_EQ(G.Player.DoneTimer, 0);
    EXPECT_EQ(G.LauncherTimer, 0);
    EXPECT_EQ(FreeSlots(G.Insects, MyGame::kInsectSlots), MyGame::kInsectSlots);
    EXPECT_EQ(FreeSlots(G.Shots, MyGame::kShotSlots), MyGame::kShotSlots);
    EXPECT_EQ(FreeSlots(G.Fireballs, MyGame::kFireballSlots), MyGame::kFireballSlots);
    // The dispatcher's particle step ran after the set-up: nothing to move.
    EXPECT_EQ(FreeSlots(G.Particles, MyGame::kParticleSlots), MyGame::kParticleSlots);
}

TEST_F(GameTest, SpeedOutsideOneToThreeIsForcedIn) {
    struct Case { int given, used; } cases[] = {{0, 1}, {-7, 1}, {1, 1}, {3, 3}, {40, 3}};
    for (auto c : cases) {
        // The speed has to be set before StartRound, because the set-up is what forces it into
        // range.
        G.RoundSpeed = c.given;
        StartRound();
        EXPECT_EQ(G.RoundSpeed, c.used) << c.given;
    }
}

//------------------------------------------------------------------------
// [SECTION] The creature
//------------------------------------------------------------------------
// A hop rises for 22 ticks whatever the frame factor; its height is about
// 1.383 row gaps times the factor.
TEST_F(GameTest, HopRises22TicksAndAbout138RowGaps) {
    // The view height is set before the set-up, and the row gap follows from it: 600 / 4 is 150,
    // so a hop at factor 1 climbs about 207.
    struct Case { float screenH, factor; } cases[] = {{600, 1}, {900, 1}, {600, 2}};
    for (auto c : cases) {
        G.ScreenH = c.screenH;
        StartRound();
        QuietField();
        Ticks(2);
        // The factor changes after the creature has settled, so it affects the hop and not the
        // landing.
        G.FrameFactor = c.factor;
        float floorY = G.Player.Y;
        ASSERT_FLOAT_EQ(floorY, c.screenH - 16);
        Control(10, 1);
        Ticks(1);  // the hop starts at the end of this tick
        // The control is let go at once, or the creature would hop again as soon as it landed.
        Control(10, 0);
        int rising = 0;
        float y = G.Player.Y, top = y;
        for (int i = 0; i < 40; i++) {
            Ticks(1);
            // Y grows downwards, so a smaller value than in the tick before means rising. The hop
            // angle gains 4 a tick and the climb ends near 90, which gives the 22 ticks; 40 ticks
            // leave time to see the fall begin.
            if (G.Player.Y < y) rising++;
            if (G.Player.Y < top) top = G.Player.Y;
            y = G.Player.Y;
        }
        float gap = c.screenH / 4;
        EXPECT_EQ(rising, 22) << c.screenH << " " << c.factor;
        EXPECT_NEAR((floorY - top) / gap, 1.383 * c.factor, 0.01) << c.screenH << " " << c.factor;
        // G carries over to the next case, whose set-up and settling ticks must run at factor 1
        // again.
        G.FrameFactor = 1;
    }
}

TEST_F(GameTest, HopStartsOnlyWithFooting) {
    StartRound();
    QuietField();
    Ticks(2);
    Control(10, 1);
    Ticks(1);
    EXPECT_EQ(G.Player.HopAngle, 0);
    // Held in the air: no new hop until the floor gives footing again.
    Ticks(10);
    // Ten ticks of 4 give 40. A hop restarted by the held control would have put the angle back to
    // 0.
    EXPECT_EQ(G.Player.HopAngle, 40);
    G.Player.State = 2;
    OnFloor(400);
    // The state is set again after OnFloor, so the check holds whatever OnFloor does to it.
    G.Player.State = 2;
    Ticks(1);
    EXPECT_EQ(G.Player.HopAngle, 180) << "a struck creature cannot hop";
}

TEST_F(GameTest, SteeringAndFacing) {
    // A full push moves 6 a tick, so 0.1875 moves 1.125. 0.19 * 64 is 12.16, which counts as 12
    // steps, hence the same distance.
    struct Case { float right, left; float dx, facing, walk; } cases[] = {
        {1, 0, 6, 1, 0.15f},
        {0, 1, -6, -1, 0.15f},
        {1, 1, 0, -1, 0.3f},   // both held: no move, faces left, walks twice as fast
        // A light push moves but neither turns nor walks (the round reads
        // controls in steps of 1/64: 0.1875 is 12 of them).
        {0.1875f, 0, 1.125f, 0, 0},
        {0.19f, 0, 1.125f, 0, 0},
    };
    for (auto c : cases) {
        StartRound();
        QuietField();
        Ticks(1);
        Control(1, c.right);
        Control(3, c.left);
        Ticks(1);
        EXPECT_NEAR(G.Player.X - 400, c.dx, 1e-4) << c.right << "/" << c.left;
        // The set-up has put the facing back to 0, so 0 in the light-push cases means that the
        // push left it alone.
        EXPECT_EQ(G.Player.Facing, c.facing) << c.right << "/" << c.left;
        EXPECT_NEAR(G.Player.WalkFrame, c.walk, 1e-5) << c.right << "/" << c.left;
        // Both controls are released, or the creature would already walk during the next case's
        // settling tick.
        Control(1, 0);
        Control(3, 0);
    }
}

TEST_F(GameTest, CreatureStaysInsideTheView) {
    StartRound();
    QuietField();
    Control(3, 1);
    // At 6 a tick, 100 ticks would cover 600, well past the 388 between the start and the left
    // limit. The 200 ticks to the right likewise exceed the 776 across.
    Ticks(100);
    EXPECT_EQ(G.Player.X, 12);
    Control(3, 0);
    Control(1, 1);
    Ticks(200);
    EXPECT_EQ(G.Player.X, 800 - 12);
}

//------------------------------------------------------------------------
// [SECTION] Platforms
//------------------------------------------------------------------------
// A falling creature lands on a platform and then rides it.
TEST_F(GameTest, PlatformCatchesAFallingCreatureAndCarriesIt) {
    StartRound();
    QuietField();
    float rowY = G.RowY(1);
    G.Rows[1][MyGame::RowAngle] = 90;  // platform centred on the view
    G.Rows[1][MyGame::RowSpeed] = 1;
    G.Player.X = 420;
    // The creature starts 8 above its resting height on the platform, close enough for one falling
    // tick to bring it down to the row.
    G.Player.Y = rowY - 32 - 8;
    G.Player.HopAngle = 176;  // falling
    Ticks(1);
    ASSERT_FLOAT_EQ(G.Player.Y, rowY - 32);
    // Landing leaves the angle just past the top of a hop at 90, so the creature still counts as
    // falling.
    EXPECT_EQ(G.Player.HopAngle, 94);
    // The platform's centre swings up to 480 either side of 400. The angle is read afresh at each
    // call, so the result follows the platform.
    auto platX = [&] { return 400 + G.Cos(G.Rows[1][MyGame::RowAngle]) * 480; };
    float offset = G.Player.X - platX();
    float startX = G.Player.X;
    Ticks(30);
    EXPECT_FLOAT_EQ(G.Player.Y, rowY - 32);
    // The offset from the platform is compared, not X itself, because both are moving. The check
    // below it makes sure that the platform did move.
    EXPECT_NEAR(G.Player.X - platX(), offset, 0.5);
    EXPECT_GT(std::fabs(G.Player.X - startX), 40) << "the platform moved the creature";
}

TEST_F(GameTest, RisingCreaturePassesThroughAPlatform) {
    StartRound();
    QuietField();
    float rowY = G.RowY(1);
    G.Rows[1][MyGame::RowAngle] = 90;
    G.Rows[1][MyGame::RowSpeed] = 1;
    G.Player.X = 400;
    // The creature starts 8 below the resting height and ends the tick above it, so it crosses the
    // very height at which a falling one is caught. A landing would also have set the angle to 94
    // instead of 24.
    G.Player.Y = rowY - 32 + 8;
    G.Player.HopAngle = 20;
    Ticks(1);
    EXPECT_LT(G.Player.Y, rowY - 32);
    EXPECT_EQ(G.Player.HopAngle, 24);
}

//------------------------------------------------------------------------
// [SECTION] Gates and the end of the round
//------------------------------------------------------------------------
TEST_F(GameTest, TouchingAGateAtItsHeightCatchesTheCreature) {
    struct Case { int row; bool left; } cases[] = {{0, true}, {0, false}, {1, true}, {2, false}};
    for (auto c : cases) {
        StartRound();
        QuietField();
        float gateY = G.RowY(c.row) - 32;
        G.Player.X = c.left ? 20 : 780;
        G.Player.Y = gateY;
        // The next tick takes the angle to 90, where a hop hardly moves up or down, so the
        // creature is still at the gate's height when the touch is tested.
        G.Player.HopAngle = 86;  // at the top of a hop
        Ticks(1);
        EXPECT_EQ(G.Player.State, 1) << c.row << c.left;
        // The catch pulls the creature to 30 from the edge, from 20 to 30 on the left and from 780
        // to 770 on the right.
        EXPECT_FLOAT_EQ(G.Player.X, c.left ? 30 : 770);
        EXPECT_FLOAT_EQ(G.Player.Y, gateY + 2);
        EXPECT_EQ(G.Player.Facing, c.left ? -1 : 1);
        // It hangs there: no steering, no falling.
        Control(1, 1);
        // Five ticks of a full push would move a free creature by 30, so an unchanged X shows that
        // steering is off.
        Ticks(5);
        Control(1, 0);
        EXPECT_FLOAT_EQ(G.Player.X, c.left ? 30 : 770);
        EXPECT_NEAR(G.Player.Y, gateY + 2, 0.01);
    }
}

TEST_F(GameTest, WalkingOnTheFloorNeverReachesAGate) {
    StartRound();
    QuietField();
    Control(3, 1);
    Ticks(100);
    Control(3, 0);
    Control(1, 1);
    // 150 ticks at 6 cover 900, more than the whole width, so the creature has been at both edges.
    Ticks(150);
    EXPECT_EQ(G.Player.State, 0);
}

// The caption starts once 30 frame units have passed since the catch.
TEST_F(GameTest, RoundEnds30UnitsAfterTheCatchWithTheCaption) {
    // The ticks are 30 divided by the factor: 15 ticks of 2 units, or 60 ticks of half a unit.
    struct Case { float factor; int ticksBefore; } cases[] = {{1, 30}, {2, 15}, {0.5f, 60}};
    for (auto c : cases) {
        StartRound();
        QuietField();
        G.FrameFactor = c.factor;
        G.Player.X = 20;
        G.Player.Y = G.RowY(2) - 32;
        G.Player.HopAngle = 86;
        Ticks(1);
        ASSERT_EQ(G.Player.State, 1);
        // The tick of the catch is not counted. One tick short of the limit must still show no
        // caption, and the next one must start it.
        Ticks(c.ticksBefore - 1);
        EXPECT_EQ(G.EndState, 0) << c.factor;
        Ticks(1);
        EXPECT_EQ(G.EndState, 1) << c.factor;
        EXPECT_STREQ(MyGame::EndWord(G.EndKind, 0), "Game");
        EXPECT_STREQ(MyGame::EndWord(G.EndKind, 1), "Over");
        G.FrameFactor = 1;
    }
}

TEST_F(GameTest, OnlyTheFirstEndRequestCounts) {
    StartRound();
    G.EndGame(2);
    // The timer gets a value of its own, so a second request that restarted the ending would show
    // up as a change from 10.
    G.EndTimer = 10;
    G.EndGame(4);
    EXPECT_EQ(G.EndKind, 2);
    EXPECT_EQ(G.EndTimer, 10);
}

//------------------------------------------------------------------------
// [SECTION] Hazards
//------------------------------------------------------------------------
// Gate shots strike only while falling or level; fireballs always; a
// creature hanging at a gate can still be struck.
TEST_F(GameTest, WhatStrikesTheCreature) {
    // A positive vy points down. State 1 is hanging at a gate and 2 is struck, so the last case
    // expects a rising shot to leave the hanging creature as it was.
    struct Case { bool fireball; float vy; float state; float want; } cases[] = {
        {false, 0, 0, 2},     {false, 2, 0, 2},  {false, -0.5f, 0, 0}, {false, -3, 0, 0},
        {true, -8, 0, 2},     {true, 8, 0, 2},   {true, 0, 0, 2},
        {false, 0, 1, 2},     {true, 5, 1, 2},   {false, -1, 1, 1},
    };
    for (auto c : cases) {
        StartRound();
        QuietField();
        if (c.state == 1) {
            // The hanging state is reached by really touching the gate during the tick below, so
            // the creature is held just as in play.
            G.Player.X = 20;
            G.Player.Y = G.RowY(2) - 32;
            G.Player.HopAngle = 86;
        } else {
            OnFloor(400);
        }
        Ticks(1);
        ASSERT_EQ(G.Player.State, c.state);
        float x = G.Player.X, y = G.Player.Y;
        if (c.fireball) {
            float* b = G.Fireballs[9];
            b[MyGame::FbInUse] = 1;
            b[MyGame::FbX] = x;
            // A fireball moves 0.7 of its speed in a tick, so it starts that far back and arrives
            // on the creature: at vy 8 it begins 5.6 above.
            b[MyGame::FbY] = y - c.vy * 0.7f;
            b[MyGame::FbVY] = c.vy;
        } else {
            float* s = G.Shots[5];
            // A frame above 0 marks the slot as in use; 9 lies within the 8 to 11 that a launched
            // shot gets.
            s[MyGame::ShotFrame] = 9;
            s[MyGame::ShotX] = x;
            // A shot moves by its full speed, so at vy -3 it starts 3 below the creature and meets
            // it after one tick.
            s[MyGame::ShotY] = y - c.vy;
            s[MyGame::ShotVY] = c.vy;
        }
        Ticks(1);
        EXPECT_EQ(G.Player.State, c.want) << (c.fireball ? "fireball" : "shot") << " vy " << c.vy << " state " << c.state;
    }
}

// A shot flies out, brakes to a stop and after 20 ticks drifts upward grey.
TEST_F(GameTest, GateShotBrakesThenRises) {
    StartRound();
    QuietField();
    // LaunchShot moves on to the next slot before it fills it, so starting from 15 puts the shot
    // in slot 0.
    G.ShotSlot = 15;
    G.LaunchShot(16, 100, 12);
    EXPECT_EQ(G.ShotSlot, 0) << "the ring wraps after slot 15";
    float* s = G.Shots[0];
    EXPECT_GE(s[MyGame::ShotFrame], 8);
    EXPECT_LE(s[MyGame::ShotFrame], 11);
    for (int i = 0; i < 20; i++) G.DoShots();
    EXPECT_EQ(s[MyGame::ShotVY], 0) << "level, so still dangerous, for 20 ticks";
    // Braking by 0.25..1.25 a tick stops a 12-unit shot within 48 ticks.
    for (int i = 20; i < 50; i++) G.DoShots();
    EXPECT_EQ(s[MyGame::ShotVX], 0);
    EXPECT_LT(s[MyGame::ShotVY], 0);
    float x = s[MyGame::ShotX];
    // The shot must have gone further than its first full step of 12 from x 16.
    EXPECT_GT(x, 16 + 12);
    // With the sideways speed at zero, one more update may change the height but not X.
    G.DoShots();
    EXPECT_EQ(s[MyGame::ShotX], x);
    // The cap ends the loop if the shot is never freed, and the check after it then fails.
    for (int i = 0; i < 400 && s[MyGame::ShotFrame] > 0; i++) G.DoShots();
    EXPECT_EQ(s[MyGame::ShotFrame], 0) << "freed once above the view";
    ASys.DrawTo = 0;
}

// An open gate fills one ring slot per tick; the 17th shot overwrites the first.
TEST_F(GameTest, OpenGateShootsIntoTheRing) {
    StartRound();
    // The launcher's timer counts up, so a value this far below zero keeps fireballs out of the
    // test.
    G.LauncherTimer = -100000;
    G.ActiveGate = 6;
    // The gate timer loses at least 2 a tick at any speed, so it runs out in the first tick and
    // the gate starts shooting at once.
    G.GateTimer = 1;
    G.ShotSlot = 1;
    OnFloor(400);
    std::vector<int> filled;
    for (int t = 0; t < 17; t++) {
        Ticks(1);
        filled.push_back((int)G.ShotSlot);
        // ShotSlot names the newest shot, because it advances before the slot is filled.
        float* s = G.Shots[(int)G.ShotSlot];
        EXPECT_LT(s[MyGame::ShotVX], 0) << "the right gate shoots leftwards";
    }
    // Entry i is (2 + i) modulo 16, so entry 13 is slot 15, entry 14 is slot 0 and entry 16 is
    // slot 2 again.
    EXPECT_EQ(filled.front(), 2);
    EXPECT_EQ(filled[13], 15);
    EXPECT_EQ(filled[14], 0);
    EXPECT_EQ(filled[16], 2) << "wrapped onto the first shot's slot";
    EXPECT_EQ(G.GateWarned, 1);
}

TEST_F(GameTest, SpeedScalesTheHazardClocks) {
    // The gate clock loses the speed plus 1 each tick, while the launcher's clock gains 0.45 times
    // the speed on average.
    struct Case { int speed; float gatePerTick, launcherMean; } cases[] = {{1, 2, 0.45f}, {2, 3, 0.9f}, {3, 4, 1.35f}};
    for (auto c : cases) {
        G.RoundSpeed = c.speed;
        StartRound();
        G.GateTimer = 100000;
        G.DoGateClock();
        EXPECT_FLOAT_EQ(G.GateTimer, 100000 - c.gatePerTick) << c.speed;
        G.LauncherTimer = 0;
        for (int i = 0; i < 400; i++) G.DoLauncher();
        ASys.DrawTo = 0;
        // The launcher's gain is judged as a mean over 400 calls with 6 per cent either way, at
        // speed 1 between 0.423 and 0.477.
        EXPECT_NEAR(G.LauncherTimer / 400, c.launcherMean, c.launcherMean * 0.06) << c.speed;
    }
}

// Every launcher cycle fires 4 to 8 volleys, each a pair of fireballs
// leaving the launcher's two sides with the same velocity.
TEST_F(GameTest, LauncherFires4To8VolleysPerCycle) {
    // The top speed runs the launcher's clock fastest, so 60 cycles fit well within the limit on
    // calls.
    G.RoundSpeed = 3;
    StartRound();
    int cycles = 0, volleys = 0, fewest = 99, most = 0;
    float last = G.LauncherTimer;
    for (int t = 0; t < 60000 && cycles < 60; t++) {
        float slot = G.VolleySlot;
        G.DoLauncher();
        ASys.DrawTo = 0;
        // A rise of 2 in VolleySlot shows that this call fired a pair, which lies in the old slot
        // and the one after it.
        if (G.VolleySlot == slot + 2) {
            volleys++;
            const float* a = G.Fireballs[(int)slot];
            const float* b = G.Fireballs[(int)slot + 1];
            EXPECT_FLOAT_EQ(a[MyGame::FbX], 400 - 72);
            EXPECT_FLOAT_EQ(b[MyGame::FbX], 400 + 72);
            EXPECT_FLOAT_EQ(a[MyGame::FbY], 300 - 72);
            EXPECT_FLOAT_EQ(a[MyGame::FbVX], b[MyGame::FbVX]);
            // The direction may differ between volleys, but the combined speed is always 8.
            EXPECT_NEAR(std::hypot(a[MyGame::FbVX], a[MyGame::FbVY]), 8, 1e-3);
        }
        // The timer rises throughout a cycle and falls back when it ends. The volley check comes
        // first, so a pair fired in the last call still belongs to the cycle being closed.
        if (G.LauncherTimer < last) {  // the cycle has just ended
            cycles++;
            // The starting values 99 and 0 lie outside the expected range, so the first cycle
            // replaces both.
            fewest = std::min(fewest, volleys);
            most = std::max(most, volleys);
            volleys = 0;
        }
        last = G.LauncherTimer;
    }
    EXPECT_EQ(cycles, 60);
    EXPECT_GE(fewest, 4);
    EXPECT_LE(most, 8);
    EXPECT_LT(fewest, most) << "cycles differ";
}

//------------------------------------------------------------------------
// [SECTION] Pause controls
//------------------------------------------------------------------------
TEST_F(GameTest, PauseControlPausesOncePerPress) {
    StartRound();
    Control(8, 1);
    G.Ingame();
    EXPECT_EQ(G.Paused, 1);
    EXPECT_EQ(G.PauseChoice, 1);
    // The pause is lifted directly while the control stays down, so the next pass shows whether a
    // held control counts as a new press.
    G.Paused = 0;  // resumed while still holding the control
    G.Ingame();
    EXPECT_EQ(G.Paused, 0);
    Control(8, 0);
    // A pass with the control released is needed before another press can pause again.
    G.Ingame();
    // A press need not be full: 0.6 is enough to pause.
    Control(8, 0.6f);
    G.Ingame();
    EXPECT_EQ(G.Paused, 1);
    ASys.DrawTo = 0;
}
