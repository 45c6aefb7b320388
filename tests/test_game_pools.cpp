// Insects, particles and pop-ups, and the staged loader, without a window.
#include <cmath>
#include <filesystem>

#include "test_game_fixture.h"

//------------------------------------------------------------------------
// [SECTION] Insects
//------------------------------------------------------------------------
// Insects come in at the gates' edges and heights, worth more higher up.
TEST_F(GameTest, InsectsEnterFromTheGatesWithTheirRowsKind) {
    StartRound();
    QuietField();
    G.Player.X = 400;
    int seen[3] = {0, 0, 0};
    // Every insect found is checked and then freed at the end of the pass, so the pool starts each
    // pass empty and a release can't be lost for want of a slot.
    for (int t = 0; t < 3000; t++) {
        ASys.DrawTo = 0;
        G.DoRows(0);
        for (int i = 0; i < MyGame::kInsectSlots; i++) {
            float* b = G.Insects[i];
            if (b[MyGame::InKind] == 0) continue;
            // Row stays -1 when no row's height matches, and the assertion below then stops the
            // test before seen[row] is indexed.
            int row = -1;
            for (int r = 0; r < 3; r++)
                if (std::fabs(b[MyGame::InY] - (G.RowY(r) - 26)) < 1e-3) row = r;
            ASSERT_GE(row, 0) << "entered at y " << b[MyGame::InY];
            EXPECT_EQ(b[MyGame::InKind], 3 - row);
            EXPECT_TRUE(b[MyGame::InX] == 0 || b[MyGame::InX] == 800);
            // Targets lie on whole multiples of 80 from 160 to 640: 240 / 80 is 3 and passes, 200
            // / 80 is 2.5 and fails.
            float tx = b[MyGame::InTargetX] / 80;
            EXPECT_TRUE(tx >= 2 && tx <= 8 && tx == std::floor(tx)) << b[MyGame::InTargetX];
            EXPECT_EQ(b[MyGame::InLife], 240);
            seen[row]++;
            b[MyGame::InKind] = 0;
        }
    }
    ASys.DrawTo = 0;
    // Without an entry from every row the checks in the loop would have passed for that row
    // without testing it.
    for (int r = 0; r < 3; r++) EXPECT_GT(seen[r], 0) << "row " << r;
}

TEST_F(GameTest, CatchingScoresByKindWithAPopUpAndSparks) {
    // The points are 5 times the kind squared, so kind 3 gives 5 * 9 = 45.
    struct Case { int kind, points; } cases[] = {{1, 5}, {2, 20}, {3, 45}};
    for (auto c : cases) {
        StartRound();
        QuietField();
        Ticks(1);
        G.Buzzy(300, 200, c.kind);
        G.Player.X = 300;
        G.Player.Y = 210;
        G.Player.State = 2;  // even a struck creature catches
        G.DoInsects();
        EXPECT_EQ(G.Score, c.points) << c.kind;
        EXPECT_EQ(FreeSlots(G.Insects, MyGame::kInsectSlots), MyGame::kInsectSlots);
        // The pool fills from its lowest free slot, so the pop-up in slot 0 was made before the
        // sparks, which are counted from slot 1. A pop-up keeps its points in the frame field.
        const float* pop = G.Particles[0];
        EXPECT_EQ(pop[MyGame::PtType], 99);
        EXPECT_EQ(pop[MyGame::PtFrame], c.points);
        EXPECT_EQ(pop[MyGame::PtHue], 60);
        int sparks = 0;
        for (int i = 1; i < MyGame::kParticleSlots; i++) sparks += G.Particles[i][MyGame::PtType] == 2;
        EXPECT_EQ(sparks, 16);
        ASys.DrawTo = 0;
    }
}

TEST_F(GameTest, InsectSlotsFillFromTheTopAndHoldTen) {
    StartRound();
    // Release n goes to slot 9 - n, so n = 9 fills slot 0 with kind 1. The last two, of kinds 2
    // and 3, find no room and must not replace anything.
    for (int n = 0; n < 12; n++) G.Buzzy(100, 100, 1 + n % 3);
    EXPECT_EQ(FreeSlots(G.Insects, MyGame::kInsectSlots), 0);
    EXPECT_EQ(G.Insects[9][MyGame::InKind], 1) << "the first release takes slot 9";
    EXPECT_EQ(G.Insects[0][MyGame::InKind], 1 + 9 % 3);
    struct Case { int freed; } cases[] = {{9}, {3}, {0}};
    for (auto c : cases) {
        // The freed slot is the one gap in a full pool, so the new insect has to land there; x 50
        // tells it from the old ones at 100.
        G.Insects[c.freed][MyGame::InKind] = 0;
        G.Buzzy(50, 50, 3);
        EXPECT_EQ(G.Insects[c.freed][MyGame::InKind], 3) << c.freed;
        EXPECT_EQ(G.Insects[c.freed][MyGame::InX], 50) << c.freed;
    }
}

TEST_F(GameTest, InsectLeavesUpwardsAfterItsLife) {
    StartRound();
    // The creature is parked in the far corner so that it catches nothing, which the zero score at
    // the end confirms.
    G.Player.X = 700;
    G.Player.Y = 580;
    G.Buzzy(0, 200, 1);
    float* b = G.Insects[9];
    int t = 0;
    while (b[MyGame::InKind] > 0 && t < 2000) {
        G.DoInsects();
        t++;
        // After 240 updates, the whole life an insect enters with, the target is still near the
        // release height of 200. The turn upwards comes later.
        if (t == 240) {
            EXPECT_FLOAT_EQ(b[MyGame::InTargetY], 206);
        }
    }
    ASys.DrawTo = 0;
    EXPECT_GT(t, 241);
    EXPECT_LT(t, 2000) << "freed above the view";
    EXPECT_EQ(G.Score, 0);
}

// One that leaves the view in this tick is gone: no catch, no pop-up, no sparks.
TEST_F(GameTest, InsectLeavingTheViewCannotBeCaught) {
    StartRound();
    G.Buzzy(300, 0, 3);
    float* b = G.Insects[9];
    // An update covers 1/64 of the way to the target: (-256 + 127.9) / 64 is about -2, so this
    // single step goes from -127.9 to about -129.9.
    b[MyGame::InY] = -127.9f;
    b[MyGame::InTargetY] = -256;
    b[MyGame::InLife] = -1;
    // The creature waits exactly where the insect arrives, so a catch tested before the insect is
    // freed would score here.
    G.Player.X = b[MyGame::InX] - (b[MyGame::InX] - b[MyGame::InTargetX]) / 64;
    G.Player.Y = -127.9f + (127.9f - 256) / 64;  // where the insect moves to
    G.DoInsects();
    ASys.DrawTo = 0;
    EXPECT_EQ(b[MyGame::InKind], 0);
    EXPECT_EQ(G.Score, 0);
    EXPECT_EQ(FreeSlots(G.Particles, MyGame::kParticleSlots), MyGame::kParticleSlots);
}

TEST_F(GameTest, ResizingTheViewClearsTheInsects) {
    StartRound();
    QuietField();
    Ticks(1);
    for (int n = 0; n < 4; n++) G.Buzzy(0, 150, 2);
    Ticks(1);
    EXPECT_EQ(FreeSlots(G.Insects, MyGame::kInsectSlots), 6) << "same size: kept";
    G.ScreenW = 1000;
    Ticks(1);
    // Only an insect released by a gate in this very tick may be present.
    for (int i = 0; i < MyGame::kInsectSlots; i++)
        if (G.Insects[i][MyGame::InKind] > 0) {
            // The four earlier insects have already spent a tick of their life, so a full 240
            // marks a new arrival.
            EXPECT_EQ(G.Insects[i][MyGame::InLife], 240);
        }
    EXPECT_EQ(G.LastScreenW, 1000);
}

//------------------------------------------------------------------------
// [SECTION] Particles and pop-ups
//------------------------------------------------------------------------
// Updates an item survives: particles 75, pop-ups 30.
TEST_F(GameTest, ParticlesAndPopUpsLiveTheirUpdates) {
    struct Case { int type; int updates; } cases[] = {{1, 75}, {2, 75}, {99, 30}};
    for (auto c : cases) {
        StartRound();
        if (c.type == 99)
            G.Gimme(20, 100, 100);
        else
            G.ThrowParticle(100, 100, 0, 3, c.type, 90, 1);
        int alive = 0;
        // The set-up emptied the pool, so the item is in slot 0. The cap of 500 ends the loop if
        // it is never freed.
        while (G.Particles[0][MyGame::PtType] != 0 && alive < 500) {
            G.DoParticles();
            alive++;
        }
        ASys.DrawTo = 0;
        EXPECT_NEAR(alive, c.updates, 1) << c.type;
    }
}

TEST_F(GameTest, ParticleMotion) {
    StartRound();
    G.ThrowParticle(100, 100, 0, 0, 1, 0, 2);   // smoke straight up
    G.ThrowParticle(100, 100, 0, 0, 2, 90, 3);  // spark to the right
    G.Gimme(5, 100, 100);                        // pop-up
    for (int i = 0; i < 10; i++) G.DoParticles();
    ASys.DrawTo = 0;
    const float* smoke = G.Particles[0];
    const float* spark = G.Particles[1];
    const float* pop = G.Particles[2];
    EXPECT_NEAR(smoke[MyGame::PtX], 100, 1e-3);
    // Angle 0 points up and 90 to the right, so ten updates at speed 2 climb 20 and at speed 3
    // move 30 sideways.
    EXPECT_NEAR(smoke[MyGame::PtY], 80, 1e-3);
    EXPECT_NEAR(spark[MyGame::PtX], 130, 1e-3);
    // The position moves before the speed grows, so ten updates add 0 + 1 + ... + 9 = 45 steps of
    // gravity, 11.25 in all. The other order would give 55 steps.
    EXPECT_NEAR(spark[MyGame::PtY], 100 + 0.25 * 45, 1e-3) << "gravity 0.25 per update";
    EXPECT_NEAR(pop[MyGame::PtX], 100, 1e-6);
    EXPECT_NEAR(pop[MyGame::PtY], 100 - 0.05 * 45, 1e-3) << "pop-ups accelerate upwards";
}

TEST_F(GameTest, ColourRowWrapsIntoTwelve) {
    // Negative rows wrap as well: -13 must give 11, where the plain % operator gives -1.
    struct Case { int row, want; } cases[] = {{0, 0}, {11, 11}, {12, 0}, {25, 1}, {-1, 11}, {-13, 11}};
    for (auto c : cases) {
        StartRound();
        G.ThrowParticle(0, 0, 0, c.row, 1, 0, 1);
        // Frames run twelve to a row, so the integer division drops the column and leaves the row.
        int frame = (int)G.Particles[0][MyGame::PtFrame];
        EXPECT_EQ(frame / 12, c.want) << c.row;
    }
}

TEST_F(GameTest, FullPoolDropsItemsButKeepsTheScore) {
    StartRound();
    for (int i = 0; i < MyGame::kParticleSlots; i++) G.ThrowParticle(1, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(FreeSlots(G.Particles, MyGame::kParticleSlots), 0);
    G.ThrowParticle(2, 2, 0, 0, 2, 0, 0);
    G.Gimme(45, 5, 5);
    EXPECT_EQ(G.Score, 45);
    // Neither the spark of type 2 nor the pop-up of type 99 may have displaced one of the old
    // items.
    for (int i = 0; i < MyGame::kParticleSlots; i++) EXPECT_EQ(G.Particles[i][MyGame::PtType], 1);
    // The lowest free slot is taken first.
    G.Particles[200][MyGame::PtType] = 0;
    G.Particles[17][MyGame::PtType] = 0;
    G.Gimme(5, 5, 5);
    EXPECT_EQ(G.Particles[17][MyGame::PtType], 99);
    EXPECT_EQ(G.Particles[200][MyGame::PtType], 0);
}

//------------------------------------------------------------------------
// [SECTION] Loader
//------------------------------------------------------------------------
TEST_F(GameTest, LoaderTakes66TicksWithEveryFileMissing) {
    // The home folder is a directory without assets, so the loader finds none of its files.
    std::filesystem::path empty = std::filesystem::path(testing::TempDir()) / "qh_game_no_assets";
    std::filesystem::create_directories(empty);
    snprintf(G.home, sizeof G.home, "%s", empty.c_str());
    G.LoadTo = 1;
    int ticks = 0;
    while (G.LoadTo > 0 && ticks < 1000) {
        ASys.DrawTo = 0;
        G.Loader();
        ticks++;
    }
    ASys.DrawTo = 0;
    // The count is the same as with the real assets, so missing files neither stall nor shorten
    // the loading.
    EXPECT_EQ(ticks, 66);
    EXPECT_EQ(G.LoadTo, 0);
}
