// Real sound output: OpenAL Soft's wave backend writes the mixed output to a
// WAV file in real time, and the tests read back when and how loud things
// sounded.
//
// Notes: times are positions in the output. Before each call a test waits
// for the mixer to write its next period and notes how much is written (a
// mark): the call is heard from about there. The mixer can fall behind the
// clock on a busy machine, so clock times are never compared with output
// times.
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ZOLTCore.h"
#include "ZOLTSys.h"
#include "test_audio_fixtures.h"

using namespace fixture;

static ZOLTCore Core;
constexpr int kRate = 44100;

// The device's output file. OpenAL reads its configuration once per
// process, so one stereo configuration serves every test; each device
// start rewrites the file.
static const TempDir& Folder() {
    static TempDir dir;
    return dir;
}
static std::string OutPath() { return Folder().path + "/out.wav"; }

// Output layout of this process, from QH_AUDIO_LAYOUT: "stereo" (the
// default), "surround51" (front left, front right, centre, LFE, surround
// left, surround right) or "headphones" (stereo through HRTF).
static std::string Layout() {
    const char* l = getenv("QH_AUDIO_LAYOUT");
    return l && l[0] ? l : "stereo";
}
static int Channels() { return Layout() == "surround51" ? 6 : 2; }

// Recorded output: the first two channels (front left and right) apart,
// and every channel interleaved.
struct Output {
    std::vector<int16_t> l, r;
    std::vector<int16_t> all;
    int channels = 2;
    // Root mean square of channel c over a time span.
    double ChannelRms(int c, double fromMs, double toMs) const {
        long a = std::max(0L, Frame(fromMs)), b = std::min((long)l.size(), Frame(toMs));
        double sum = 0;
        for (long i = a; i < b; i++) sum += (double)all[i * channels + c] * all[i * channels + c];
        return b > a ? std::sqrt(sum / (b - a)) : 0;
    }
    // Frame index for a time in ms since the device started.
    static long Frame(double ms) { return (long)(ms * kRate / 1000); }
    // Root mean square of a channel (0 left, 1 right, 2 both) over a time span.
    double Rms(double fromMs, double toMs, int ch = 2) const {
        long a = std::max(0L, Frame(fromMs)), b = std::min((long)l.size(), Frame(toMs));
        double sum = 0;
        for (long i = a; i < b; i++) {
            double x = ch == 1 ? r[i] : l[i], y = r[i];
            sum += ch == 2 ? (x * x + y * y) / 2 : x * x;
        }
        return b > a ? std::sqrt(sum / (b - a)) : 0;
    }
    double Peak(double fromMs, double toMs) const {
        long a = std::max(0L, Frame(fromMs)), b = std::min((long)l.size(), Frame(toMs));
        int p = 0;
        for (long i = a; i < b; i++) p = std::max({p, std::abs((int)l[i]), std::abs((int)r[i])});
        return p;
    }
    // Time in ms of the first frame at or after fromMs louder than level.
    double Onset(double fromMs, int level) const {
        for (long i = std::max(0L, Frame(fromMs)); i < (long)l.size(); i++)
            if (std::abs((int)l[i]) > level || std::abs((int)r[i]) > level) return i * 1000.0 / kRate;
        return -1;
    }
    double LengthMs() const { return l.size() * 1000.0 / kRate; }
};

// Starts the audio device on the wave backend and records until Stop.
class WaveDevice {
    static constexpr int kHeader = 68;   // RIFF header of the backend's file

public:
    WaveDevice() {
        static bool configured = false;
        if (!configured) {
            std::string conf = Folder().path + "/alsoft.conf";
            WriteFile(conf, "[general]\ndrivers=wave\nchannels=" + std::string(Channels() == 6 ? "surround51" : "stereo") +
                                "\nsample-type=int16\nfrequency=44100\n" + (Layout() == "headphones" ? "hrtf=true\n" : "") +
                                "[wave]\nfile=" + OutPath() + "\n");
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            unsetenv("ALSOFT_DRIVERS");
            configured = true;
        }
        testing::internal::CaptureStdout();
        ASys.InitAudio();
        start = ASys.ClockMs();
        Core.SFXVol = 1;
        Core.MusicVol = 1;
    }
    // Milliseconds since the device started.
    double Now() const { return (double)(ASys.ClockMs() - start); }
    // Milliseconds of output written so far.
    static double Written() {
        struct stat st;
        if (stat(OutPath().c_str(), &st) != 0 || st.st_size < kHeader) return 0;
        return (double)((st.st_size - kHeader) / (2 * Channels())) * 1000 / kRate;
    }
    // Waits for the mixer to write its next period; returns the output's
    // length then, where a call made right away starts to sound.
    double Mark() const {
        double w = Written();
        for (long long give_up = ASys.ClockMs() + 3000; Written() <= w && ASys.ClockMs() < give_up; ASys.SleepMs(1)) {
            Core.MusicHandler();
        }
        return Written();
    }
    // Waits ms, keeping the music fed the way the main loop does.
    void Run(int ms) const {
        long long end = ASys.ClockMs() + ms;
        while (ASys.ClockMs() < end) {
            Core.MusicHandler();
            ASys.SleepMs(4);
        }
    }
    // Keeps the music fed until the output is ms long, however far the
    // mixer runs behind the clock (gives up after a generous wait).
    void RunUntilWritten(double ms) const {
        for (long long give_up = ASys.ClockMs() + (long long)ms + 10000; Written() < ms && ASys.ClockMs() < give_up;) {
            Core.MusicHandler();
            ASys.SleepMs(4);
        }
    }
    // Closes the device and reads what it wrote; log holds the captured log.
    // The mixer may run behind on a busy machine, so it is first given time
    // to write up to now (closing stops it where it is).
    Output Stop() {
        double target = Now();
        for (long long give_up = ASys.ClockMs() + 5000; ASys.ClockMs() < give_up; ASys.SleepMs(5)) {
            struct stat st;
            if (stat(OutPath().c_str(), &st) == 0 && (st.st_size - 100) / (2 * Channels()) >= Output::Frame(target - 50)) break;
        }
        ASys.CloseAudio();
        log = testing::internal::GetCapturedStdout();
        Output out;
        out.channels = Channels();
        std::string b = ReadFile(OutPath());
        size_t at = 12;
        while (at + 8 <= b.size()) {
            uint32_t size;
            memcpy(&size, &b[at + 4], 4);
            if (b.compare(at, 4, "data") == 0) {
                size_t frame = 2 * (size_t)out.channels;
                for (size_t i = at + 8; i + frame <= b.size(); i += frame) {
                    int16_t s[6];
                    memcpy(s, &b[i], frame);
                    out.l.push_back(s[0]);
                    out.r.push_back(s[1]);
                    out.all.insert(out.all.end(), s, s + out.channels);
                }
                break;
            }
            at += 8 + size;
        }
        EXPECT_GE(out.LengthMs(), target - 100) << "the wave backend wrote too little";
        return out;
    }
    std::string log;

private:
    long long start = 0;
};

// Writes a sound file into the game's audio folder and points the engine there.
static std::string Sound(const std::string& name, const std::string& bytes) {
    std::string audio = Folder().AudioFolder(5);
    snprintf(Core.home, sizeof Core.home, "%s", Folder().path.c_str());
    Core.GameNum = 5;
    WriteFile(audio + "/" + name, bytes);
    return name;
}

// Level over the middle of a burst that starts at onset and lasts ms.
static double BurstLevel(const Output& out, double onset, double ms) { return out.Rms(onset + ms * 0.2, onset + ms * 0.8); }

// Time of the last frame louder than level before toMs.
static double LastLoud(const Output& out, double fromMs, double toMs, int level) {
    double last = -1;
    for (long i = std::max(0L, Output::Frame(fromMs)); i < std::min((long)out.l.size(), Output::Frame(toMs)); i++)
        if (std::abs((int)out.l[i]) > level || std::abs((int)out.r[i]) > level) last = i * 1000.0 / kRate;
    return last;
}

// A call made at a mark is heard within a mixing period or two of it.
constexpr double kLateMs = 60;

TEST(SfxOutput, PlayWhenCalledWithClampedGainAndPitch) {
    Sound("10.wav", Wav16(Sine(4410, 1, 44.1, 16000), 1));   // 100 ms, 1 kHz
    struct Case {
        float sfxVol, pitch, volume;
        double level;      // relative to the first case; < 0: not checked
        double ms;         // expected length; 0: silent
    } cases[] = {
        {1, 1, 1, 1, 100},
        {1, 1, 0.5f, 0.5, 100},
        {0.7f, 1, 3, 1, 100},        // 2.1 clamps to 1
        {0.5f, 1, 1, 0.5, 100},
        {1, 2, 1, 1, 50},
        {1, 0.1f, 1, 1, 400},        // pitch clamps to 0.25
        {1, 20, 1, -1, 6.25},        // pitch clamps to 16
        {1, 1, 0, 0, 0},
    };
    WaveDevice dev;
    Core.LoadSFX(10);
    dev.Run(100);
    std::vector<double> at;
    for (auto& c : cases) {
        Core.SFXVol = c.sfxVol;
        at.push_back(dev.Mark());
        Core.PlaySFX(10, c.pitch, c.volume);
        dev.Run((int)c.ms + 200);
    }
    Output out = dev.Stop();

    double ref = BurstLevel(out, out.Onset(at[0] - 5, 800), 100);
    EXPECT_GT(ref, 16000 * 0.707 * 0.2) << "full-volume sound too quiet";
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        double onset = out.Onset(at[i] - 5, 800);
        if (c.ms == 0) {
            EXPECT_LT(out.Peak(at[i] - 5, at[i] + 200), 50) << i << ": a sound at volume 0 is heard";
            continue;
        }
        ASSERT_GE(onset, 0) << i << ": not heard";
        EXPECT_NEAR(onset - at[i], kLateMs / 2, kLateMs / 2 + 5) << i << ": heard at " << onset << " ms, played at " << at[i];
        EXPECT_NEAR(LastLoud(out, onset, onset + c.ms + 100, 800) - onset, c.ms, c.ms * 0.05 + 4) << i << ": length";
        if (c.level >= 0) {
            EXPECT_NEAR(BurstLevel(out, onset, c.ms) / ref, c.level, 0.05) << i << ": level";
        }
    }
}

// Effects sit in front of the listener on every output layout: pan 0 is
// centred, at full level and, on 5.1, in the front speakers; each pan is
// heard on its own side; and a stereo effect is as loud as the same effect
// in mono. (Behind the listener, a centred effect came out at 0.40 of its
// level per stereo channel, 8 dB below the stereo one, and 5.1 played it on
// the surround speakers alone.)
TEST(SfxOutput, PlacedInFrontOfTheListener) {
    const double amp = 16000, rms = amp / std::sqrt(2.0);
    Sound("11.wav", Wav16(Sine(4410, 1, 44.1, amp), 1));
    Sound("14.wav", Wav16(Sine(4410, 2, 44.1, amp), 2));   // the same tone in stereo
    struct Case {
        int slot;
        float pan;
        int louder;   // 0 left, 1 right, -1 centred
    } cases[] = {{11, 0, -1}, {11, 1, 1}, {11, -1, 0}, {11, 5, 1}, {11, -0.5f, 0}, {11, 0.5f, 1}, {14, 0, -1}};
    WaveDevice dev;
    if (Layout() == "headphones") {
        ALCint hrtf = 0;
        alcGetIntegerv(alcGetContextsDevice(alcGetCurrentContext()), ALC_HRTF_SOFT, 1, &hrtf);
        ASSERT_EQ(hrtf, 1) << "the headphone layout runs without HRTF";
    }
    Core.LoadSFX(11);
    Core.LoadSFX(14);
    dev.Run(100);
    std::vector<double> at;
    for (auto& c : cases) {
        at.push_back(dev.Mark());
        Core.PlaySFX(c.slot, 1, 1, c.pan);
        dev.Run(300);
    }
    Output out = dev.Stop();
    const bool surround = out.channels == 6;
    double centred = 0;   // level of the mono effect at pan 0
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        std::string what = "layout " + Layout() + ", slot " + std::to_string(c.slot) + ", pan " + std::to_string(c.pan);
        // Onset on any channel (late when the mixer runs behind), then the
        // level of each channel over 60 ms of the 100 ms tone.
        double onset = -1;
        for (double t = at[i] - 5; t < at[i] + 250 && onset < 0; t += 1) {
            for (int ch = 0; ch < out.channels && onset < 0; ch++)
                if (out.ChannelRms(ch, t, t + 1) > 300) onset = t;
        }
        ASSERT_GE(onset, 0) << what << ": not heard";
        std::vector<double> level(out.channels);
        double total = 0;
        for (int ch = 0; ch < out.channels; ch++) {
            level[ch] = out.ChannelRms(ch, onset + 20, onset + 80);
            total += level[ch] * level[ch];
        }
        double left = std::hypot(level[0], surround ? level[4] : 0), right = std::hypot(level[1], surround ? level[5] : 0);
        double front = std::sqrt(level[0] * level[0] + level[1] * level[1] + (surround ? level[2] * level[2] : 0));
        total = std::sqrt(total);
        switch (c.louder) {
            case 1: EXPECT_GT(right, 1.5 * left) << what; break;
            case 0: EXPECT_GT(left, 1.5 * right) << what; break;
            default: EXPECT_NEAR(left / right, 1, 0.05) << what; break;
        }
        if (c.slot == 11 && c.pan == 0) {
            centred = total;
            EXPECT_GT(total, 0.65 * rms) << what << ": a centred effect is not at full level";
            EXPECT_GT(front / total, 0.95) << what << ": a centred effect is not in front";
        }
        if (c.slot == 14) {
            double db = 20 * std::log10(total / centred);
            EXPECT_NEAR(db, 0, Layout() == "stereo" ? 1 : 2) << what << ": a stereo effect against the same in mono";
        }
    }
}

TEST(SfxOutput, ThirtySecondSoundReusesTheFirstSource) {
    Sound("12.wav", Wav16(Sine(4410, 1, 44.1, 12000), 1));
    Sound("13.wav", Wav16(std::vector<int16_t>(441, 0), 1));   // 10 ms of silence
    WaveDevice dev;
    Core.LoadSFX(12);
    Core.LoadSFX(13);
    Core.PlaySFX(12, 1, 1, 0, 1);                        // a tone looping on the first source
    for (int i = 0; i < 30; i++) Core.PlaySFX(13, 1);   // the other 30 sources, silently
    dev.Run(300);
    double before = dev.Mark();
    Core.PlaySFX(13, 1);                                 // the 32nd sound takes the first source again
    dev.Run(300);
    Output out = dev.Stop();
    EXPECT_GT(out.Rms(before - 150, before - 30), 1000) << "the loop stopped before the 32nd sound";
    EXPECT_LT(out.Peak(before + kLateMs, before + 250), 50) << "the loop still sounds after the 32nd sound";
}

TEST(SfxOutput, ReloadingASlotStopsEverySourcePlayingIt) {
    Sound("04.wav", Wav16(Sine(4410, 1, 44.1, 12000), 1));
    WaveDevice dev;
    Core.LoadSFX(4);
    Core.PlaySFX(4, 1, 1, 0, 1);
    Core.PlaySFX(4, 1, 1, 0, 1);
    dev.Run(300);
    double reload = dev.Mark();
    Core.LoadSFX(4);
    dev.Run(300);
    double replay = dev.Mark();
    Core.PlaySFX(4, 1, 1, 0, 0);   // the new buffer plays
    dev.Run(300);
    Output out = dev.Stop();
    EXPECT_NE(dev.log.find("Freeing Buffer 1\n"), std::string::npos) << dev.log;
    EXPECT_NE(dev.log.find("Freeing Buffer 2\n"), std::string::npos) << dev.log;
    EXPECT_EQ(dev.log.find("Error"), std::string::npos) << dev.log;
    EXPECT_GT(out.Rms(reload - 150, reload - 30), 1000);
    EXPECT_LT(out.Peak(reload + kLateMs, replay - 5), 50) << "a source still plays the reloaded slot";
    EXPECT_GT(out.Peak(replay - 5, replay + 150), 3000) << "the reloaded slot does not play";
}

// Checks that the stream sounds without a gap between fromMs and toMs:
// every 5 ms window keeps at least half the level of the first 100 ms.
static void ExpectNoGaps(const Output& out, double fromMs, double toMs) {
    double ref = out.Rms(fromMs, fromMs + 100);
    ASSERT_GT(ref, 500) << "no music heard";
    int gaps = 0;
    double firstGap = -1;
    for (double t = fromMs; t + 5 <= toMs; t += 5) {
        if (out.Rms(t, t + 5) < ref * 0.5) {
            if (firstGap < 0) firstGap = t;
            gaps++;
        }
    }
    EXPECT_EQ(gaps, 0) << "first gap at " << firstGap << " ms";
}

TEST(MusicOutput, WavStreamLoopsWithoutGapsFollowsVolumeAndStops) {
    // Four blocks of 16384 bytes holding a whole number of cycles, so the
    // loop joins smoothly; the data chunk's header must not be heard.
    Sound("loop.wav", Wav16(Sine(4 * 8192, 1, 64, 8000), 1));
    WaveDevice dev;
    double begin = dev.Mark();
    Core.PlayMusic("loop.wav");
    dev.Run(1700);   // more than two passes of 743 ms
    double quiet = dev.Mark();
    Core.MusicVolume(0.5f);
    Core.MusicVol = 0.7f;
    dev.Run(400);
    double stop = dev.Mark();
    Core.StopMusic();
    dev.Run(300);
    Output out = dev.Stop();
    double onset = out.Onset(begin - 5, 500);
    ASSERT_GE(onset, 0) << "no music heard";
    EXPECT_LT(onset, begin + kLateMs);
    ExpectNoGaps(out, onset + 20, quiet);
    EXPECT_LT(out.Peak(onset, quiet), out.Rms(onset + 20, quiet) * std::sqrt(2.0) * 1.15)
        << "a click: something other than samples was played";
    EXPECT_NEAR(out.Rms(quiet + 100, stop) / out.Rms(onset + 20, quiet), 0.35, 0.03);
    EXPECT_LT(out.Peak(stop + kLateMs, stop + 250), 50) << "music still heard after StopMusic";
    EXPECT_EQ(ASys.MusicPlaying, 0);
}

TEST(MusicOutput, OggStreamLoopsWithoutGaps) {
    TempDir tmp;
    std::string ogg = tmp.path + "/m.ogg";
    ASSERT_TRUE(WriteOgg(ogg, Sine(207 * 64, 2, 64, 8000), 2, kRate));   // 0.3 s
    Sound("m.ogg", ReadFile(ogg));
    WaveDevice dev;
    double begin = dev.Mark();
    Core.PlayMusic("m.ogg", 1);
    dev.Run(1300);   // four passes
    double stop = dev.Mark();
    Core.StopMusic();
    dev.Run(300);
    Output out = dev.Stop();
    double onset = out.Onset(begin - 5, 500);
    ASSERT_GE(onset, 0) << "no music heard";
    ExpectNoGaps(out, onset + 20, stop);
    EXPECT_LT(out.Peak(stop + kLateMs, stop + 250), 50) << "music still heard after StopMusic";
}

TEST(MusicOutput, NonLoopingWavPlaysToItsLastFrameThenEnds) {
    // Three whole blocks and a remainder of 3000 bytes; then a file shorter
    // than one block.
    struct Case {
        const char* name;
        int frames;
    } cases[] = {{"once.wav", 3 * 8192 + 1500}, {"short.wav", 3000}};
    for (auto& c : cases) Sound(c.name, Wav16(Sine(c.frames, 1, 64, 8000), 1));
    WaveDevice dev;
    std::vector<double> at;
    for (auto& c : cases) {
        at.push_back(dev.Mark());
        Core.PlayMusic(c.name, 0);
        dev.RunUntilWritten(at.back() + c.frames * 1000.0 / kRate + 250);
        EXPECT_EQ(ASys.MusicPlaying, 0) << c.name;
    }
    Output out = dev.Stop();
    for (size_t i = 0; i < std::size(cases); i++) {
        double ms = cases[i].frames * 1000.0 / kRate;
        double onset = out.Onset(at[i] - 5, 500);
        ASSERT_GE(onset, 0) << cases[i].name << ": no music heard";
        ExpectNoGaps(out, onset + 20, onset + ms - 20);
        EXPECT_NEAR(LastLoud(out, onset, onset + ms + 250, 500) - onset, ms, 5) << cases[i].name << ": length";
    }
}

TEST(MusicOutput, LoopingWavPlaysItsLastPartialBlockEveryPass) {
    // Two whole blocks at one level, then half a block at twice that level,
    // whole cycles throughout: the loud half block is heard on every pass,
    // and the passes follow each other at the length of the file.
    std::vector<int16_t> s = Sine(2 * 8192, 1, 64, 4000), tail = Sine(4096, 1, 64, 8000);
    s.insert(s.end(), tail.begin(), tail.end());
    Sound("partial.wav", Wav16(s, 1));
    Sound("tiny.wav", Wav16(Sine(640, 1, 64, 8000), 1));   // 1280 bytes, looped
    WaveDevice dev;
    double begin = dev.Mark();
    Core.PlayMusic("partial.wav");
    dev.RunUntilWritten(begin + 1450);   // three passes of 464 ms
    double stopPartial = dev.Mark();
    Core.StopMusic();
    dev.Run(150);
    double tiny = dev.Mark();
    Core.PlayMusic("tiny.wav");
    dev.RunUntilWritten(tiny + 600);
    double stop = dev.Mark();
    Core.StopMusic();
    dev.Run(200);
    Output out = dev.Stop();

    const double passMs = s.size() * 1000.0 / kRate, tailMs = tail.size() * 1000.0 / kRate;
    double onset = out.Onset(begin - 5, 500);
    ASSERT_GE(onset, 0) << "no music heard";
    ExpectNoGaps(out, onset + 20, stopPartial);
    // Starts and ends of the loud spans, in 2 ms windows.
    double quiet = out.Rms(onset + 20, onset + 120);
    std::vector<double> rise, fall;
    bool loud = false;
    for (double t = onset; t + 2 < stopPartial; t += 2) {
        bool now = out.Rms(t, t + 2) > 1.5 * quiet;
        if (now && !loud) rise.push_back(t);
        if (!now && loud) fall.push_back(t);
        loud = now;
    }
    ASSERT_GE(rise.size(), 3u) << "the last partial block is not heard on every pass";
    ASSERT_GE(fall.size(), 2u);
    EXPECT_NEAR(rise[0] - onset, passMs - tailMs, 4) << "the first pass";
    for (size_t i = 0; i + 1 < rise.size(); i++) EXPECT_NEAR(rise[i + 1] - rise[i], passMs, 4) << "pass " << i + 1;
    for (size_t i = 0; i < fall.size() && i < rise.size(); i++) EXPECT_NEAR(fall[i] - rise[i], tailMs, 4) << "pass " << i;

    // Data shorter than one block loops without gaps.
    double tinyOnset = out.Onset(tiny - 5, 500);
    ASSERT_GE(tinyOnset, 0) << "a looping file under one block is not heard";
    ExpectNoGaps(out, tinyOnset + 20, stop);
}

TEST(MusicOutput, ResumesWhereItWasAfterRunningDry) {
    // Ten blocks, each louder than the one before: heard again after the
    // pause, an earlier block would show as a drop in level.
    std::vector<int16_t> s;
    for (int k = 0; k < 10; k++) {
        std::vector<int16_t> block = Sine(8192, 1, 64, 1400.0 * (k + 1));
        s.insert(s.end(), block.begin(), block.end());
    }
    Sound("steps.wav", Wav16(s, 1));
    WaveDevice dev;
    Core.PlayMusic("steps.wav", 0);
    dev.Run(300);
    ASys.SleepMs(1200);   // no handler calls: the four queued blocks play out
    dev.Run(2000);
    Output out = dev.Stop();
    double onset = out.Onset(0, 200);
    ASSERT_GE(onset, 0) << "no music heard";
    // Levels of 20 ms windows; a window next to a gap (the pause, or a short
    // underrun on a busy machine) is partly silent and is left out.
    std::vector<double> r;
    for (double t = onset; t + 20 < out.LengthMs(); t += 20) r.push_back(out.Rms(t, t + 20));
    auto nearGap = [&](double t) {
        for (double u = t - 20; u < t + 40; u += 2)
            if (out.Rms(u, u + 2) < 200) return true;
        return false;
    };
    double level = 0, loudest = 0;
    for (size_t i = 1; i + 1 < r.size(); i++) {
        if (nearGap(onset + 20 * i)) continue;
        EXPECT_GT(r[i], level * 0.95) << "level fell at " << onset + 20 * i << " ms: a block was played again";
        level = std::max(level, r[i]);
        loudest = std::max(loudest, r[i]);
    }
    EXPECT_NEAR(loudest / out.Rms(onset + 20, onset + 150), 10, 1) << "not every block was heard";
}
