// winmix, the mixer that answers OpenAL's calls on Windows, driven here
// through those calls with frames pulled by the test: levels and placement
// as the Linux build's OpenAL library gives them, pitch, looping, the
// streaming queue and OpenAL's error rules that the sound code relies on.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <string>
#include <vector>

#include "Mixer.h"
#include "Output.h"

// The test is the output: it pulls frames with winmix::Mix.
bool winmix::StartOutput(std::string& why) {
    why = "pulled by the test";
    return true;
}
void winmix::StopOutput() {}

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979;

// A 441 Hz tone of amplitude 0.5, mono or left-only stereo, 16-bit.
std::vector<short> Tone(int frames, bool stereo, double hz = 441) {
    std::vector<short> s((size_t)frames * (stereo ? 2 : 1));
    for (int i = 0; i < frames; i++) {
        short v = (short)std::lrint(16384 * std::sin(2 * kPi * hz * i / kRate));
        if (stereo) s[2 * i] = v;
        else s[i] = v;
    }
    return s;
}

double Db(double amplitude) { return 20 * std::log10(amplitude); }

// Peak-equivalent level (RMS x sqrt 2) of one channel of stereo frames.
double Level(const std::vector<float>& f, int ch) {
    double sum = 0;
    size_t n = f.size() / 2;
    for (size_t i = 0; i < n; i++) sum += (double)f[2 * i + ch] * f[2 * i + ch];
    return n ? std::sqrt(2 * sum / n) : 0;
}

// Crossings of zero upwards per second on channel ch.
double Frequency(const std::vector<float>& f, int ch) {
    int up = 0;
    size_t n = f.size() / 2;
    for (size_t i = 1; i < n; i++)
        if (f[2 * (i - 1) + ch] < 0 && f[2 * i + ch] >= 0) up++;
    return up * (double)kRate / n;
}

std::vector<float> Pull(int frames) {
    std::vector<float> f((size_t)frames * 2);
    winmix::Mix(f.data(), frames, kRate);
    return f;
}

class Winmix : public ::testing::Test {
protected:
    ALCdevice* dev = nullptr;
    ALCcontext* ctx = nullptr;
    void SetUp() override {
        dev = alcOpenDevice(nullptr);
        ASSERT_NE(dev, nullptr);
        ctx = alcCreateContext(dev, nullptr);
        ASSERT_NE(ctx, nullptr);
        ASSERT_TRUE(alcMakeContextCurrent(ctx));
        // The listener as the sound code places it.
        ALfloat orientation[6] = {0, 0, 1, 0, 1, 0};
        alListener3f(AL_POSITION, 0, 0, 1);
        alListenerfv(AL_ORIENTATION, orientation);
        ASSERT_EQ(alGetError(), AL_NO_ERROR);
    }
    void TearDown() override {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(ctx);
        alcCloseDevice(dev);
    }
    ALuint Buffer(const std::vector<short>& s, bool stereo) {
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(), (ALsizei)(s.size() * 2), kRate);
        return b;
    }
    ALuint Source() {
        ALuint s = 0;
        alGenSources(1, &s);
        return s;
    }
};

// Levels measured from the Linux build's OpenAL library (wave output) for
// the sound code's placement of pan p: one unit ahead, p to the side.
TEST_F(Winmix, PanLevelsMatchTheLinuxBuild) {
    struct Case {
        float pan;
        double left, right;   // dBFS for a tone of amplitude 0.5
    } cases[] = {
        {0.0f, -10.521, -10.521}, {0.2f, -13.212, -8.837}, {0.5f, -18.925, -7.965},
        {0.8f, -26.112, -8.392},  {1.0f, -31.568, -9.044}, {-1.0f, -9.044, -31.568},
    };
    ALuint buf = Buffer(Tone(kRate, false), false);
    ALuint src = Source();
    for (const Case& c : cases) {
        alSourceStop(src);
        alSourcei(src, AL_BUFFER, (ALint)buf);
        alSource3f(src, AL_POSITION, -c.pan, 0, 2);
        alSourcePlay(src);
        std::vector<float> f = Pull(kRate / 2);
        EXPECT_NEAR(Db(Level(f, 0)), c.left, 0.05) << "left at pan " << c.pan;
        EXPECT_NEAR(Db(Level(f, 1)), c.right, 0.05) << "right at pan " << c.pan;
    }
    // A stereo buffer plays straight to the sides, wherever it is placed.
    ALuint st = Buffer(Tone(kRate, true), true);
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, (ALint)st);
    alSource3f(src, AL_POSITION, -1, 0, 2);
    alSourcef(src, AL_GAIN, 0.5f);
    alSourcePlay(src);
    std::vector<float> f = Pull(kRate / 2);
    EXPECT_NEAR(Db(Level(f, 0)), -6.021 - 6.021, 0.05);
    EXPECT_LT(Level(f, 1), 1e-6);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(Winmix, PitchLoopingAndTheEnd) {
    ALuint src = Source();
    ALuint buf = Buffer(Tone(kRate / 10, false), false);   // 100 ms
    alSourcei(src, AL_BUFFER, (ALint)buf);
    alSourcef(src, AL_PITCH, 2);
    alSourcei(src, AL_LOOPING, AL_TRUE);
    alSourcePlay(src);
    std::vector<float> f = Pull(kRate);   // a second: looped ten times over at double speed
    EXPECT_NEAR(Frequency(f, 0), 882, 5);
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING) << "a looping source goes on";
    alSourcei(src, AL_LOOPING, AL_FALSE);
    Pull(kRate / 10);
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED) << "without looping it stops at its end";
    EXPECT_LT(Level(Pull(1000), 0), 1e-6);
}

// The music stream: buffers queued, played in order, counted as processed
// and unqueued for refilling; the error rules the sound code relies on.
TEST_F(Winmix, StreamingQueueAndErrors) {
    ALuint src = Source();
    ALuint bufs[3];
    alGenBuffers(3, bufs);
    double hz[3] = {441, 882, 1764};
    for (int i = 0; i < 3; i++) {
        std::vector<short> t = Tone(kRate / 10, false, hz[i]);
        alBufferData(bufs[i], AL_FORMAT_MONO16, t.data(), (ALsizei)(t.size() * 2), kRate);
    }
    ALuint got = 0;
    alSourceUnqueueBuffers(src, 1, &got);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE) << "nothing queued, nothing to unqueue";
    alSourceQueueBuffers(src, 3, bufs);
    alBufferData(bufs[0], AL_FORMAT_MONO16, "\0\0", 2, kRate);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION) << "a queued buffer cannot be refilled";
    alDeleteBuffers(1, &bufs[1]);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION) << "a queued buffer cannot be deleted";
    alSourcePlay(src);
    for (int i = 0; i < 3; i++) {
        std::vector<float> f = Pull(kRate / 10);
        EXPECT_NEAR(Frequency(f, 0), hz[i], 15) << "buffer " << i << " in its turn";
        ALint processed = 0;
        alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
        EXPECT_EQ(processed, i < 2 ? i + 1 : 3) << "after buffer " << i;
    }
    alSourceUnqueueBuffers(src, 1, &got);
    EXPECT_EQ(got, bufs[0]) << "the oldest comes back first";
    alSourceQueueBuffers(src, 1, &got);   // refilled and queued again
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED) << "a stream that ran dry stops";
    alSourcePlay(src);
    EXPECT_NEAR(Frequency(Pull(kRate / 10), 0), 882, 15) << "playing again starts at the first queued buffer";
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alSourceQueueBuffers(src, 1, &got);
    alSourcei(src, AL_BUFFER, (ALint)bufs[0]);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION) << "a playing source keeps its buffers";
}

}  // namespace
