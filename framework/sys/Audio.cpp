// Audio.cpp - the OpenAL side of sound: device start-up and shutdown, the
// WAV reader, sample slots played on rotating sources, and the music stream
// on the last source.
//
// Notes: with no sound device every call still reads and checks its files
// and logs as usual, but no OpenAL call is made (there is no context to
// make it on), so the game runs silently.
//
// Index
//   [SECTION] Globals of the platform layer
//   [SECTION] WAV reading
//   [SECTION] Device start-up and shutdown
//   [SECTION] Sound slots and effects
//   [SECTION] Music stream
#include <AL/al.h>
#include <AL/alc.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AudioWav.h"
#include "FileHelpers.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Globals of the platform layer
//------------------------------------------------------------------------
constexpr int kSources = 32;
constexpr int kEffectSources = 31;     // sources 0..30 rotate for effects
constexpr int kMusicSource = 31;
constexpr int kMusicBuffers = 4;
constexpr int kOggBlockShorts = 16384; // 32 KB of 16-bit samples per refill
constexpr int kWavBlockBytes = 16384;

enum { kMusicNone = 0, kMusicWav = 1, kMusicOgg = 2 };

static ALCdevice* ALdev = nullptr;
static ALCcontext* ALctx = nullptr;
static ALuint ALsource[kSources];
static int ALsourcebuffer[kSources];
static int ALChannel = 0;
static ALuint ALbuffer[kSoundSlots];
static int ALbufferActive[kSoundSlots];
static ALuint MusicBuffer[kMusicBuffers];
static int MusicBufferTick = 0;
static int MusicBufferStats[10];
static FILE* MusicFile = nullptr;
static long MusicFileBegin = 0;
static long MusicFileEnd = 0;          // end of the WAV stream's sample data
static stb_vorbis* OggFile = nullptr;

// True while there is a current context to make OpenAL calls on.
static bool AudioReady() { return ALctx != nullptr; }

static void LogF(const char* format, int v) { ASys.Debuglog(ASys.fstrSys(format, v)); }

// Clamps v to lo..hi; NaN becomes lo.
static float Clamp(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

//------------------------------------------------------------------------
// [SECTION] WAV reading
//------------------------------------------------------------------------
int WavALFormat(int channels, int bytesPerSample) {
    if (channels == 1 && bytesPerSample == 1) return AL_FORMAT_MONO8;
    if (channels == 2 && bytesPerSample == 1) return AL_FORMAT_STEREO8;
    if (channels == 1 && bytesPerSample == 2) return AL_FORMAT_MONO16;
    if (channels == 2 && bytesPerSample == 2) return AL_FORMAT_STEREO16;
    return 0;
}

int ReadWavHeader(FILE* f, WavFormat* fmt) {
    *fmt = WavFormat();
    if (strcmp(readTag(f), "RIFF") != 0) return 0;
    readInt(f);   // file size - 8: not trusted
    if (strcmp(readTag(f), "WAVE") != 0) return 0;
    if (strcmp(readTag(f), "fmt ") != 0) return 0;
    int chunk = readInt(f);
    if (readShort(f) != 1) return 0;
    fmt->channels = readShort(f);
    fmt->rate = readInt(f);
    readInt(f);   // byte rate
    readShort(f); // block align
    fmt->bits = readShort(f);
    if (chunk > 16) skipBytes(chunk - 16, f);
    fmt->sampleFormat = WavALFormat(fmt->channels, fmt->bits / 8);
    return 1;
}

// Bytes from the current position to the end of the file.
static long BytesLeft(FILE* f) {
    long here = ftell(f);
    if (here < 0 || fseek(f, 0, SEEK_END) != 0) return 0;
    long end = ftell(f);
    fseek(f, here, SEEK_SET);
    return end > here ? end - here : 0;
}

// Reads the next chunk's tag and size. Returns 0 at the end of the file or
// when the declared size is more than the file has left (nothing can follow).
static int NextChunk(FILE* f, char tag[5], long* size) {
    const char* t = readTag(f);
    if (!t[0]) return 0;
    memcpy(tag, t, 5);
    int s = readInt(f);   // kShortRead (negative) at the end
    if (s < 0 || (long)s > BytesLeft(f)) return 0;
    *size = s;
    return 1;
}

void ReadWavChunks(FILE* f, const std::function<void(const unsigned char* data, int size)>& take) {
    char tag[5];
    long size = 0;
    std::vector<unsigned char> block;
    while (NextChunk(f, tag, &size)) {
        if (strcmp(tag, "data") != 0) {
            skipBytes(size, f);
            continue;
        }
        block.resize((size_t)size + 1);
        if ((long)fread(block.data(), 1, (size_t)size, f) == size) take(block.data(), (int)size);
        block.clear();
        block.shrink_to_fit();
    }
}

int FindWavData(FILE* f, long* begin, long* size) {
    char tag[5];
    long s = 0;
    while (NextChunk(f, tag, &s)) {
        if (strcmp(tag, "data") == 0) {
            *begin = ftell(f);
            *size = s;
            return 1;
        }
        skipBytes(s, f);
    }
    return 0;
}

//------------------------------------------------------------------------
// [SECTION] Device start-up and shutdown
//------------------------------------------------------------------------
// Opens the default device and context, creates the 32 sources and the four
// music buffers, and places the listener. Without a device it logs once
// and leaves audio off.
void ZOLTSys::InitAudio() {
    AudioEnabled = 0;
    ALChannel = 0;
    for (int i = 0; i < kSources; i++) ALsourcebuffer[i] = -1;
    for (int i = 0; i < kSoundSlots; i++) ALbufferActive[i] = 0;

    ALdev = alcOpenDevice(nullptr);
    if (!ALdev) {
        Debuglog("Audio Device Error");
        return;
    }
    ALCcontext* ctx = alcCreateContext(ALdev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        Debuglog("Audio Context Issue");
        return;
    }
    ALctx = ctx;
    Debuglog("OpenAL Audio Engaged!");
    AudioEnabled = 1;
    alGetError();
    alGenSources(kSources, ALsource);
    for (int i = 0; i < kMusicBuffers; i++) alGenBuffers(1, &MusicBuffer[i]);
    if (alGetError() != AL_NO_ERROR) {
        Debuglog("Error with Audio Buffers");
        AudioEnabled = 0;
    }

    // Facing +z from z = 1, so a source at negative x is heard on the right.
    ALfloat orientation[6] = {0, 0, 1, 0, 1, 0};
    alListener3f(AL_POSITION, 0, 0, 1);
    alListener3f(AL_VELOCITY, 0, 0, 0);
    alListenerfv(AL_ORIENTATION, orientation);
}

// Releases the music file and decoder of the last stream, if any.
static void ReleaseMusicFile() {
    if (OggFile) stb_vorbis_close(OggFile);
    OggFile = nullptr;
    if (MusicFile) fclose(MusicFile);
    MusicFile = nullptr;
}

// Frees sources, slot buffers, music buffers, the context and the device.
// (Close logs "Closing OpenAL Audio" before calling this.)
void ZOLTSys::CloseAudio() {
    ReleaseMusicFile();
    MusicPlaying = kMusicNone;
    MusicBufferTo = 0;
    if (AudioReady()) {
        alDeleteSources(kSources, ALsource);
        for (int i = 0; i < kSoundSlots; i++) {
            if (ALbufferActive[i] == 1) alDeleteBuffers(1, &ALbuffer[i]);
        }
        alDeleteBuffers(kMusicBuffers, MusicBuffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(ALctx);
    }
    if (ALdev) alcCloseDevice(ALdev);
    ALctx = nullptr;
    ALdev = nullptr;
    AudioEnabled = 0;
    for (int i = 0; i < kSoundSlots; i++) ALbufferActive[i] = 0;
    for (int i = 0; i < kSources; i++) ALsourcebuffer[i] = -1;
}

//------------------------------------------------------------------------
// [SECTION] Sound slots and effects
//------------------------------------------------------------------------
// Gives the slot a new buffer (stopping every source that plays the old one)
// and fills it from the WAV file at path. Slots outside 0..104 are ignored.
void ZOLTSys::GetWAV(int slot, const char* path) {
    if (slot < 0 || slot >= kSoundSlots) {
        LogF("Sound slot %i out of range", slot);
        return;
    }
    if (AudioReady()) {
        alGetError();
        for (int i = 0; i < kSources; i++) {
            if (ALsourcebuffer[i] != slot) continue;
            LogF("Freeing Buffer %i", i);
            alSourceStop(ALsource[i]);
            ALsourcebuffer[i] = -1;
            // Detach by clearing AL_BUFFER: a source given one buffer is not
            // a queue, and unqueueing from it fails and keeps the buffer held.
            alSourcei(ALsource[i], AL_BUFFER, 0);
            ALenum err = alGetError();
            if (err != AL_NO_ERROR) LogF("Source->Buffer Error %i", err);
        }
        if (ALbufferActive[slot] == 1) {
            alDeleteBuffers(1, &ALbuffer[slot]);
            ALbufferActive[slot] = 0;
            ALenum err = alGetError();
            if (err != AL_NO_ERROR) LogF("Delete Buffer Error %i", err);
        }
        alGenBuffers(1, &ALbuffer[slot]);
        ALbufferActive[slot] = 1;
        ALenum err = alGetError();
        if (err != AL_NO_ERROR) LogF("Generate Buffer Error %i", err);
    }

    FILE* f = fopen(path, "rb");
    if (!f) {
        Debuglog("Error Opening Wave");
        return;
    }
    WavFormat fmt;
    if (ReadWavHeader(f, &fmt)) {
        ReadWavChunks(f, [&](const unsigned char* data, int size) {
            LogF("     Load %i bytes", size);
            // An unsupported layout is refused the way OpenAL refuses it,
            // whether or not a device is there to ask.
            if (fmt.sampleFormat == 0) {
                LogF("Post Error %i", AL_INVALID_ENUM);
            } else if (AudioReady()) {
                alBufferData(ALbuffer[slot], fmt.sampleFormat, data, size, fmt.rate);
                ALenum err = alGetError();
                if (err != AL_NO_ERROR) LogF("Post Error %i", err);
            }
        });
    }
    fclose(f);
}

// Starts the slot's sound on the next effect source, whatever that source
// was playing. Pitch 0.25..16, gain 0..1, pan -1 (left) .. 1 (right); loop 1
// repeats until the source is taken again.
void ZOLTSys::PlayWAV(int slot, float pitch, float gain, float pan, int loop) {
    if (slot < 0 || slot >= kSoundSlots || ALbufferActive[slot] != 1 || !AudioReady()) return;
    ALChannel = (ALChannel + 1) % kEffectSources;
    ALuint src = ALsource[ALChannel];
    ALsourcebuffer[ALChannel] = slot;
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, (ALint)ALbuffer[slot]);
    alSourcef(src, AL_PITCH, Clamp(pitch, 0.25f, 16));
    alSourcef(src, AL_GAIN, Clamp(gain, 0, 1));
    alSource3f(src, AL_POSITION, -Clamp(pan, -1, 1), 0, 0);
    alSourcei(src, AL_LOOPING, loop == 1 ? AL_TRUE : AL_FALSE);
    alSourcePlay(src);
}

//------------------------------------------------------------------------
// [SECTION] Music stream
//------------------------------------------------------------------------
// Stops the music source and takes the four buffers off its queue.
static void DetachMusicBuffers() {
    if (!AudioReady()) return;
    ALuint src = ALsource[kMusicSource];
    alSourceStop(src);
    for (int i = 0; i < kMusicBuffers; i++) {
        ALuint b = 0;
        alSourceUnqueueBuffers(src, 1, &b);
    }
    alGetError();   // buffers that were never queued cannot be unqueued
}

// Sets pitch, gain and position of the music source from the music settings.
static void ApplyMusicSettings(const ZOLTSys& sys) {
    if (!AudioReady()) return;
    ALuint src = ALsource[kMusicSource];
    alSourcef(src, AL_PITCH, sys.MusicSet[1]);
    alSourcef(src, AL_GAIN, sys.MusicSet[2] * sys.MusicVolB);
    alSource3f(src, AL_POSITION, -sys.MusicSet[3], 0, 0);
}

// Common start of a stream: state reset and the first refill, then play.
static void StartStream(ZOLTSys& sys, int kind, const char* errText) {
    sys.MusicSet[1] = 1;
    sys.MusicSet[2] = 1;
    sys.MusicSet[3] = 0;
    MusicBufferTick = -3;
    sys.MusicBufferTo = 0;
    sys.MusicPlaying = kind;
    if (!AudioReady()) return;
    sys.HandleMusicSys();
    alSourcePlay(ALsource[kMusicSource]);
    if (alGetError() != AL_NO_ERROR) fputs(errText, stderr);
}

// Opens path and starts streaming it as Ogg Vorbis on the music source.
// A file that is not Ogg Vorbis, or has more than two channels, starts nothing.
void ZOLTSys::PlayMusic_Ogg_Sys(const char* path, int loop) {
    DetachMusicBuffers();
    ReleaseMusicFile();
    MusicPlaying = kMusicNone;
    MusicBufferTo = 0;
    MusicLoop = loop;
    MusicFile = fopen(path, "rb");
    if (!MusicFile) {
        Debuglog("Error Opening Ogg");
        return;
    }
    int err = 0;
    OggFile = stb_vorbis_open_file(MusicFile, 0, &err, nullptr);
    if (!OggFile) {
        Debuglog(fstrSys("Not an Ogg Vorbis stream - %s", path));
        ReleaseMusicFile();
        return;
    }
    stb_vorbis_info info = stb_vorbis_get_info(OggFile);
    int format = WavALFormat(info.channels, 2);
    if (format == 0) {
        Debuglog(fstrSys("Unsupported Ogg channel count %i", info.channels));
        ReleaseMusicFile();
        return;
    }
    MusicBufferStats[1] = format;
    MusicBufferStats[4] = (int)info.sample_rate;
    MusicBufferStats[5] = info.channels;
    StartStream(*this, kMusicOgg, "Error Opening OGG stream :(\n");
}

// Opens path and streams the content of its first "data" chunk as raw PCM on
// the music source. A file that fails the header checks starts nothing.
void ZOLTSys::PlayMusic_Wav_Sys(const char* path, int loop) {
    DetachMusicBuffers();
    ReleaseMusicFile();
    MusicPlaying = kMusicNone;
    MusicBufferTo = 0;
    MusicLoop = loop;
    MusicFile = fopen(path, "rb");
    if (!MusicFile) {
        Debuglog(fstrSys("Error Opening Wave - %s", path));
        return;
    }
    WavFormat fmt;
    long begin = 0, size = 0;
    if (!ReadWavHeader(MusicFile, &fmt) || fmt.sampleFormat == 0 || fmt.rate <= 0 ||
        !FindWavData(MusicFile, &begin, &size)) {
        Debuglog(fstrSys("Wave music header not usable - %s", path));
        ReleaseMusicFile();
        return;
    }
    MusicFileBegin = begin;
    MusicFileEnd = begin + size;
    MusicBufferStats[1] = fmt.sampleFormat;
    MusicBufferStats[4] = fmt.rate;
    MusicBufferStats[5] = fmt.channels;
    StartStream(*this, kMusicWav, "Error Opening WAV stream :(\n");
}

// Stops the music at once and releases its file.
void ZOLTSys::StopMusicSys() {
    DetachMusicBuffers();
    if (AudioReady()) alSourceStop(ALsource[kMusicSource]);
    ReleaseMusicFile();
    MusicPlaying = kMusicNone;
    MusicBufferTo = 0;
}

// Fetches the next block of the stream into block. Returns its size in
// bytes; 0 at the end of the stream (after rewinding when looping).
static int FetchMusicBlock(ZOLTSys& sys, std::vector<char>& block) {
    int got = 0;
    bool atEnd = false;
    if (sys.MusicPlaying == kMusicOgg) {
        block.resize(kOggBlockShorts * 2);
        int ch = MusicBufferStats[5];
        int frames = stb_vorbis_get_samples_short_interleaved(OggFile, ch, (short*)block.data(), kOggBlockShorts);
        got = frames * ch * 2;
        atEnd = frames <= 0;
    } else {
        // A remainder shorter than one block at the end is not played.
        block.resize(kWavBlockBytes);
        long pos = ftell(MusicFile);
        if (pos >= 0 && MusicFileEnd - pos >= kWavBlockBytes &&
            fread(block.data(), 1, kWavBlockBytes, MusicFile) == (size_t)kWavBlockBytes) {
            got = kWavBlockBytes;
        } else {
            atEnd = true;
        }
    }
    if (atEnd) {
        if (sys.MusicLoop == 1) {
            if (sys.MusicPlaying == kMusicOgg) stb_vorbis_seek_start(OggFile);
            else fseek(MusicFile, MusicFileBegin, SEEK_SET);
        } else {
            sys.MusicPlaying = kMusicNone;
        }
    }
    return got;
}

// Tops up at most one buffer of the stream: the first four at once, then one
// each time OpenAL has finished playing one. Then applies the music settings
// and restarts the source if it ran dry, going on where the stream was.
void ZOLTSys::HandleMusicSys() {
    if (!AudioReady() || MusicPlaying == kMusicNone) return;
    ALuint src = ALsource[kMusicSource];
    ALint processed = 0, state = 0;
    alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED && MusicBufferTick > 0) {
        // Ran dry (no handler calls for a while): playing again would start
        // over from the played buffers still queued, so drop them all and
        // fill the four anew as at the start of a stream.
        for (ALint i = 0; i < processed; i++) {
            ALuint b = 0;
            alSourceUnqueueBuffers(src, 1, &b);
        }
        alGetError();
        MusicBufferTick = -3;
        MusicBufferTo = 0;
    }
    if (processed > 0 || MusicBufferTick <= 0) {
        std::vector<char> block;
        int bytes = FetchMusicBlock(*this, block);
        if (bytes > 0) {
            ALuint buf = MusicBuffer[MusicBufferTo];
            ALuint done = 0;
            alSourceUnqueueBuffers(src, 1, &done);
            if (alGetError() == AL_NO_ERROR && done != 0) buf = done;
            alBufferData(buf, MusicBufferStats[1], block.data(), bytes, MusicBufferStats[4]);
            alSourceQueueBuffers(src, 1, &buf);
            MusicBufferTo = (MusicBufferTo + 1) % kMusicBuffers;
            MusicBufferTick++;
            ALenum err = alGetError();
            if (err != AL_NO_ERROR) LogF("Buffer Error %i", err);
        }
        ApplyMusicSettings(*this);
        if (state != AL_PLAYING) alSourcePlay(src);
        return;
    }
    ApplyMusicSettings(*this);
}
