// ReplayRun.cpp - recording every round, keeping the best one per speed,
// playing a replay back (checked, headless, or watched in the game).
//
// Notes: a round's outcome follows from its generator state at the
// set-up, its speed and, per update tick, the tick's length, the view and
// the three controls the round reads, plus which ticks the pause menu or
// an overlay froze (and the one it quit in). Everything else the round
// touches is drawing (the clock tints the backdrop), sound (its pitch
// comes from the clock-mixed generator, which leaves the seeded one
// alone) or the menus, which never draw from the seeded generator.
#include <cerrno>

#include "MyGame.h"

namespace {
// The rules a replay is played by; a file made under other rules is refused.
constexpr int kRulesVersion = 1;
}  // namespace

//------------------------------------------------------------------------
// [SECTION] Recording
//------------------------------------------------------------------------
std::string MyGame::BestReplayName(int speed) { return "Replays/Best_" + std::to_string(speed) + ".qhr"; }
std::string MyGame::LastReplayName(int speed) { return "Replays/Last_" + std::to_string(speed) + ".qhr"; }

replay::Header MyGame::RoundHeader() {
    replay::Header h;
    h.GameVersion = kRulesVersion;
    h.GameNum = GameNum;
    h.Speed = RoundSpeed;
    h.Seed = zRand_Seed;
    h.Count = zRand_Count;
    h.Bit = zRand_Bit;
    h.Plus = zRand_Plus;
    h.W = ScreenW;
    h.H = ScreenH;
    return h;
}

void MyGame::RecordTick(int ms, float w, float h, int endStateBefore) {
    RoundTicks++;
    if (!Recorder.Active()) return;
    replay::Tick t;
    t.Ms = ms < replay::kMinMs ? replay::kMinMs : ms > replay::kMaxMs ? replay::kMaxMs : ms;
    t.W = w;
    t.H = h;
    if (GameTickRan)
        t.Kind = replay::kPlay;
    else
        t.Kind = endStateBefore == 0 && EndState == -1 ? replay::kQuit : replay::kFrozen;
    t.In.Right = replay::QuantizeControl(InRight);
    t.In.Left = replay::QuantizeControl(InLeft);
    t.In.Hop = replay::QuantizeControl(InHop);
    bool wasOver = Recorder.Overflowed();
    Recorder.Add(t);
    if (!wasOver && Recorder.Overflowed()) Debuglog("Replay: [round] too long to record, not kept");
}

// Called as the menu takes over from a finished round.
void MyGame::EndOfRound() {
    int score = (int)Score;
    Debuglog(fstr("Round over: speed %d, score %d, ticks %u", RoundSpeed, score, RoundTicks));
    if (!Recorder.Active()) return;
    std::vector<uint8_t> file = Recorder.Finish((uint32_t)(score < 0 ? 0 : score));
    if (file.empty()) return;
    // The staged save the menu requests writes them.
    ReplayPending.clear();
    int speed = TableSpeed();
    if (speed == RoundSpeed && score > ScoreTable[speed * 20]) ReplayPending.push_back({BestReplayName(speed), file});
    ReplayPending.push_back({LastReplayName(RoundSpeed), std::move(file)});
}

//------------------------------------------------------------------------
// [SECTION] Playing a replay
//------------------------------------------------------------------------
bool MyGame::StartReplay(const uint8_t* data, size_t size, std::string& why) {
    if (!Playback.Open(data, size)) {
        why = Playback.Why;
        return false;
    }
    const replay::Header& h = Playback.Head();
    if (h.GameNum != GameNum) {
        why = fstr("made for game %d, not this game (%d)", h.GameNum, GameNum);
        return false;
    }
    if (h.GameVersion != kRulesVersion) {
        why = fstr("made by game version %d, this game plays version %d", h.GameVersion, kRulesVersion);
        return false;
    }
    Recorder.Stop();
    FlushGame();
    ScreenW = h.W;
    ScreenH = h.H;
    RoundSpeed = h.Speed;
    zRand_Seed = h.Seed;
    zRand_Count = h.Count;
    zRand_Bit = h.Bit;
    zRand_Plus = h.Plus;
    zRand_Out = 0;
    InFromReplay = 1;
    SetUpRound();
    PlaybackDone = 0;
    return true;
}

// The same steps, in the same order, as an update of a round: the game
// tick (or nothing while frozen, or the pause menu's quit), the particles,
// the caption's clock.
int MyGame::StepReplay(std::string& why) {
    replay::Tick t;
    if (!Playback.Next(t)) {
        why = Playback.Why;
        return -1;
    }
    FrameFactor = FrameFactorFor((float)t.Ms);
    ScreenW = t.W;
    ScreenH = t.H;
    InRight = replay::ControlValue(t.In.Right);
    InLeft = replay::ControlValue(t.In.Left);
    InHop = replay::ControlValue(t.In.Hop);
    GameTickRan = 0;
    if (t.Kind == replay::kPlay)
        DoGame();
    else if (t.Kind == replay::kQuit)
        EndGame(-1);
    DoParticles();
    bool over = AdvanceCaption();
    bool last = Playback.Done() == Playback.Head().Ticks;
    if (over && !last) {
        why = fstr("round over at tick %u, before its last tick %u", Playback.Done(), Playback.Head().Ticks);
        return -1;
    }
    if (!last) return 0;
    if (!over) {
        why = fstr("round not over at its last tick %u", Playback.Done());
        return -1;
    }
    if (!Playback.End()) {
        why = Playback.Why;
        return -1;
    }
    return 1;
}

MyGame::ReplayVerdict MyGame::VerifyReplay(const uint8_t* data, size_t size) {
    ReplayVerdict v;
    // First the file alone: every tick decodes, and the tick lengths are
    // ones a real display gives.
    replay::Reader r;
    if (!r.Open(data, size)) {
        v.Why = r.Why;
        return v;
    }
    v.Head = r.Head();
    replay::TickLengthCheck lengths;
    replay::Tick t;
    while (r.Done() < r.Head().Ticks) {
        if (!r.Next(t)) {
            v.Why = r.Why;
            return v;
        }
        lengths.Add(t.Ms);
    }
    if (!r.End()) {
        v.Why = r.Why;
        return v;
    }
    v.Why = lengths.Verdict();
    if (!v.Why.empty()) return v;

    // Then the round itself.
    if (!StartReplay(data, size, v.Why)) return v;
    int step = 0;
    while ((step = StepReplay(v.Why)) == 0) BufferGame();
    BufferGame();
    InFromReplay = 0;
    v.Ticks = Playback.Done();
    v.Score = (uint32_t)(int)Score;
    if (step < 0) return v;
    if (v.Score != v.Head.Score) {
        v.Why = fstr("round reaches score %u, not the claimed %u", v.Score, v.Head.Score);
        return v;
    }
    v.Ok = true;
    return v;
}

//------------------------------------------------------------------------
// [SECTION] Watching a replay in the game
//------------------------------------------------------------------------
bool MyGame::WatchReplay(const std::string& name) {
    std::vector<unsigned char> bytes;
    int err = ReadAll(name, bytes, replay::kMaxFileBytes);
    if (err) {
        Debuglog(fstr("Replay: [%s] %s", name.c_str(), err == EFBIG ? "too large" : FileErrorText(err).c_str()));
        return false;
    }
    // The round being watched replaces the play field: never one in play.
    if (Mode == 10 || Mode == 11) {
        Debuglog(fstr("Replay: [%s] not while a round is played", name.c_str()));
        return false;
    }
    PlaybackBytes.assign(bytes.begin(), bytes.end());
    std::string why;
    if (!StartReplay(PlaybackBytes.data(), PlaybackBytes.size(), why)) {
        InFromReplay = 0;
        Debuglog(fstr("Replay: [%s] %s", name.c_str(), why.c_str()));
        Mode = 0;
        return false;
    }
    PlaybackName = name;
    Mode = kWatchMode;
    Overlay = 0;
    Paused = 0;
    LockKeys();
    const replay::Header& h = Playback.Head();
    Debuglog(fstr("Replay: [%s] playing speed %d, score %u, ticks %u", name.c_str(), h.Speed, h.Score, h.Ticks));
    return true;
}

// Back to the title: the scoreboards and the player's files are untouched.
void MyGame::LeaveWatch(const char* why) {
    if (why) Debuglog(fstr("Replay: [%s] %s", PlaybackName.c_str(), why));
    InFromReplay = 0;
    EndState = 0;
    Mode = 0;
    MenuPage = 0;
    StopMusic();
    MenuSFX(95, 1);
    LockKeys();
    if (QuitAfterWatch) GameBreak = 1;
}

void MyGame::DoWatch() {
    if (BackControl(8) || BackControl(9) || BackKey(99) != 0 || BackKey(97) != 0) {
        LeaveWatch("left by the player");
        return;
    }
    std::string why;
    int step = StepReplay(why);
    if (step < 0) {
        LeaveWatch(why.c_str());
        return;
    }
    ResetDraw();
    SetCol(255, 255, 255, 0.9f);
    SetSize(0.75f);
    Text(ScreenW / 2, ScreenH - 12, "Replay - Escape to leave", 1);
    if (step == 1) {
        LeaveWatch(fstr("over: score %d, ticks %u", (int)Score, Playback.Done()));
    }
}
