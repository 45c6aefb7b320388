// Bitmap text: advances by the width table, alignment, rotation, numbers
// and characters outside the table.
#include <string>
#include <vector>

#include "core_fixture.h"

namespace {

// Gives one font slot 96 frames, enough for characters 32 to 127, and reads the drawn text back
// from the draw list.
class TextTest : public CoreTest {
protected:
    const int font = 3;
    void SetUp() override {
        CoreTest::SetUp();
        iFrames[font] = 96;
        core->SetFont(font);
    }
    // The frame table is global, so the slot is emptied again for the tests that follow.
    void TearDown() override { iFrames[font] = -1; }

    // Glyph centres (screen units) and frames of the records drawn.
    struct Glyph { double x, y; int frame; };
    static std::vector<Glyph> Glyphs() {
        std::vector<Glyph> out;
        for (int i = 0; i < ASys.DrawTo; i++) {
            // EXPECT is used because ASSERT cannot return from a function that yields a value.
            EXPECT_EQ(Slot(i, 0), 11);
            out.push_back({Slot(i, 1) + rw2, Slot(i, 2) + rh2, (int)Slot(i, 29)});
        }
        return out;
    }
};

}  // namespace

TEST_F(TextTest, WidthsFollowTheTable) {
    // H is 14 wide and i is 4, which gives 18, and size scales the sum. Characters outside the
    // table, such as the tab and both bytes of the accented letter, add nothing.
    struct Case { std::string s; float size; float want; } cases[] = {
        {"Hi", 1, 18},       {"Hi", 2, 36},         {"", 1, 0},   {"a\tb", 1, 28},
        {"Mm", 1, 21 + 24},  {"0123456789", 1, 150}, {"@", 1, 24}, {"\xC3\xA9", 1, 0},
    };
    for (auto& c : cases) {
        core->SetSize(c.size);
        EXPECT_NEAR(core->StringWidth(c.s), c.want, 1e-3) << c.s;
    }
    core->SetSize(1);
    EXPECT_NEAR(core->CharWidth('W'), 21, 1e-4);
    EXPECT_NEAR(core->StringWidth('i'), 4, 1e-4);
    EXPECT_EQ(core->StringWidth('\n'), 0);
}

TEST_F(TextTest, CentredStringAdvancesByTheTable) {
    core->Text(100, 50, "Hi", 1);
    auto g = Glyphs();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_NEAR(g[0].x, 105, 1e-3);
    EXPECT_NEAR(g[0].y, 50, 1e-3);
    EXPECT_EQ(g[0].frame, 'H' - 32);
    EXPECT_NEAR(g[1].x, 119, 1e-3);
    EXPECT_EQ(g[1].frame, 'i' - 32);
}

TEST_F(TextTest, AlignmentAndSizeShiftTheStart) {
    // The first centre is 100 - align * width / 2 + 14 * size. For align 1 at size 2 that is 100 -
    // 18 + 28 = 110.
    struct Case { float align, size, first; } cases[] = {
        {0, 1, 114}, {2, 1, 96}, {0, 2, 128}, {1, 2, 110},
    };
    for (auto c : cases) {
        // Each case needs an empty draw list and default text settings, or glyphs of the case
        // before would be counted too.
        SetUp();
        core->SetSize(c.size);
        core->Text(100, 50, "Hi", c.align);
        auto g = Glyphs();
        ASSERT_EQ(g.size(), 2u);
        EXPECT_NEAR(g[0].x, c.first, 1e-3) << c.align << " " << c.size;
        EXPECT_NEAR(g[1].x - g[0].x, 14 * c.size, 1e-3) << c.align << " " << c.size;
    }
}

TEST_F(TextTest, RotatedTextRunsDownTheScreen) {
    core->SetRot(90);
    core->Text(0, 0, "ab");
    auto g = Glyphs();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_NEAR(g[1].y - g[0].y, 14, 1e-3);
    EXPECT_NEAR(g[1].x, g[0].x, 1e-3);
}

TEST_F(TextTest, NumbersAndUntabledCharacters) {
    core->Text(0, 0, 42);
    // Both numbers stay in one draw list, so the texts join up; the float prints with six
    // decimals.
    core->Text(0, 0, 1.5f);
    auto g = Glyphs();
    std::string drawn;
    for (auto& x : g) drawn += (char)(x.frame + 32);
    EXPECT_EQ(drawn, "421.500000");

    SetUp();
    core->Text(0, 0, "a\tb");
    g = Glyphs();
    ASSERT_EQ(g.size(), 3u);
    // The tab still gets a record, with the negative frame 9 - 32 = -23.
    EXPECT_EQ(g[1].frame, '\t' - 32);
    EXPECT_NEAR(g[1].x, g[0].x + 14, 1e-3);
    EXPECT_NEAR(g[2].x, g[1].x, 1e-3) << "the tab does not advance";
}

TEST_F(TextTest, SingleCharacterIsCentredOnItsPixelWidth) {
    core->Text(10, 10, 'A');
    core->Text(10, 10, 'A', 0);
    auto g = Glyphs();
    ASSERT_EQ(g.size(), 2u);
    // Without an alignment a single character is centred, 14.5 to the left of where align 0 puts
    // it.
    EXPECT_NEAR(g[0].x, 10 - 14.5 + 7, 1e-3);
    EXPECT_NEAR(g[1].x, 17, 1e-3);
    EXPECT_EQ(g[0].frame, 'A' - 32);
}

TEST_F(TextTest, FontSlotWithoutImageDrawsNothing) {
    // The slot is emptied after SetFont chose it, so the check has to happen when the text is
    // drawn.
    iFrames[font] = -1;
    core->Text(0, 0, "abc");
    EXPECT_EQ(ASys.DrawTo, 0);
}
