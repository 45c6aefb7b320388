// Launch, loop timing and the end-of-play caption, without a window.
#include <gtest/gtest.h>

#include "MyGame.h"

// The factor is the tick length in ms times 0.06, so 16 ms gives 0.96. Lengths outside 5 to 128 ms
// take the nearer bound: -30 gives 0.3 and 500 gives 7.68.
TEST(FrameFactor, ClampsTickLengthTo5And128Ms) {
    struct Case { float ms, want; } cases[] = {
        {2, 0.3f}, {5, 0.3f}, {16, 0.96f}, {16.666667f, 1.0f}, {128, 7.68f}, {500, 7.68f}, {-30, 0.3f},
    };
    for (auto c : cases) EXPECT_NEAR(MyGame::FrameFactorFor(c.ms), c.want, 1e-4) << c.ms << " ms";
}

TEST(EndCaption, WordsPerKind) {
    // Kinds 0 and 99 have no words of their own and read "Game Over", like kind 1.
    struct Case { int kind; const char* a; const char* b; } cases[] = {
        {-1, "Quit", "Game"}, {1, "Game", "Over"}, {2, "Level", "Complete"}, {3, "Well", "Done"},
        {4, "Time", "Up"}, {5, "World", "Complete"}, {6, "Birdie", "Saved"}, {0, "Game", "Over"}, {99, "Game", "Over"},
    };
    for (auto c : cases) {
        EXPECT_STREQ(MyGame::EndWord(c.kind, 0), c.a) << c.kind;
        EXPECT_STREQ(MyGame::EndWord(c.kind, 1), c.b) << c.kind;
    }
}
