// quillhop-replay - checks, shows and makes replay files with the game's
// own code.
//
//   quillhop-replay verify FILE            prints "score N ticks T" and
//                                          "speed S seed K version V"; exit 0
//   quillhop-replay play FILE [--data DIR] the round in a window
//   quillhop-replay make --speed S --seed N [--ticks T] [--ms M] OUT
//                                          a round played by a simple bot
//
// A refused file: exit 2, nothing on stdout, one line on stderr
// "Replay: [FILE] <reason>". Usage errors: exit 1.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "MyGame.h"
#include "ZOLTSys.h"

namespace {

int Usage() {
    fprintf(stderr,
            "usage: quillhop-replay verify FILE\n"
            "       quillhop-replay play FILE [--data DIR]\n"
            "       quillhop-replay make --speed S --seed N [--ticks T] [--ms M] OUT\n");
    return 1;
}

int Refuse(const std::string& file, const std::string& why) {
    fprintf(stderr, "Replay: [%s] %s\n", file.c_str(), why.c_str());
    return 2;
}

// Parses a whole decimal number within lo..hi.
bool Number(const char* s, long long lo, long long hi, long long& out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Keeps the game's own log lines (numbered, on standard output) out of the
// tool's output while it runs the round: stdout carries only the result.
struct QuietLog {
    int Saved = -1;
    QuietLog() {
        fflush(stdout);
        Saved = dup(1);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~QuietLog() {
        fflush(stdout);
        if (Saved >= 0) {
            dup2(Saved, 1);
            close(Saved);
        }
    }
};

// The game object as the verifier uses it: no window, no files of its own,
// nothing drawn to a screen.
MyGame& Headless() {
    MyGame& g = ThisGame;
    g.GameNum = kGameNumber;
    g.GameVersion = 1;
    g.DebugMode = 0;
    g.Mode = 0;
    g.Overlay = 0;
    g.Paused = 0;
    g.SFXVol = 0;
    return g;
}

int Verify(const std::string& file) {
    std::vector<unsigned char> bytes;
    int err = ASys.ReadAll_Sys(file.c_str(), bytes, replay::kMaxFileBytes);
    if (err == EFBIG) return Refuse(file, "too large");
    if (err) return Refuse(file, strerror(err));
    MyGame& g = Headless();
    MyGame::ReplayVerdict v;
    {
        QuietLog quiet;
        v = g.VerifyReplay(bytes.data(), bytes.size());
    }
    if (!v.Ok) return Refuse(file, v.Why);
    printf("score %u ticks %u\n", v.Score, v.Ticks);
    printf("speed %d seed %s version %d\n", v.Head.Speed, v.Head.SeedToken().c_str(), v.Head.GameVersion);
    return 0;
}

//------------------------------------------------------------------------
// [SECTION] The bot of "make"
//------------------------------------------------------------------------
// A small generator of its own, so the bot never draws from the game's.
struct BotRandom {
    unsigned long long s;
    unsigned Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (unsigned)(s >> 11);
    }
    float Unit() { return (Next() % 1000000) / 1000000.0f; }
};

// The nearest a hazard comes to the creature over the next few ticks if
// it moves dir (-1, 0, 1) at full speed.
float Clearance(const MyGame& g, int dir) {
    float f = g.FrameFactor, best = 1e9f;
    for (int step = 1; step <= 14; step++) {
        float px = g.Player.X + dir * 6 * f * step;
        if (px < 12) px = 12;
        if (px > g.ScreenW - 12) px = g.ScreenW - 12;
        float py = g.Player.Y;
        for (int k = 0; k < MyGame::kFireballSlots; k++) {
            const float* b = g.Fireballs[k];
            if (b[MyGame::FbInUse] <= 0) continue;
            float x = b[MyGame::FbX] + b[MyGame::FbVX] * 0.7f * f * step;
            float y = b[MyGame::FbY] + b[MyGame::FbVY] * 0.7f * f * step;
            float d = std::fmax(std::fabs(px - x), std::fabs(py - y));
            if (d < best) best = d;
        }
        for (int k = 0; k < MyGame::kShotSlots; k++) {
            const float* s = g.Shots[k];
            if (s[MyGame::ShotFrame] <= 0 || s[MyGame::ShotVY] < 0) continue;
            float d = std::fmax(std::fabs(px - s[MyGame::ShotX]), std::fabs(py - s[MyGame::ShotY]));
            if (d < best) best = d;
        }
    }
    return best;
}

// Wanders, dodges what comes close and hops under insects, away from the
// gates at the edges.
struct Bot {
    BotRandom R;
    float TargetX = 400;
    int Hold = 0;
    void Choose(MyGame& g) {
        float x = g.Player.X, w = g.ScreenW;
        int dir = 0;
        float here = Clearance(g, 0);
        if (here < 60) {
            float l = Clearance(g, -1), r = Clearance(g, 1);
            dir = l > r ? -1 : r > l ? 1 : (x < w / 2 ? 1 : -1);
            if (std::fmax(l, r) <= here) dir = 0;
        } else {
            if (--Hold <= 0 || std::fabs(TargetX - x) < 8) {
                TargetX = 80 + R.Unit() * (w - 160);
                Hold = 30 + (int)(R.Next() % 120);
            }
            for (int i = 0; i < MyGame::kInsectSlots; i++)
                if (g.Insects[i][MyGame::InKind] > 0 && g.Insects[i][MyGame::InY] > g.ScreenH * 0.5f)
                    TargetX = g.Insects[i][MyGame::InX];
            if (TargetX > x + 6) dir = 1;
            if (TargetX < x - 6) dir = -1;
        }
        g.InRight = dir > 0 ? 1.0f : 0.0f;
        g.InLeft = dir < 0 ? 1.0f : 0.0f;
        bool insectAbove = false;
        for (int i = 0; i < MyGame::kInsectSlots; i++)
            if (g.Insects[i][MyGame::InKind] > 0 && std::fabs(g.Insects[i][MyGame::InX] - x) < 30) insectAbove = true;
        bool awayFromGates = x > 70 && x < w - 70;
        g.InHop = (awayFromGates && (insectAbove || R.Next() % 200 == 0)) ? 1.0f : 0.0f;
    }
};

// Everything a round tick changes that decides what comes next: the bot
// looks ahead by playing ticks from a copy and putting the copy back.
struct FieldCopy {
    MyGame::PlayerRecord Player;
    float Score, ShownScore, RowCount, GateTimer, ActiveGate, GateWarned, ShotSlot;
    float LauncherTimer, NextVolley, VolleySlot, SpiralDir, LastScreenW, LastScreenH;
    float Insects[MyGame::kInsectSlots][10], Rows[MyGame::kRowSlots][10], Shots[MyGame::kShotSlots][10];
    float Fireballs[MyGame::kFireballSlots][10], Particles[MyGame::kParticleSlots][10];
    int Rnd[5];
    int EndState, EndKind;
    float EndTimer;

    void Take(const MyGame& g) {
        Player = g.Player;
        Score = g.Score, ShownScore = g.ShownScore, RowCount = g.RowCount, GateTimer = g.GateTimer;
        ActiveGate = g.ActiveGate, GateWarned = g.GateWarned, ShotSlot = g.ShotSlot;
        LauncherTimer = g.LauncherTimer, NextVolley = g.NextVolley, VolleySlot = g.VolleySlot;
        SpiralDir = g.SpiralDir, LastScreenW = g.LastScreenW, LastScreenH = g.LastScreenH;
        memcpy(Insects, g.Insects, sizeof Insects);
        memcpy(Rows, g.Rows, sizeof Rows);
        memcpy(Shots, g.Shots, sizeof Shots);
        memcpy(Fireballs, g.Fireballs, sizeof Fireballs);
        memcpy(Particles, g.Particles, sizeof Particles);
        int r[5] = {g.zRand_Seed, g.zRand_Count, g.zRand_Bit, g.zRand_Plus, g.zRand_Out};
        memcpy(Rnd, r, sizeof r);
        EndState = g.EndState, EndKind = g.EndKind, EndTimer = g.EndTimer;
    }
    void Put(MyGame& g) const {
        g.Player = Player;
        g.Score = Score, g.ShownScore = ShownScore, g.RowCount = RowCount, g.GateTimer = GateTimer;
        g.ActiveGate = ActiveGate, g.GateWarned = GateWarned, g.ShotSlot = ShotSlot;
        g.LauncherTimer = LauncherTimer, g.NextVolley = NextVolley, g.VolleySlot = VolleySlot;
        g.SpiralDir = SpiralDir, g.LastScreenW = LastScreenW, g.LastScreenH = LastScreenH;
        memcpy(g.Insects, Insects, sizeof Insects);
        memcpy(g.Rows, Rows, sizeof Rows);
        memcpy(g.Shots, Shots, sizeof Shots);
        memcpy(g.Fireballs, Fireballs, sizeof Fireballs);
        memcpy(g.Particles, Particles, sizeof Particles);
        g.zRand_Seed = Rnd[0], g.zRand_Count = Rnd[1], g.zRand_Bit = Rnd[2], g.zRand_Plus = Rnd[3];
        g.zRand_Out = Rnd[4];
        g.EndState = EndState, g.EndKind = EndKind, g.EndTimer = EndTimer;
    }
};

// Plays `ticks` ticks holding one set of controls from the present field
// and says whether the creature is still unharmed; the field is put back.
bool Survives(MyGame& g, float right, float left, float hop, int ticks, const int* pattern, uint32_t tick0,
              int fixedMs) {
    static FieldCopy saved;
    saved.Take(g);
    float ff = g.FrameFactor;
    bool alive = true;
    for (int i = 0; i < ticks && alive; i++) {
        int ms = fixedMs > 0 ? fixedMs : pattern[(tick0 + i) % 3];
        g.FrameFactor = MyGame::FrameFactorFor((float)ms);
        g.InRight = right, g.InLeft = left, g.InHop = i == 0 ? hop : 0;
        g.DoGame();
        g.DoParticles();
        ASys.DrawTo = 0;
        alive = g.Player.State == 0;
    }
    saved.Put(g);
    g.FrameFactor = ff;
    return alive;
}

int Make(int speed, long long seed, long long quitAt, int fixedMs, const std::string& out) {
    QuietLog* quiet = new QuietLog;
    MyGame& g = Headless();
    g.ScreenW = 800;
    g.ScreenH = 600;
    g.SeedRnd((int)seed);
    g.RoundSpeed = speed;
    replay::Header head = g.RoundHeader();
    g.Mode = 11;
    g.LoadGame();
    g.InFromReplay = 1;  // the bot sets the controls the round reads
    Bot bot{BotRandom{(unsigned long long)seed * 2654435761ull + 1}};
    // Without --ms, the lengths a 60 Hz display gives the 16 ms timer.
    static const int kPattern[3] = {17, 17, 16};
    int escape = 0;
    float escapeMove[2] = {0, 0};
    for (uint32_t tick = 0;; tick++) {
        if (tick >= replay::kMaxTicks) {
            delete quiet;
            fprintf(stderr, "Replay: [%s] the round did not end within %u ticks\n", out.c_str(), replay::kMaxTicks);
            return 2;
        }
        int ms = fixedMs > 0 ? fixedMs : kPattern[tick % 3];
        g.FrameFactor = MyGame::FrameFactorFor((float)ms);
        int endBefore = g.EndState;
        g.GameTickRan = 0;
        if (quitAt > 0 && tick == (uint64_t)quitAt && g.EndState == 0) {
            g.EndGame(-1);  // the pause menu's quit
        } else {
            // A move the look ahead chose is kept for a while; otherwise the
            // bot's own choice, checked: when it would get the creature
            // caught or struck within the next 40 ticks, the first other
            // move (held that long) that would not is taken instead.
            if (escape > 0) {
                escape--;
                g.InRight = escapeMove[0], g.InLeft = escapeMove[1], g.InHop = 0;
            } else {
                bot.Choose(g);
                if (g.Player.State == 0 && !Survives(g, g.InRight, g.InLeft, g.InHop, 40, kPattern, tick, fixedMs)) {
                    static const float moves[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1}};
                    for (const auto& m : moves)
                        if (Survives(g, m[0], m[1], m[2], 40, kPattern, tick, fixedMs)) {
                            g.InRight = m[0], g.InLeft = m[1], g.InHop = m[2];
                            escapeMove[0] = m[0], escapeMove[1] = m[1];
                            escape = 10;
                            bot.Hold = 0;
                            break;
                        }
                }
            }
            g.DoGame();
        }
        g.DoParticles();
        g.RecordTick(ms, g.ScreenW, g.ScreenH, endBefore);
        g.BufferGame();
        if (g.AdvanceCaption()) break;
    }
    delete quiet;
    uint32_t ticks = g.RoundTicks;
    int score = (int)g.Score;
    std::vector<uint8_t> file = g.Recorder.Finish((uint32_t)score);
    if (file.empty()) {
        fprintf(stderr, "Replay: [%s] the round is too long to record\n", out.c_str());
        return 2;
    }
    FILE* f = fopen(out.c_str(), "wb");
    if (!f || fwrite(file.data(), 1, file.size(), f) != file.size() || fclose(f) != 0) {
        fprintf(stderr, "Replay: [%s] cannot be written: %s\n", out.c_str(), strerror(errno));
        return 1;
    }
    printf("score %d ticks %u\n", score, ticks);
    printf("speed %d seed %s version %d\n", speed, head.SeedToken().c_str(), head.GameVersion);
    return 0;
}

int Play(const char* argv0, const std::string& file, const std::string& data) {
    std::string path = file;
    if (!path.empty() && path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    ThisGame.WatchOnStart = path;
    ThisGame.QuitAfterWatch = 1;
    ThisGame.DataOverride = data;
    ThisGame.Launch(argv0);
    return ThisGame.ExitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string cmd = argv[1];
    if (cmd == "verify") {
        if (argc != 3) return Usage();
        return Verify(argv[2]);
    }
    if (cmd == "play") {
        std::string file, data;
        for (int i = 2; i < argc; i++) {
            std::string a = argv[i];
            if (a == "--data" && i + 1 < argc)
                data = argv[++i];
            else if (file.empty() && a.compare(0, 2, "--") != 0)
                file = a;
            else
                return Usage();
        }
        if (file.empty()) return Usage();
        return Play(argv[0], file, data);
    }
    if (cmd == "make") {
        long long speed = 0, seed = -1, ticks = 0, ms = 0;
        bool haveSeed = false;
        std::string out;
        for (int i = 2; i < argc; i++) {
            std::string a = argv[i];
            const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
            if (a == "--speed") {
                if (!Number(v, 1, 3, speed)) return Usage();
                i++;
            } else if (a == "--seed") {
                if (!Number(v, 0, 2147483647, seed)) return Usage();
                haveSeed = true;
                i++;
            } else if (a == "--ticks") {
                if (!Number(v, 1, replay::kMaxTicks - 1000, ticks)) return Usage();
                i++;
            } else if (a == "--ms") {
                if (!Number(v, replay::kMinMs, replay::kMaxMs, ms)) return Usage();
                i++;
            } else if (out.empty() && a.compare(0, 2, "--") != 0) {
                out = a;
            } else {
                return Usage();
            }
        }
        if (!speed || !haveSeed || out.empty()) return Usage();
        return Make((int)speed, seed, ticks, (int)ms, out);
    }
    return Usage();
}
