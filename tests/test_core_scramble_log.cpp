// The scrambler and its inverse; the numbered log, dates and the title.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core_fixture.h"

namespace {

// The key is 60 characters long, so a 64-entry table uses it once in full and then takes its first
// four characters again for entries 60 to 63.
const char* const kKey = "Test keyword with Ten words 4 checking the Scrambler works 1";

class ScrambleTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        core->SetKeyword(kKey);
    }
};

// Characters 32 to 123 are the 92 the scrambler works in, with the field separator '{' (123) as
// the highest. Doubling them gives 184 characters, so the 64-entry table wraps twice.
std::string Printable() {
    std::string s;
    for (int c = 32; c <= 123; c++) s += (char)c;
    return s + s;  // longer than the 64-entry table
}

}  // namespace

TEST_F(ScrambleTest, RoundTripsAndStaysPrintable) {
    const std::string texts[] = {"", "a", "Bob{1200{3{", Printable(), std::string(200, ' ')};
    for (auto& t : texts) {
        std::string s = core->ScrambleTxt(t);
        ASSERT_EQ(s.size(), t.size());
        for (char c : s) {
            EXPECT_GE(c, 32);
            EXPECT_LE(c, 123);
        }
        EXPECT_EQ(core->UnscrambleTxt(s), t);
        EXPECT_EQ(core->ScrambleTxt(t), s) << "no randomness";
    }
    // Characters 0 and 64 are equal and meet the same table entry, so they can only differ if
    // something besides the table feeds the result.
    std::string same(65, 'x');
    std::string s = core->ScrambleTxt(same);
    EXPECT_NE(s[64], s[0]) << "the running key moves on after the table wraps";
}

TEST_F(ScrambleTest, KeywordAndGameNumberChangeTheOutput) {
    const std::string record = "Player{1234{2{";
    std::string base = core->ScrambleTxt(record);

    core->SetKeyword("Another keyword entirely");
    EXPECT_NE(core->ScrambleTxt(record), base);
    // Getting the first output back shows that the table depends only on the current keyword and
    // number, not on the ones set before.
    core->SetKeyword(kKey);
    EXPECT_EQ(core->ScrambleTxt(record), base);

    core->SetNum(12);
    EXPECT_EQ(core->GetNum(), 12);
    EXPECT_NE(core->ScrambleTxt(record), base);
    core->SetNum(11);
    EXPECT_EQ(core->ScrambleTxt(record), base);
}

TEST_F(ScrambleTest, OutOfRangeCharactersCountAsSpaces) {
    // Tab lies below 32, while 0x7f and 0xE9 lie above 123. The closing '{' is exactly 123 and
    // must survive as itself.
    std::string odd = std::string("a") + '\t' + "b" + '\x7f' + (char)0xE9 + "{";
    std::string spaced = "a b  {";
    EXPECT_EQ(core->ScrambleTxt(odd), core->ScrambleTxt(spaced));
}

TEST_F(ScrambleTest, TableNeedsKeywordAndGameNumber) {
    for (int i = 0; i < 64; i++) {
        // 11 is the game number. Entry 0 is 'T' (84) + 0 + 11 = 95, and 95 % 92 = 3; entry 60 is
        // 'T' again, 84 + 60 + 11 = 155, giving 63.
        int want = ((unsigned char)kKey[i % 60] + i + 11) % 92;
        ASSERT_EQ(core->GameScramble[i], want) << i;
    }
    char before[64];
    std::copy(core->GameScramble, core->GameScramble + 64, before);
    core->SetKeyword("");
    EXPECT_TRUE(std::equal(before, before + 64, core->GameScramble)) << "an empty keyword leaves the table";
    core->SetKeyword(kKey);
    core->GameNum = 0;
    core->SetKeyword("zzz");
    EXPECT_TRUE(std::equal(before, before + 64, core->GameScramble)) << "game number 0 leaves the table";

    core->GameNum = 11;
    core->SetKeyword(std::string(3000, 'k'));
    EXPECT_EQ(strnlen(core->GameKey, sizeof core->GameKey), sizeof core->GameKey - 1) << "long keywords are cut";
}

TEST_F(ScrambleTest, TitleIsKeptAndLeavesTheTable) {
    char before[64];
    std::copy(core->GameScramble, core->GameScramble + 64, before);
    core->SetTitle("New Title");
    EXPECT_EQ(core->GetTitle(), "New Title");
    EXPECT_TRUE(std::equal(before, before + 64, core->GameScramble));
    core->SetTitle(std::string(2000, 't'));
    EXPECT_EQ(core->GetTitle().size(), 1023u);
}

using LogTest = CoreTest;

TEST_F(LogTest, LinesAreNumbered) {
    testing::internal::CaptureStdout();
    // The counter runs on across tests, so the expected numbers start from its value just before
    // the first print. All four calls share it.
    int first = DebugMessages + 1;
    EXPECT_EQ(core->Print("one"), 1);
    EXPECT_EQ(core->Debuglog("two"), 1);
    EXPECT_EQ(core->DebugLog("three"), 1);
    EXPECT_EQ(core->Debug("four"), 1);
    std::string out = testing::internal::GetCapturedStdout();
    char want[256];
    snprintf(want, sizeof want, "% 8i> one\n% 8i> two\n% 8i> three\n% 8i> four\n", first, first + 1, first + 2,
             first + 3);
    EXPECT_EQ(out, want);
}

TEST_F(LogTest, DatesAndTimesFromAPinnedClock) {
    const char* oldTz = getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards oldTz only
    // tells whether TZ was set at all.
    std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // Day, month, hour, minute and second are all single digits, so the texts below also check
    // zero padding.
    core->DateSource = [] { return 1804233843LL; };  // 5 March 2027 08:04:03 UTC
    EXPECT_EQ(core->Date_Day(), 5);
    EXPECT_EQ(core->Date_Month(), 3);
    EXPECT_EQ(core->Date_Year(), 2027);
    EXPECT_EQ(core->Time_Hour(), 8);
    EXPECT_EQ(core->Time_Minute(), 4);
    EXPECT_EQ(core->Time_Second(), 3);
    EXPECT_EQ(core->Date_str(), "05/03/2027");
    EXPECT_EQ(core->Time_str(), "08:04:03");
    EXPECT_EQ(core->DateTime_str(), "05/03/2027 08:04:03");
    EXPECT_EQ(core->DateTime_file(), "05-03-2027_08-04-03");
    EXPECT_EQ(core->DateTime_fileb(), "2027-03-05_08-04-03");
    core->DateSource = nullptr;
    EXPECT_GE(core->Date_Year(), 2024) << "the wall clock";
    // The zone belongs to the whole process, so it is put back for later tests.
    if (oldTz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
