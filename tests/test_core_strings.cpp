// Text and number utilities as tables of cases.
#include <string>

#include "core_fixture.h"

using StringsTest = CoreTest;

// Fields count from 1, and "-=+=-" marks a field that does not exist, which keeps it apart from an
// empty one: field 2 of "a{{b" is "". A text whose only separator is its last character comes back
// whole as field 1.
TEST_F(StringsTest, SplitFields) {
    struct Case { std::string s; char sep; int n; std::string want; } cases[] = {
        {"a{b{c", '{', 1, "a"},      {"a{b{c", '{', 2, "b"},        {"a{b{c", '{', 3, "c"},
        {"a{b{c", '{', 4, "-=+=-"},  {"a{b{c", '{', 0, "-=+=-"},    {"a{", '{', 1, "a{"},
        {"a{", '{', 2, "-=+=-"},     {"a{{b", '{', 2, ""},          {"a{{b", '{', 3, "b"},
        {"", '{', 1, "-=+=-"},       {"abc", '{', 1, "abc"},        {"{x", '{', 1, ""},
        {"{x", '{', 2, "x"},         {"{", '{', 1, "{"},
    };
    for (auto& c : cases) EXPECT_EQ(core->Split(c.s, c.sep, c.n), c.want) << c.s << " #" << c.n;

    // The count is the number of separators plus one. An empty text therefore counts as 1,
    // although Split finds no field 1 in it.
    struct Count { std::string s; int want; } counts[] = {{"", 1}, {"a{b{c", 3}, {"{{", 3}, {"abc", 1}};
    for (auto& c : counts) EXPECT_EQ(core->SplitCount(c.s, '{'), c.want) << c.s;
}

// Each run becomes a count letter and then the character: A to Z stand for 1 to 26, a to z for 27
// to 52. Thus "aaab" gives C (3) a, A (1) b, and 53 x's give z (52) x, A (1) x. A space follows
// the tenth pair when more come, and unpacking has to drop it.
TEST_F(StringsTest, RunPackingRoundTrips) {
    EXPECT_EQ(core->PackRuns("aaab"), "CaAb");
    EXPECT_EQ(core->UnpackRuns("CaAb"), "aaab");
    EXPECT_EQ(core->PackRuns(""), "");
    EXPECT_EQ(core->PackRuns(std::string(27, 'x')), "ax");
    EXPECT_EQ(core->PackRuns(std::string(53, 'x')), "zxAx") << "runs over 52 are split";
    EXPECT_EQ(core->PackRuns("abcdefghijk"), "AaAbAcAdAeAfAgAhAiAj Ak");
    EXPECT_EQ(core->UnpackRuns("Z"), "") << "a count with nothing to repeat";

    // The long text ends in 60 spaces, so spaces as data must not be mistaken for the space
    // between groups of pairs. The last text covers control characters and high bytes.
    const std::string texts[] = {
        "", "a", "aaab", "abcdefghijklmnopqrstuvwxyz", std::string(200, 'Q') + "rr" + std::string(60, ' '),
        "AAAAzzzz  ..--{{}}", std::string("\x01\x02\xff\xff", 4),
    };
    for (auto& t : texts) EXPECT_EQ(core->UnpackRuns(core->PackRuns(t)), t) << t;
}

TEST_F(StringsTest, TrimPadsAndSubstrings) {
    EXPECT_EQ(core->Trim(" \t ab c \r\n"), "ab c");
    EXPECT_EQ(core->Trim("\xff" "x\x80"), "x");
    EXPECT_EQ(core->Trim("   "), "");
    EXPECT_EQ(core->Strip(" a b "), "ab");

    // The name tells which side the text keeps: LeftPad fills after it, RightPad before it. Texts
    // that are too long are cut to match, so "12345" at 3 keeps "123" or "345".
    struct Pad { std::string s; unsigned len; std::string left, right; } pads[] = {
        {"7", 3, "700", "007"}, {"12345", 3, "123", "345"}, {"", 2, "00", "00"}, {"ab", 0, "", ""},
    };
    for (auto& p : pads) {
        EXPECT_EQ(core->LeftPad(p.s, p.len, '0'), p.left) << p.s;
        EXPECT_EQ(core->RightPad(p.s, p.len, '0'), p.right) << p.s;
    }
    EXPECT_EQ(core->LeftPad("x", 5000, '-').size(), 1022u) << "field limited to the 1023-character buffer";

    // The start counts from 0. A length past the end gives what is left, and a start outside the
    // text gives an empty string.
    EXPECT_EQ(core->Mid("abcdef", 2, 3), "cde");
    EXPECT_EQ(core->Mid("abcdef", 4, 10), "ef");
    EXPECT_EQ(core->Mid("abc", 9, 2), "");
    EXPECT_EQ(core->Mid("abc", -1, 2), "");
    EXPECT_EQ(core->Left("abc", 2), "ab");
    EXPECT_EQ(core->Left("abc", 9), "abc");
    EXPECT_EQ(core->Right("abc", 2), "bc");
    EXPECT_EQ(core->Right("abc", 9), "abc");
    EXPECT_EQ(core->Right("abc", -1), "");
    // Only the first '=' splits, so the value may contain more of them.
    EXPECT_EQ(core->iniLeft("key=va=lue"), "key");
    EXPECT_EQ(core->iniRight("key=va=lue"), "va=lue");
    EXPECT_EQ(core->iniLeft("plain"), "-=+=-");
    EXPECT_EQ(core->iniRight("plain"), "-=+=-");
}

// Each letter takes five bits, A = 1 to Z = 26 in either case, with the first at bit 25, so six
// letters fill 30 bits. A std::string argument packs and a long unpacks.
TEST_F(StringsTest, SixDigitLetters) {
    int packed = core->SixDigitString(std::string("HELLO"));
    EXPECT_EQ(core->SixDigitString((long)packed), "HELLO ");
    EXPECT_EQ(core->SixDigitString(std::string("aZ")), (1 << 25) | (26 << 20));
    // The digit packs as 0 but still uses up its place, so B lands at bit 15 and not at bit 20.
    EXPECT_EQ(core->SixDigitString(std::string("A1B")), (1 << 25) | (2 << 15));
    EXPECT_EQ(core->SixDigitString(std::string("ABCDEFGH")), core->SixDigitString(std::string("ABCDEF")));
    EXPECT_EQ(core->SixDigitString((long)(31 << 25)), "      ") << "values outside 1..26 are spaces";
    long a = core->SixDigitString(std::string("PLAYER")), b = core->SixDigitString(std::string("ONE"));
    EXPECT_EQ(core->SixDigitString(a, b), "PLAYERONE   ");
    EXPECT_EQ(core->SixDigitString(a, b, a), "PLAYERONE   PLAYER");
}

TEST_F(StringsTest, NumberTexts) {
    EXPECT_EQ(core->Hex(255), "FF");
    EXPECT_EQ(core->Hex(-1), "FFFFFFFF");
    EXPECT_EQ(core->HexToInt("ff"), 255);
    EXPECT_EQ(core->HexToInt("0x1A zz"), 26);
    EXPECT_EQ(core->HexToInt(core->Hex(-123456)), -123456);
    EXPECT_EQ(core->Bin(-1), "4294967295");
    EXPECT_EQ(core->BinToInt("1011"), 11);
    EXPECT_EQ(core->StrToInt("  42abc"), 42);
    EXPECT_EQ(core->ToInt("x"), 0);
    // Values too large for an int stop at its maximum instead of wrapping.
    EXPECT_EQ(core->StrToInt("99999999999"), 2147483647);

    EXPECT_EQ(core->Char64(0), '_');
    EXPECT_EQ(core->Char64b(0), ' ');
    EXPECT_EQ(core->Char64(63), 'z');
    EXPECT_EQ(core->Char64(-1), 'z');
    EXPECT_EQ(core->Char64(12), 'A');
    EXPECT_EQ(core->Int64('.'), 0);
    EXPECT_EQ(core->Int64('/'), 1);
    for (int v = 0; v < 64; v++) EXPECT_EQ(core->Int64((char)core->Char64(v)), v) << v;
    // Four base-64 digits hold 24 bits, so (1 << 24) - 1 is the largest value that fits. 63, 64
    // and 4095 sit at the digit carries.
    for (long v : {0L, 1L, 63L, 64L, 4095L, 123456L, (1L << 24) - 1})
        EXPECT_EQ(core->Int64x4(core->Char64x4(v).c_str()), v) << v;
    EXPECT_EQ(core->Int64x4("B"), 13) << "a short text stops at its end";
}

TEST_F(StringsTest, OrdinalsAndRing) {
    struct Case { int n; const char* want; } cases[] = {
        {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {13, "13th"},
        {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {111, "111st"}, {0, "0th"}, {-1, "-1th"},
    };
    for (auto c : cases) EXPECT_STREQ(core->nth(c.n), c.want) << c.n;

    const char* first = core->fstr("%s-%d", "x", 5);
    EXPECT_STREQ(first, "x-5");
    // These calls use up every other buffer, so the next one comes round to the buffer that first
    // points to. Callers must copy a text they want to keep longer.
    for (int i = 0; i < ZOLTCore::kFstrCount - 1; i++) core->fstr("%d", i);
    EXPECT_STREQ(first, "x-5") << "a ring buffer survives 29 further uses";
    core->fstr("overwritten");
    EXPECT_STREQ(first, "overwritten");

    std::string big(20000, 'w');
    EXPECT_EQ(core->tstr("%s", big.c_str()), ZOLTCore::kFstrSize - 1) << "cut to the buffer";
    // tstr returns the length; the text itself is read from the ring buffer at fstrAt.
    EXPECT_EQ(core->tstr("%05d", 42), 5);
    EXPECT_STREQ(core->FstrBuf(core->fstrAt), "00042");
}

TEST_F(StringsTest, ChecksumNoticesChanges) {
    const std::string base = "Bob{1200{3{Alice{900{2";
    int sum = core->Checksum(base, 11);
    EXPECT_EQ(sum, core->Checksum(base, 11));
    EXPECT_EQ(core->Checksum(base), sum) << "the one-argument form uses the game number";
    EXPECT_GE(sum, 0);
    EXPECT_LT(sum, 10000);
    // One digit, letter case, a missing last character and two swapped digits. The swap would
    // escape a plain sum of the characters. With only 10000 possible sums, a newly added case
    // could collide by chance.
    const std::string changed[] = {"Bob{1201{3{Alice{900{2", "boB{1200{3{Alice{900{2", "Bob{1200{3{Alice{900{",
                                   "Bob{2100{3{Alice{900{2"};
    for (auto& c : changed) EXPECT_NE(core->Checksum(c, 11), sum) << c;
    EXPECT_NE(core->Checksum(base, 12), sum);
}
