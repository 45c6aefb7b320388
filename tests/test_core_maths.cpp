// Random generators, degree maths, turning, spirals and collision tests.
#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "core_fixture.h"

using MathsTest = CoreTest;

namespace {

// The spiral walk step by step, as the game's grids were first numbered:
// up from the centre, then clockwise ring by ring, stopping at the first
// step outside the grid.
long long WalkedSpiral(int x, int y, int w, int h) {
    enum { Up, Right, Down, Left };
    // Cells count from 1, and on an even side the centre is the lower of the two middle cells: 3
    // and 4 both give 2. The sums use long long because w + 1 would overflow an int at INT_MAX.
    long long cx = ((long long)w + 1) / 2, cy = ((long long)h + 1) / 2;
    long long col = cx, row = cy, ring = 0, index = 1;
    int dir = Up;
    for (;;) {
        // Compared before any bounds check, so the start cell gets 1 even on a 0 x 0 grid, where
        // it is (0, 0).
        if (col == x && row == y) return index;
        if (dir == Up) {
            // Stepping above the current ring's top row opens the next ring. On a 3 x 3 grid the
            // first step goes from (2, 2) to (2, 1), which becomes index 2, and the walk then
            // turns right.
            if (--row < cy - ring) ring++, dir = Right;
        } else if (dir == Right) {
            // Looks one step ahead, so the turn is made on the step that reaches the corner and
            // not on the one after it.
            if (cx + ring < col + 2) col = cx + ring, dir = Down;
            else col++;
        } else if (dir == Down) {
            if (cy + ring < row + 2) row = cy + ring, dir = Left;
            else row++;
        } else {
            if (col - 2 < cx - ring) col = cx - ring, dir = Up;
            else col--;
        }
        // Ends the walk for good, so cells inside the grid that would come later get 0. On a 2 x 1
        // grid the first step up already leaves it, and (2, 1) has no number.
        if (col < 1 || col > w || row < 1 || row > h) return 0;
        index++;
    }
}

std::vector<float> Draws(ZOLTCore& c, int seed, int n) {
    // Seeding here makes the result depend on the seed and the core's game number, not on earlier
    // draws.
    c.SeedRnd(seed);
    std::vector<float> out;
    for (int i = 0; i < n; i++) out.push_back(c.Rnd(0, 1));
    return out;
}

}  // namespace

TEST_F(MathsTest, SeedsRepeatAndDiffer) {
    core->SeedRnd(12345);
    // 12345 is 48 * 256 + 57: the low byte goes to zRand_Bit, and the rest plus the game number,
    // 11 here, goes to zRand_Plus.
    EXPECT_EQ(core->zRand_Bit, 57);
    EXPECT_EQ(core->zRand_Plus, 48 + 11);

    auto a = Draws(*core, 12345, 200);
    EXPECT_EQ(a, Draws(*core, 12345, 200));
    EXPECT_NE(a, Draws(*core, 12346, 200));
    core->GameNum = 12;
    EXPECT_NE(a, Draws(*core, 12345, 200)) << "the game number is part of the seed";
    // Put back before seeding again, since the final comparison with a needs the same game number.
    core->GameNum = 11;

    // The clock-mixed generator leaves the seeded sequence alone and
    // changes from call to call even within one millisecond.
    core->SeedRnd(12345);
    float t1 = core->tRnd(0, 1), t2 = core->tRnd(0, 1);
    EXPECT_NE(t1, t2);
    std::vector<float> b;
    // A tRnd call between the seeded draws must not shift them, so b has to equal a, which was
    // drawn without such calls.
    for (int i = 0; i < 200; i++) {
        b.push_back(core->Rnd(0, 1));
        core->tRnd(5);
    }
    EXPECT_EQ(a, b);
}

TEST_F(MathsTest, DrawsStayInRangeForAnySeed) {
    // The negative seeds include both sides of a byte boundary and INT_MIN, where taking a plain
    // remainder would give a negative low byte.
    for (int seed : {0, 1, 12345, -1, -255, -256, -12345, INT_MIN, INT_MAX}) {
        core->SeedRnd(seed);
        std::set<int> dice;
        for (int i = 0; i < 3000; i++) {
            // Rnd and tRnd can return the lower bound but not the upper one, while Rand includes
            // both ends; with one argument Rand starts at 0.
            float r = core->Rnd(0, 1);
            ASSERT_GE(r, 0) << seed;
            ASSERT_LT(r, 1) << seed;
            ASSERT_GE(core->zRand_Bit, 0) << seed;
            ASSERT_LE(core->zRand_Bit, 255) << seed;
            ASSERT_LE(core->zRand_Out, 1310724) << seed;
            int d = core->Rand(1, 6);
            ASSERT_GE(d, 1) << seed;
            ASSERT_LE(d, 6) << seed;
            dice.insert(d);
            int z = core->Rand(5);
            ASSERT_GE(z, 0);
            ASSERT_LE(z, 5);
            float t = core->tRnd(2, 3);
            ASSERT_GE(t, 2);
            ASSERT_LT(t, 3);
        }
        EXPECT_EQ(dice.size(), 6u) << "every face shows up, seed " << seed;
    }
    // One draw from just below INT_MAX must set the counter to 0, because overflowing a signed
    // integer is undefined.
    core->zRand_Count = INT_MAX - 3;
    core->Rnd(1);
    EXPECT_EQ(core->zRand_Count, 0) << "the step counter restarts instead of overflowing";
}

TEST_F(MathsTest, DegreeMaths) {
    // Angles start at 0 for straight up and grow clockwise with y pointing down; left is -90, not
    // 270. The conversion factor is slightly above 180 / pi, hence 90.0015, and the tolerance is
    // tight enough to reject an exact 90.
    struct Case { float x1, y1, x2, y2, want; } dirs[] = {
        {0, 0, 0, -10, 0}, {0, 0, 10, 0, 90.0015f}, {0, 0, 0, 10, 180.003f}, {0, 0, -10, 0, -90.0015f},
    };
    for (auto d : dirs) EXPECT_NEAR(core->Atan2(d.x1, d.y1, d.x2, d.y2), d.want, 1e-3) << d.x2 << "," << d.y2;
    EXPECT_NEAR(core->Sin(90), 1, 1e-6);
    EXPECT_NEAR(core->Cos(180), -1, 1e-6);
    EXPECT_NEAR(core->Sin(30), 0.5, 1e-6);
    // The result keeps the sign of the first argument, so a negative angle stays negative.
    EXPECT_FLOAT_EQ(core->Mod(-370, 360), -10);
    EXPECT_EQ(core->Abs(-3), 3);
    // The positive counterpart of INT_MIN does not fit in an int, so the result stops at INT_MAX.
    EXPECT_EQ(core->Abs(INT_MIN), INT_MAX);
    EXPECT_FLOAT_EQ(core->Abs(-2.5f), 2.5f);
    EXPECT_FLOAT_EQ(core->Dist(1, 1, 4, 5), 5);
    EXPECT_FLOAT_EQ(core->Pyth(6, 8), 10);
}

TEST_F(MathsTest, TurnDirection) {
    // A positive result means turning upwards through the range and a negative one downwards.
    // Going from 350 to 10 passes the top, 360 - 340 = 20. A start outside the range is accepted:
    // 720 to 45 gives 45.
    struct Case { float a, b, lo, hi, want; } cases[] = {
        {350, 10, 0, 359, 20}, {10, 350, 0, 359, -19}, {0, 270, 0, 359, -89}, {0, 90, 0, 359, 90},
        {0, 0, 0, 359, 0},     {-10, 10, 0, 359, 20},  {720, 45, 0, 359, 45}, {1, 7, 0, 7, -1},
    };
    for (auto c : cases) EXPECT_FLOAT_EQ(core->WhichWayDoIGo(c.a, c.b, c.lo, c.hi), c.want) << c.a << "->" << c.b;
    EXPECT_FLOAT_EQ(core->WhichWayDoIGo(350, 10), 20);
}

TEST_F(MathsTest, SpiralIndex) {
    // The 3 x 3 rows follow the whole walk from the centre to the top-left corner. In the 4 x 4
    // grid the centre is (2, 2) and the walk ends at (1, 1) with 9, before the last row and
    // column, so (4, 4) gets 0.
    struct Case { int x, y, w, h, want; } cases[] = {
        {2, 2, 3, 3, 1}, {2, 1, 3, 3, 2}, {3, 1, 3, 3, 3}, {3, 2, 3, 3, 4}, {3, 3, 3, 3, 5},
        {2, 3, 3, 3, 6}, {1, 3, 3, 3, 7}, {1, 2, 3, 3, 8}, {1, 1, 3, 3, 9}, {4, 1, 3, 3, 0},
        {4, 4, 4, 4, 0}, {1, 1, 4, 4, 9}, {5, 1, 5, 5, 13}, {3, 3, 5, 5, 1}, {1, 1, 5, 5, 25},
        {1, 1, 1, 1, 1}, {2, 1, 2, 1, 0},
    };
    for (auto c : cases) EXPECT_EQ(core->SpiralAt(c.x, c.y, c.w, c.h), c.want) << c.x << "," << c.y << " in " << c.w << "x" << c.h;

    // Twenty-five cells giving twenty-five different results means that no two of them share a
    // number.
    std::set<int> seen;
    for (int y = 1; y <= 5; y++)
        for (int x = 1; x <= 5; x++) seen.insert(core->SpiralAt(x, y, 5, 5));
    EXPECT_EQ(seen.size(), 25u) << "an odd square grid is numbered completely";

    // Every cell in and around small grids of every shape, against the walk.
    for (int h = -1; h <= 9; h++)
        for (int w = -1; w <= 9; w++)
            for (int y = -1; y <= h + 2; y++)
                for (int x = -1; x <= w + 2; x++)
                    ASSERT_EQ(core->SpiralAt(x, y, w, h), WalkedSpiral(x, y, w, h)) << x << "," << y << " in " << w << "x" << h;
}

// Positions stop at INT_MAX: on a 46341 x 46341 grid the last 4,634 cells of
// the outer ring (up its left column) yield 0 instead of a wrapped number.
TEST_F(MathsTest, SpiralIsBoundedOnHugeGrids) {
    // The expected values are fixed because walking there would take about two billion steps. The
    // side 46341 squared is 2147488281, which is 4634 above INT_MAX. The numbers rise by one per
    // row up the left column to row 1, so row 4635 gets exactly INT_MAX.
    struct Case { int x, y, w, h, want; } cases[] = {
        {1, 4635, 46341, 46341, INT_MAX},         // the last position that fits
        {1, 4634, 46341, 46341, 0},
        {1, 1, 46341, 46341, 0},                  // would be 46341 squared
        {46341, 1, 46341, 46341, 2147349261},     // the ring's top-right corner
        {1, 1, 46340, 46340, 2147302921},         // even: 46339 squared, all fits
        {46340, 1, 46340, 46340, 0},              // the last column is never reached
        {23171, 23171, 46341, 46341, 1},
        {1, 1, INT_MAX, INT_MAX, 0},
        {INT_MAX / 2 + 1, INT_MAX / 2 + 1, INT_MAX, INT_MAX, 1},
        {INT_MAX / 2 + 1, INT_MAX / 2, INT_MAX, INT_MAX, 2},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, 0},
    };
    for (auto c : cases) EXPECT_EQ(core->SpiralAt(c.x, c.y, c.w, c.h), c.want) << c.x << "," << c.y << " in " << c.w << "x" << c.h;
}

TEST_F(MathsTest, CirclesAndPoints) {
    // Touching counts as a hit: centres 10 apart with radii 5 and 5 collide, and 10.01 apart they
    // do not. The point (3, 4) is 5 from the origin, so radii 1 and 4 just reach and 0.99 and 4 do
    // not.
    struct Case { float x1, y1, r1, x2, y2, r2; int want; } circles[] = {
        {0, 0, 5, 10, 0, 5, 1}, {0, 0, 5, 10.01f, 0, 5, 0}, {0, 0, 0, 0, 0, 0, 1}, {3, 4, 1, 0, 0, 4, 1},
        {3, 4, 0.99f, 0, 0, 4, 0},
    };
    for (auto c : circles) {
        // Set to another value first, to show that the circle test overwrites the contact point on
        // hits as well as on misses.
        core->LastColPointX = core->LastColPointY = 1;
        EXPECT_EQ(core->Collide_Circle_Circle(c.x1, c.y1, c.r1, c.x2, c.y2, c.r2), c.want) << c.x2;
        EXPECT_EQ(core->LastColPointX, -3717);
        EXPECT_EQ(core->LastColPointY, -3717);
    }
    // The edge belongs to the circle here too, and a circle of radius 0 is hit by its own centre.
    struct Pt { float px, py, cx, cy, r; int want; } points[] = {
        {3, 4, 0, 0, 5, 1}, {3, 4.01f, 0, 0, 5, 0}, {0, 0, 0, 0, 0, 1}, {0.01f, 0, 0, 0, 0, 0},
    };
    for (auto p : points) EXPECT_EQ(core->Collide_Point_Circle(p.px, p.py, p.cx, p.cy, p.r), p.want) << p.px << "," << p.py;
}

TEST_F(MathsTest, SegmentsReportTheCrossing) {
    // The eight numbers are two segments, each given as x1, y1, x2, y2. In the last row the
    // difference between the ends is 6e38, more than a float can hold, so the crossing has to be
    // worked out in a wider type.
    struct Case { float s[8]; int want; float cx, cy; } cases[] = {
        {{0, 0, 10, 10, 0, 10, 10, 0}, 1, 5, 5},
        {{0, 0, 10, 0, 10, -5, 10, 5}, 1, 10, 0},   // touching at an end
        {{0, 0, 10, 0, 10.1f, -5, 10.1f, 5}, 0, 0, 0},
        {{0, 0, 10, 0, 0, 1, 10, 1}, 0, 0, 0},      // parallel
        {{0, 0, 10, 0, 5, 0, 15, 0}, 0, 0, 0},      // collinear
        {{0, 0, 4, 4, 5, 0, 9, -4}, 0, 0, 0},
        // a non-finite end anywhere is no hit, not a hit at (nan, nan)
        {{NAN, 0, 10, 10, 0, 10, 10, 0}, 0, 0, 0},
        {{0, 0, 10, 10, 0, 10, 10, NAN}, 0, 0, 0},
        {{0, 0, INFINITY, 10, 0, 10, 10, 0}, 0, 0, 0},
        {{0, 0, 10, 10, -INFINITY, 10, 10, 0}, 0, 0, 0},
        {{0, -INFINITY, 0, INFINITY, -INFINITY, 0, INFINITY, 0}, 0, 0, 0},
        {{-3e38f, -3e38f, 3e38f, 3e38f, -3e38f, 3e38f, 3e38f, -3e38f}, 1, 0, 0},   // huge but finite still hits
    };
    for (auto& c : cases) {
        const float* s = c.s;
        EXPECT_EQ(core->Collide_Line_Line(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]), c.want) << s[4];
        // The crossing point is meaningful only after a hit; a miss replaces the x value with
        // -3717, so no earlier crossing is left behind.
        if (c.want) {
            EXPECT_NEAR(core->LastColPointX, c.cx, 1e-4);
            EXPECT_NEAR(core->LastColPointY, c.cy, 1e-4);
        } else {
            EXPECT_EQ(core->LastColPointX, -3717);
        }
    }
}

TEST_F(MathsTest, Rectangles) {
    // Centre and size of two rectangles; the simple test and the edge
    // containment test.
    struct Case { float a[4], b[4]; int simple, complex; const char* what; } cases[] = {
        {{0, 0, 10, 10}, {10, 0, 10, 10}, 1, 1, "edges touch"},
        {{0, 0, 10, 10}, {10.01f, 0, 10, 10}, 0, 0, "a hair apart"},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, 1, "corner overlap"},
        {{0, 0, 10, 10}, {0, 0, 4, 4}, 1, 1, "one inside the other"},
        {{0, 0, 20, 4}, {0, 0, 4, 20}, 1, 0, "a cross"},
        {{0, 0, 10, 10}, {0, 10, 10, 10}, 1, 1, "touching below"},
        {{0, 0, 10, 10}, {0, 30, 10, 10}, 0, 0, "apart vertically"},
    };
    // As sizes are full widths around the centre, a 10 wide box at 0 ends at 5, where one at 10
    // begins. In the cross the boxes overlap but neither contains a corner of the other, so the
    // two tests disagree there.
    for (auto& c : cases) {
        core->LastColPointX = 7;
        EXPECT_EQ(core->Collide_Rect_Rect(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.simple) << c.what;
        EXPECT_EQ(core->Collide_Rect_Rect_Complex(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.complex)
            << c.what;
        // Swapping the rectangles must not change the answer; the row with one box inside the
        // other would expose a test that looks from one side only.
        EXPECT_EQ(core->Collide_Rect_Rect_Complex(c.b[0], c.b[1], c.b[2], c.b[3], c.a[0], c.a[1], c.a[2], c.a[3]), c.complex)
            << c.what << " swapped";
        EXPECT_EQ(core->LastColPointX, 7) << "rectangle tests leave the contact point";
    }
}
