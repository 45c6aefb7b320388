// The replay file alone: what the writer puts in, the reader gives back;
// damaged, foreign and out-of-range files are refused; the tick-length
// rules accept what displays give and refuse slow and fast motion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Replay.h"

using namespace replay;

namespace {

// Builds replay files in memory with Writer, then reads them back with Reader, either intact or
// after deliberate damage. Write runs Begin, one Add per tick and Finish, which returns the bytes.
// ReadAll runs Open, then Next up to the header's tick count, then End, and reduces the outcome to
// a reason string that is empty on success. The damage cases edit a copy of one good file and
// mostly call Reseal, so the check under test is reached instead of the checksum. The last test
// needs no file and feeds bare lengths to TickLengthCheck.
Header SomeHeader() {
    Header h;
    h.GameVersion = 1;
    h.GameNum = 11;
    h.Speed = 2;
    h.Seed = 123456;
    h.Count = 70;
    h.Bit = 57;
    h.Plus = 4242;
    h.W = 800;
    h.H = 600;
    return h;
}

// Ticks that use every part of the stream: each kind, lengths up and down
// by small and large steps and at both bounds, a resize, analog values.
std::vector<Tick> VariedTicks() {
    std::vector<Tick> ticks;
    const int ms[] = {16, 17, 17, 16, 5, 128, 16, 33, 34, 16, 90, 16};
    for (int i = 0; i < 400; i++) {
        Tick t;
        t.Ms = ms[i % 12];
        // Ticks 100 to 139 are frozen and 140 is the quit; play resumes at 141, so the stream
        // changes kind both ways.
        t.Kind = i >= 100 && i < 140 ? kFrozen : i == 140 ? kQuit : kPlay;
        t.In.Right = (i / 7) % 2 ? 64 : 0;
        t.In.Left = i % 50 == 3 ? 17 : 0;
        // A partial hop appears only where the 13-tick block gives none: at i = 31, 31 / 13 is 2,
        // so the second test applies and yields 40.
        t.In.Hop = (i / 13) % 3 == 0 ? 64 : (i % 31 == 0 ? 40 : 0);
        t.W = i < 200 ? 800 : 512;
        t.H = i < 200 ? 600 : 910.5f;
        ticks.push_back(t);
    }
    return ticks;
}

std::vector<uint8_t> Write(const Header& h, const std::vector<Tick>& ticks, uint32_t score) {
    Writer w;
    w.Begin(h);
    for (const Tick& t : ticks) w.Add(t);
    return w.Finish(score);
}

// Rewrites the checksum after a header field was changed on purpose.
void Reseal(std::vector<uint8_t>& f) {
    // The last four bytes hold the checksum of everything before them, low byte first, so f must
    // be at least four bytes long.
    uint32_t c = Crc32(f.data(), f.size() - 4);
    for (int i = 0; i < 4; i++) f[f.size() - 4 + i] = (uint8_t)(c >> (8 * i));
}

std::string ReadAll(const std::vector<uint8_t>& f) {
    Reader r;
    if (!r.Open(f.data(), f.size())) return r.Why;
    Tick t;
    while (r.Done() < r.Head().Ticks)
        if (!r.Next(t)) return r.Why;
    return r.End() ? "" : r.Why;
}

}  // namespace

TEST(ReplayFile, ReaderGivesBackEveryTickAndTheHeader) {
    std::vector<Tick> ticks = VariedTicks();
    std::vector<uint8_t> f = Write(SomeHeader(), ticks, 1234);
    Reader r;
    ASSERT_TRUE(r.Open(f.data(), f.size())) << r.Why;
    EXPECT_EQ(r.Head().Score, 1234u);
    EXPECT_EQ(r.Head().Ticks, ticks.size());
    EXPECT_EQ(r.Head().SeedToken(), "123456:70:57:4242");
    Controls held;
    for (size_t i = 0; i < ticks.size(); i++) {
        // A fresh Tick each pass means held controls and an unchanged view must come from the
        // reader, not from leftovers of the previous tick.
        Tick t;
        ASSERT_TRUE(r.Next(t)) << i << ": " << r.Why;
        EXPECT_EQ(t.Ms, ticks[i].Ms) << i;
        EXPECT_EQ(t.Kind, ticks[i].Kind) << i;
        EXPECT_EQ(t.W, ticks[i].W) << i;
        EXPECT_EQ(t.H, ticks[i].H) << i;
        // Frozen ticks read no controls: the last played ones stay.
        if (ticks[i].Kind == kPlay) held = ticks[i].In;
        // At i = 103 the writer was handed Left = 17 on a frozen tick, yet the reader must return
        // the zero of tick 99.
        EXPECT_TRUE(t.In == held) << i;
    }
    EXPECT_TRUE(r.End()) << r.Why;
}

TEST(ReplayFile, ControlsAreReadInSixtyFourthsAndLengthsClamped) {
    // Values are limited to 0..1, scaled by 64 and rounded to nearest: 0.4 gives 25.6, hence 26,
    // and 0.249 gives 15.936, hence 16.
    struct Case { float v; int q; } cases[] = {{0, 0}, {-1, 0}, {1, 64}, {2, 64}, {0.5f, 32}, {0.249f, 16}, {0.4f, 26}};
    for (auto c : cases) EXPECT_EQ(QuantizeControl(c.v), c.q) << c.v;
    Tick t;
    t.W = 800;
    t.H = 600;
    t.Ms = 2;
    Tick u = t;
    u.Ms = 500;
    std::vector<uint8_t> f = Write(SomeHeader(), {t, u}, 0);
    Reader r;
    ASSERT_TRUE(r.Open(f.data(), f.size()));
    Tick a, b;
    ASSERT_TRUE(r.Next(a) && r.Next(b));
    EXPECT_EQ(a.Ms, kMinMs);
    EXPECT_EQ(b.Ms, kMaxMs);
}

TEST(ReplayFile, DamagedForeignAndOutOfRangeFilesAreRefused) {
    const std::vector<uint8_t> good = Write(SomeHeader(), VariedTicks(), 99);
    // The undamaged file has to pass first, or the refusals below would prove nothing about the
    // damage.
    ASSERT_EQ(ReadAll(good), "");
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* why;  // a word the reason must hold
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a replay"});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 30), "truncated"});
    for (size_t cut : {good.size() - 1, good.size() - 5, (size_t)kHeaderBytes + 6})
        cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + cut), "truncated"});
    // Works on a copy, so every case starts from the same good bytes.
    auto with = [&](size_t at, uint8_t v, bool reseal) {
        std::vector<uint8_t> f = good;
        f[at] = v;
        if (reseal) Reseal(f);
        return f;
    };
    cases.push_back({"magic", with(0, 'X', true), "not a replay"});
    cases.push_back({"format", with(4, 9, true), "format"});
    // The XOR guarantees a changed byte, and without a reseal the checksum has to catch it.
    cases.push_back({"flipped stream byte", with(kHeaderBytes + 20, good[kHeaderBytes + 20] ^ 0x10, false), "checksum"});
    cases.push_back({"speed 0", with(10, 0, true), "speed"});
    cases.push_back({"speed 4", with(10, 4, true), "speed"});
    // Byte 15 is the top byte of the seed, stored low byte first, so 0x80 sets its sign bit.
    cases.push_back({"negative seed", with(15, 0x80, true), "random"});
    cases.push_back({"count not a multiple of 7", with(16, 71, true), "random"});
    cases.push_back({"view NaN", with(27, 0x7F, true), "view"});  // W = NaN-ish bits
    cases.push_back({"view huge", with(31, 0x7F, true), "view"});
    // The claimed score becomes 0x7F000063, over two billion, while 400 ticks at 450 allow 180000.
    cases.push_back({"score beyond 450 a tick", with(35, 0x7F, true), "score"});
    {
        std::vector<uint8_t> f = good;
        // 400 ticks is 0x0190, so both low bytes must be cleared to reach zero.
        f[36] = f[37] = 0;
        Reseal(f);
        cases.push_back({"no ticks", f, "tick"});
    }
    cases.push_back({"millions of ticks", with(38, 0x7F, true), "tick"});
    {
        std::vector<uint8_t> f = good;
        // Inserted ahead of the checksum, so the last four bytes stay the checksum and Reseal
        // covers the extra byte.
        f.insert(f.end() - 4, 0);
        Reseal(f);
        cases.push_back({"trailing byte", f, "trailing"});
    }
    // These zeros lack the magic too, so expecting "too large" pins the size check ahead of the
    // content checks.
    cases.push_back({"oversized", std::vector<uint8_t>(kMaxFileBytes + 1, 0), "too large"});
    for (const Case& c : cases) {
        std::string why = ReadAll(c.file);
        EXPECT_NE(why, "") << c.what;
        // Matching the reason catches a file that was refused, but by a different check than the
        // one intended.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
}

TEST(ReplayFile, OverlongRoundIsNotKept) {
    Writer w;
    w.Begin(SomeHeader());
    Tick t;
    t.W = 800;
    t.H = 600;
    // The inclusive bound adds kMaxTicks + 1 ticks, one more than a round may hold.
    for (uint32_t i = 0; i <= kMaxTicks; i++) w.Add(t);
    EXPECT_TRUE(w.Overflowed());
    EXPECT_TRUE(w.Finish(0).empty());
}

TEST(ReplayFile, TickLengthsOfRealDisplaysPassAndSlowOrFastMotionIsRefused) {
    struct Case {
        const char* what;
        std::vector<int> pattern;  // repeated
        int ticks;
        std::vector<std::pair<int, int>> spikes;  // (tick, ms) put in
        bool ok;
    } cases[] = {
        {"60 Hz", {17, 17, 16}, 20000, {}, true},
        {"steady 16 ms timer", {16}, 20000, {}, true},
        {"30 Hz", {33, 34, 33}, 20000, {}, true},
        {"stalls now and then", {16}, 20000, {{500, 128}, {9000, 128}, {9001, 90}}, true},
        {"a few short ticks", {16}, 20000, {{100, 5}, {101, 5}, {4000, 8}}, true},
        {"short round", {17}, 40, {{0, 128}}, true},
        {"all at the 5 ms floor", {5}, 20000, {}, false},
        {"a run of four at the floor", {16}, 20000, {{700, 5}, {701, 5}, {702, 5}, {703, 5}}, false},
        {"floor ticks hidden among long ones", {5, 27}, 20000, {}, false},
        {"all 128 ms", {128}, 20000, {}, false},
        {"ten seconds of slow display", {16}, 20000, {}, false},
    };
    for (auto& c : cases) {
        std::vector<int> ms(c.ticks);
        for (int i = 0; i < c.ticks; i++) ms[i] = c.pattern[i % c.pattern.size()];
        // Spikes overwrite ticks of the pattern, so the round keeps its tick count.
        for (auto s : c.spikes) ms[s.first] = s.second;
        // This case is found by its name, so renaming it in the table means changing this string
        // too.
        if (std::string(c.what) == "ten seconds of slow display")
            for (int i = 5000; i < 5700; i++) ms[i] = 100;
        // The checker gathers lengths across Add calls, so each case needs its own.
        TickLengthCheck check;
        for (int m : ms) check.Add(m);
        EXPECT_EQ(check.Verdict().empty(), c.ok) << c.what << ": " << check.Verdict();
    }
}
