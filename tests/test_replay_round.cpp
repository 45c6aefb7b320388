// Rounds played through the real update step (keys fed as the window
// would), recorded, and played again from the file: the same field to the
// bit, the best round kept, a replay watched in the game and left.
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "test_game_fixture.h"

namespace {

constexpr int kRight = 262, kLeft = 263, kHop = 90, kEscape = 256, kEnter = 257;

class ReplayRoundTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASys.SnapInjected = 1;
        ASys.Snap = ZOLTSys::InputSnapshot();
        ASys.Snap.Focused = 1;
        G.FlushKeys();
        G.KeyDefaults();
        G.LoadTo = 0;
        G.MixJoy = 1;
        G.DebugMode = 0;
        G.WatchOnStart.clear();
        G.QuitAfterWatch = 0;
        G.SaveStage = 0;
        G.ReplayPending.clear();
        std::memset(G.ScoreTable, 0, sizeof G.ScoreTable);
    }
    void TearDown() override {
        ASys.SnapInjected = 0;
        GameTest::TearDown();
    }

    void Keys(std::initializer_list<int> codes) {
        std::memset(ASys.Snap.Keys, 0, sizeof ASys.Snap.Keys);
        for (int c : codes) ASys.Snap.Keys[c] = 1;
    }

    // Runs updates until done() holds; fails naming the step waited for.
    template <class F>
    void UpdateUntil(const char* step, F done, int most = 400000) {
        for (int i = 0; i < most && !done(); i++) G.Update();
        ASSERT_TRUE(done()) << "waited for: " << step;
    }

    // A round through the update step: walking both ways, hopping, a view
    // change half-way, and (when quit is set) a pause, then quitting from
    // the pause menu. Stops when the menu is due (mode 1).
    void PlayRound(int speed, bool quit) {
        G.SpeedChoice = speed;
        G.RoundSpeed = speed;
        G.Mode = 11;
        G.Update();
        ASSERT_EQ(G.Mode, 10);
        for (int tick = 0; G.Mode == 10 && tick < 400000; tick++) {
            int phase = tick % 120;
            if (phase < 50)
                Keys({kRight});
            else if (phase < 60)
                Keys({});
            else if (phase < 110)
                Keys(tick % 40 < 3 ? std::initializer_list<int>{kLeft, kHop} : std::initializer_list<int>{kLeft});
            else
                Keys({kHop});
            // The render step between updates writes the view's size.
            if (tick == 200) G.ScreenW = 512, G.ScreenH = 700;
            if (tick == 400) G.ScreenW = 800, G.ScreenH = 600;
            if (quit && tick == 150) break;
            G.Update();
        }
        if (quit) {
            Keys({kEscape});
            UpdateUntil("the pause menu", [&] { return G.Paused == 1; });
            Keys({});
            for (int i = 0; i < 60; i++) G.Update();   // frozen ticks
            Keys({kLeft});
            UpdateUntil("the quit icon highlighted", [&] { return G.PauseChoice == 0; });
            Keys({});
            G.Update();
            Keys({kEnter});
            UpdateUntil("the quit caption", [&] { return G.EndState == -1; });
            Keys({});
        }
        UpdateUntil("the end of the round", [&] { return G.Mode == 1; });
    }

    struct Field {
        float Score;
        MyGame::PlayerRecord Player;
        float Insects[MyGame::kInsectSlots][10], Shots[MyGame::kShotSlots][10];
        float Fireballs[MyGame::kFireballSlots][10], Particles[MyGame::kParticleSlots][10];
        int Rnd[4];
        float EndTimer;
    };
    Field Snapshot() {
        Field f;
        std::memset(&f, 0, sizeof f);
        f.Score = G.Score;
        f.Player = G.Player;
        std::memcpy(f.Insects, G.Insects, sizeof f.Insects);
        std::memcpy(f.Shots, G.Shots, sizeof f.Shots);
        std::memcpy(f.Fireballs, G.Fireballs, sizeof f.Fireballs);
        std::memcpy(f.Particles, G.Particles, sizeof f.Particles);
        int r[4] = {G.zRand_Seed, G.zRand_Count, G.zRand_Bit, G.zRand_Plus};
        std::memcpy(f.Rnd, r, sizeof r);
        f.EndTimer = G.EndTimer;
        return f;
    }

    std::string PlayerFile(const std::string& name) { return std::string(G.FilesFolder()) + "/" + name; }
    std::vector<uint8_t> ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write((const char*)b.data(), (std::streamsize)b.size());
    }
    int CountLines(const std::string& log, const std::string& part) {
        std::istringstream in(log);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) n += line.find(part) != std::string::npos;
        return n;
    }
};

}  // namespace

// The field at the end of the replayed round equals, bit for bit, the field
// the played round ended with: pools, creature, generator, caption clock.
TEST_F(ReplayRoundTest, RecordedRoundReplaysToTheSameField) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "paused and quit" : "played to the end");
        PlayRound(3, quit);
        Field played = Snapshot();
        uint32_t ticks = G.RoundTicks;
        std::vector<uint8_t> file = G.Recorder.Finish((uint32_t)(int)G.Score);
        ASSERT_FALSE(file.empty());

        std::string why;
        ASSERT_TRUE(G.StartReplay(file.data(), file.size(), why)) << why;
        int step = 0;
        while ((step = G.StepReplay(why)) == 0) ASys.DrawTo = 0;
        ASys.DrawTo = 0;
        G.InFromReplay = 0;
        ASSERT_EQ(step, 1) << why;
        EXPECT_EQ(G.Playback.Done(), ticks);
        Field replayed = Snapshot();
        EXPECT_EQ(replayed.Score, played.Score);
        EXPECT_EQ(std::memcmp(&replayed, &played, sizeof played), 0) << "the field differs";
        G.Mode = 0;
    }
}

// A round at 60 Hz tick lengths with scripted controls, the way the
// verifier's "make" plays one: quit from the pause menu at tick quitAt.
static std::vector<uint8_t> PlayAt60Hz(MyGame& G, int speed, int seed, int quitAt) {
    G.SeedRnd(seed);
    G.RoundSpeed = speed;
    G.Mode = 11;
    G.LoadGame();
    G.InFromReplay = 1;
    for (int tick = 0; tick < 100000; tick++) {
        int ms = tick % 3 == 2 ? 16 : 17;
        G.FrameFactor = MyGame::FrameFactorFor((float)ms);
        int endBefore = G.EndState;
        G.GameTickRan = 0;
        G.InRight = tick % 90 < 40 ? 1.0f : 0;
        G.InLeft = tick % 90 >= 45 ? 1.0f : 0;
        G.InHop = tick % 25 == 0 ? 1.0f : 0;
        if (tick == quitAt)
            G.EndGame(-1);
        else if (tick < quitAt || tick > quitAt + 60)  // a paused spell after the quit
            G.DoGame();
        G.DoParticles();
        G.RecordTick(ms, G.ScreenW, G.ScreenH, endBefore);
        ASys.DrawTo = 0;
        if (G.AdvanceCaption()) break;
    }
    G.InFromReplay = 0;
    G.Mode = 0;
    return G.Recorder.Finish((uint32_t)(int)G.Score);
}

// The verifier's whole path: the honest file passes with its score and
// length; the same ticks claiming more points, one tick more, or cut before
// the caption has run are refused.
TEST_F(ReplayRoundTest, VerifierPassesTheHonestRoundAndRefusesForgedOnes) {
    std::vector<uint8_t> honest = PlayAt60Hz(G, 3, 777, 400);
    MyGame::ReplayVerdict v = G.VerifyReplay(honest.data(), honest.size());
    ASSERT_TRUE(v.Ok) << v.Why;
    replay::Reader r;
    ASSERT_TRUE(r.Open(honest.data(), honest.size()));
    const replay::Header h = r.Head();
    EXPECT_EQ(v.Score, h.Score);
    EXPECT_EQ(v.Ticks, h.Ticks);

    // Re-encodes the honest ticks (the first `keep`, repeating the last
    // `extra` times) claiming `score`.
    auto forge = [&](uint32_t keep, int extra, uint32_t score) {
        replay::Reader in;
        in.Open(honest.data(), honest.size());
        replay::Writer w;
        w.Begin(h);
        replay::Tick t;
        for (uint32_t i = 0; i < keep && in.Next(t); i++) w.Add(t);
        for (int i = 0; i < extra; i++) w.Add(t);
        return w.Finish(score);
    };
    struct Case { const char* what; std::vector<uint8_t> file; const char* why; } cases[] = {
        {"more points", forge(h.Ticks, 0, h.Score + 45), "not the claimed"},
        {"one tick more", forge(h.Ticks, 1, h.Score), "before its last tick"},
        {"cut short", forge(h.Ticks - 10, 0, h.Score), "not over at its last tick"},
    };
    for (auto& c : cases) {
        MyGame::ReplayVerdict f = G.VerifyReplay(c.file.data(), c.file.size());
        EXPECT_FALSE(f.Ok) << c.what;
        EXPECT_NE(f.Why.find(c.why), std::string::npos) << c.what << ": " << f.Why;
    }
    EXPECT_EQ(G.InFromReplay, 0);
}

// The end of every round is logged; the round is kept as
// Replays/Last_<S>.qhr, and only a round above the local best of its speed
// replaces Replays/Best_<S>.qhr, both through the staged save.
TEST_F(ReplayRoundTest, RoundOverIsLoggedAndOnlyANewBestIsKept) {
    G.RemoveFile("Replays/Best_2.qhr");
    struct Case { int best; bool kept; } cases[] = {{-1, true}, {1000000, false}};
    std::vector<uint8_t> kept;
    for (auto c : cases) {
        SCOPED_TRACE(c.best);
        G.ScoreTable[2 * 20] = c.best;
        PlayRound(2, true);
        int score = (int)G.Score;
        uint32_t ticks = G.RoundTicks;
        testing::internal::CaptureStdout();
        G.Update();  // the menu takes over
        while (G.SaveStage > 0) G.SaveBit();
        std::string log = testing::internal::GetCapturedStdout();
        std::string line = "Round over: speed 2, score " + std::to_string(score) + ", ticks " + std::to_string(ticks);
        EXPECT_EQ(CountLines(log, line), 1) << log;
        std::vector<uint8_t> file = ReadBytes(PlayerFile("Replays/Best_2.qhr"));
        EXPECT_EQ(G.FileExists("Replays/Best_2.qhr.part"), 0);
        // The round just played is kept either way.
        std::vector<uint8_t> last = ReadBytes(PlayerFile("Replays/Last_2.qhr"));
        replay::Reader l;
        ASSERT_TRUE(l.Open(last.data(), last.size())) << l.Why;
        EXPECT_EQ(l.Head().Ticks, ticks);
        if (c.kept) {
            replay::Reader r;
            ASSERT_TRUE(r.Open(file.data(), file.size())) << r.Why;
            EXPECT_EQ(r.Head().Score, (uint32_t)score);
            EXPECT_EQ(r.Head().Ticks, ticks);
            kept = file;
        } else {
            EXPECT_EQ(file, kept) << "a round below the best left the kept replay alone";
        }
    }
}

// Watching: the recorded round plays in the game and returns to the title
// without touching scores; Escape leaves early; a damaged or missing file
// is refused with one log line and the title stays.
TEST_F(ReplayRoundTest, WatchedReplayPlaysAndReturnsToTheTitle) {
    G.ScoreTable[3 * 20] = -1;
    PlayRound(3, true);
    int score = (int)G.Score;
    G.Update();
    while (G.SaveStage > 0) G.SaveBit();
    ASSERT_EQ(G.Mode, 0);
    std::vector<int> tables(G.ScoreTable, G.ScoreTable + 100);
    int played = G.PlayCount;

    testing::internal::CaptureStdout();
    ASSERT_TRUE(G.WatchReplay("Replays/Best_3.qhr"));
    EXPECT_EQ(G.Mode, MyGame::kWatchMode);
    UpdateUntil("the title after the replay", [&] { return G.Mode == 0; });
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountLines(log, "over: score " + std::to_string(score)), 1) << log;
    EXPECT_EQ(CountLines(log, "Round over"), 0) << "a replay is no round of the player's";
    EXPECT_EQ(std::vector<int>(G.ScoreTable, G.ScoreTable + 100), tables);
    EXPECT_EQ(G.PlayCount, played);
    EXPECT_EQ(G.InFromReplay, 0);

    // Escape, once the back keys have settled on the replay screen.
    ASSERT_TRUE(G.WatchReplay("Replays/Best_3.qhr"));
    UpdateUntil("the back keys to settle", [&] { return G.BackQuiet >= MyGame::kBackSettle; });
    Keys({kEscape});
    UpdateUntil("Escape to leave the replay", [&] { return G.Mode == 0; }, 50);
    EXPECT_LT(G.Playback.Done(), G.Playback.Head().Ticks);
    Keys({});

    std::vector<uint8_t> good = ReadBytes(PlayerFile("Replays/Best_3.qhr"));
    std::vector<uint8_t> bad = good;
    bad[bad.size() / 2] ^= 0x40;
    WriteBytes(PlayerFile("Replays/Damaged.qhr"), bad);
    for (const char* name : {"Replays/Damaged.qhr", "Replays/Missing.qhr"}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(G.WatchReplay(name)) << name;
        log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(CountLines(log, "Replay: [" + std::string(name) + "]"), 1) << log;
        EXPECT_EQ(G.Mode, 0);
        EXPECT_EQ(G.InFromReplay, 0);
    }
}
