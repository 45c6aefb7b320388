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

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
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
static int MusicFrameBytes = 1;        // bytes of one frame of the WAV stream
static stb_vorbis* OggFile = nullptr;
// Every allocation of the open decoder comes from this block, so a file
// that fails part-way through its set-up leaves nothing behind once the
// block goes. It starts small and grows while a file's set-up needs more.
static std::vector<char> OggMemory;
constexpr int kOggMemoryFirst = 256 << 10;
constexpr int kOggMemoryMost = 64 << 20;
// Decoded float samples of one refill, before they become 16-bit.
static std::vector<float> OggFloats;
// What was asked for while there was no device, for a device opened late.
static std::string SoundPath[kSoundSlots];
static std::string WantedMusic;
static int WantedMusicLoop = 0;

// True while there is a current context to make OpenAL calls on.
static bool AudioReady() { return ALctx != nullptr; }

// The listener stands at (0, 0, kListenerZ) facing +z with +y up, so its
// right is -x.
constexpr float kListenerZ = 1;
// OpenAL mixes a stereo buffer straight to the left and right outputs, while
// a centred mono source is spread over both at about 0.6 of its level; a
// stereo effect is turned down by that much so it sounds as loud as the
// same effect in mono.
constexpr float kStereoEffectGain = 0.6f;

// Places a source for pan -1 (left) .. 1 (right): one unit in front of the
// listener and moved sideways by the pan. Pan 0 is straight ahead at the
// reference distance, so at full level; pan 1 lies 45 degrees to the right
// and slightly further away.
static void PlaceSource(ALuint src, float pan) { alSource3f(src, AL_POSITION, -pan, 0, kListenerZ + 1); }

static void LogF(const char* format, int v) { ASys.Debuglog(ASys.fstrSys(format, v)); }

// Clamps v to lo..hi; NaN becomes lo.
static float Clamp(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

//------------------------------------------------------------------------
// [SECTION] WAV reading
//------------------------------------------------------------------------
constexpr int kWaveFormatPcm = 1;
constexpr int kWaveFormatFloat = 3;
constexpr int kWaveFormatExtensible = 0xfffe;
// The 14 bytes that follow the format tag in the sub-format of an
// extensible format chunk (the common base of the standard sub-formats).
static const unsigned char kSubFormatBase[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

int WavALFormat(int channels, int bytesPerSample) {
    if (channels == 1 && bytesPerSample == 1) return AL_FORMAT_MONO8;
    if (channels == 2 && bytesPerSample == 1) return AL_FORMAT_STEREO8;
    if (channels == 1 && bytesPerSample == 2) return AL_FORMAT_MONO16;
    if (channels == 2 && bytesPerSample == 2) return AL_FORMAT_STEREO16;
    return 0;
}

// The reason a format tag is refused.
static std::string FormatTagRefusal(int tag) {
    if (tag == kWaveFormatFloat) return "floating-point samples are not supported";
    char buf[64];
    snprintf(buf, sizeof buf, "sample format %i is not integer PCM", tag);
    return buf;
}

// Bytes from the current position to the end of the file.
static long BytesLeft(FILE* f) {
    long here = ftell(f);
    if (here < 0 || fseek(f, 0, SEEK_END) != 0) return 0;
    long end = ftell(f);
    fseek(f, here, SEEK_SET);
    return end > here ? end - here : 0;
}

static bool Printable(int c) { return c >= 0x20 && c <= 0x7e; }

// Skips the pad byte that follows a chunk of odd size. Some writers leave
// it out: when the next four bytes already read as a chunk tag, there is
// no pad byte to skip.
static void SkipPadByte(FILE* f) {
    long here = ftell(f);
    unsigned char next[4];
    size_t n = fread(next, 1, sizeof next, f);
    bool tagFollows = n == 4 && Printable(next[0]) && Printable(next[1]) && Printable(next[2]) && Printable(next[3]);
    fseek(f, here + (tagFollows ? 0 : 1), SEEK_SET);
}

int ReadWavHeader(FILE* f, WavFormat* fmt, std::string* why) {
    *fmt = WavFormat();
    why->clear();
    if (strcmp(readTag(f), "RIFF") != 0) {
        *why = "not a RIFF file";
        return 0;
    }
    readInt(f);   // file size - 8: not trusted
    if (strcmp(readTag(f), "WAVE") != 0) {
        *why = "not a WAVE file";
        return 0;
    }
    if (strcmp(readTag(f), "fmt ") != 0) {
        *why = "the format chunk does not come first";
        return 0;
    }
    int chunk = readInt(f);
    int tag = readShort(f);
    int channels = readShort(f);
    int rate = readInt(f);
    readInt(f);   // byte rate
    readShort(f); // block align: worked out from channels and sample size
    int bits = readShort(f);
    if (chunk < 16 || tag == kShortRead || channels == kShortRead || rate == kShortRead || bits == kShortRead) {
        *why = "the format chunk is cut short";
        return 0;
    }
    long extra = chunk - 16;
    if (tag == kWaveFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format: its first
        // two bytes are the real format tag.
        unsigned char ext[24];
        if (extra < 24 || fread(ext, 1, sizeof ext, f) != sizeof ext) {
            *why = "the extensible format chunk is cut short";
            return 0;
        }
        extra -= 24;
        tag = ext[8] | ext[9] << 8;
        if (memcmp(ext + 10, kSubFormatBase, sizeof kSubFormatBase) != 0) {
            *why = "unknown extensible sub-format";
            return 0;
        }
    }
    if (tag != kWaveFormatPcm) {
        *why = FormatTagRefusal(tag);
        return 0;
    }
    if (extra > 0 && skipBytes(extra, f) != extra) {
        *why = "the format chunk is cut short";
        return 0;
    }
    if (chunk & 1) SkipPadByte(f);
    fmt->channels = channels;
    fmt->rate = rate;
    fmt->bits = bits;
    fmt->frameBytes = channels * (bits / 8);
    fmt->sampleFormat = rate > 0 ? WavALFormat(channels, bits / 8) : 0;
    return 1;
}

// Reads the next chunk's tag and declared size (unsigned: streaming writers
// put 0xffffffff in a data chunk of unknown length). Returns 0 at the end
// of the file.
static int NextChunk(FILE* f, char tag[5], unsigned long* size) {
    const char* t = readTag(f);
    if (!t[0]) return 0;
    memcpy(tag, t, 5);
    unsigned char s[4];
    if (fread(s, 1, 4, f) != 4) return 0;
    *size = (unsigned long)s[0] | (unsigned long)s[1] << 8 | (unsigned long)s[2] << 16 | (unsigned long)s[3] << 24;
    return 1;
}

// Skips a chunk that is not sample data and its pad byte. Returns 0 when
// it runs past the end of the file, so nothing can follow it.
static int SkipChunk(FILE* f, unsigned long size) {
    if (size > (unsigned long)BytesLeft(f)) return 0;
    skipBytes((long)size, f);
    if (size & 1) SkipPadByte(f);
    return 1;
}

// The usable length of a data chunk declared as size: what the file holds,
// in whole frames. Describes a cut in note.
static long DataLength(FILE* f, const WavFormat& fmt, unsigned long size, std::string* note) {
    long left = BytesLeft(f);
    long n = size > (unsigned long)left ? left : (long)size;
    if (n > INT_MAX) n = INT_MAX;   // sizes are handed on as int
    if (fmt.frameBytes > 1) n -= n % fmt.frameBytes;
    if ((unsigned long)n != size) {
        char buf[160];
        snprintf(buf, sizeof buf, "data chunk of %lu bytes cut to %li (%s)", size, n,
                 size > (unsigned long)left ? "the file ends early" : "whole frames only");
        if (!note->empty()) *note += "; ";
        *note += buf;
    }
    return n;
}

int ReadWavChunks(FILE* f, const WavFormat& fmt, const std::function<void(const unsigned char* data, int size)>& take,
                  std::string* note) {
    note->clear();
    char tag[5];
    unsigned long size = 0;
    int found = 0;
    std::vector<unsigned char> block;
    while (NextChunk(f, tag, &size)) {
        if (strcmp(tag, "data") != 0) {
            if (!SkipChunk(f, size)) break;
            continue;
        }
        long start = ftell(f);
        long n = DataLength(f, fmt, size, note);
        block.resize((size_t)n + 1);
        if ((long)fread(block.data(), 1, (size_t)n, f) == n) {
            take(block.data(), (int)n);
            found++;
        }
        block.clear();
        block.shrink_to_fit();
        // Past the frames taken: the rest of the chunk and its pad byte.
        fseek(f, start, SEEK_SET);
        if (!SkipChunk(f, size)) break;
    }
    return found;
}

int FindWavData(FILE* f, const WavFormat& fmt, long* begin, long* size, std::string* note) {
    note->clear();
    char tag[5];
    unsigned long s = 0;
    while (NextChunk(f, tag, &s)) {
        if (strcmp(tag, "data") == 0) {
            *begin = ftell(f);
            *size = DataLength(f, fmt, s, note);
            return *size > 0;
        }
        if (!SkipChunk(f, s)) break;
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

    // Facing +z, so a source at negative x is heard on the right.
    ALfloat orientation[6] = {0, 0, 1, 0, 1, 0};
    alListener3f(AL_POSITION, 0, 0, kListenerZ);
    alListener3f(AL_VELOCITY, 0, 0, 0);
    alListenerfv(AL_ORIENTATION, orientation);
}

// Opens the device after start-up (a browser allows sound only after the
// player's first key press or click), then loads the sounds and starts
// the music that were asked for while there was none.
void ZOLTSys::StartAudioLate() {
    if (AudioReady()) return;
    InitAudio();
    if (!AudioReady()) return;
    for (int i = 0; i < kSoundSlots; i++)
        if (!SoundPath[i].empty()) GetWAV(i, std::string(SoundPath[i]).c_str());
    if (!WantedMusic.empty()) PlayMusic_Sys(std::string(WantedMusic).c_str(), WantedMusicLoop);
}

// Releases the music file and decoder of the last stream, if any.
static void ReleaseMusicFile() {
    if (OggFile) stb_vorbis_close(OggFile);
    OggFile = nullptr;
    std::vector<char>().swap(OggMemory);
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
    SoundPath[slot] = path ? path : "";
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

    FILE* f = OpenForReading(path);
    if (!f) {
        Debuglog(fstrSys("Error Opening Wave - %s", path));
        return;
    }
    WavFormat fmt;
    std::string why, note;
    if (!ReadWavHeader(f, &fmt, &why)) {
        Debuglog(fstrSys("Wave not loaded - %s: %s", path, why.c_str()));
        fclose(f);
        return;
    }
    int chunks = ReadWavChunks(f, fmt, [&](const unsigned char* data, int size) {
        LogF("     Load %i bytes", size);
        // An unsupported layout is refused the way OpenAL refuses it,
        // whether or not a device is there to ask.
        if (fmt.sampleFormat == 0) {
            Debuglog(fstrSys("Post Error %i - %s: unsupported layout: %i channels, %i bits, %i Hz", AL_INVALID_ENUM, path,
                             fmt.channels, fmt.bits, fmt.rate));
        } else if (AudioReady()) {
            alBufferData(ALbuffer[slot], fmt.sampleFormat, data, size, fmt.rate);
            ALenum err = alGetError();
            if (err != AL_NO_ERROR) Debuglog(fstrSys("Post Error %i - %s", err, path));
        }
    }, &note);
    if (!note.empty()) Debuglog(fstrSys("Wave data cut - %s: %s", path, note.c_str()));
    if (chunks == 0) Debuglog(fstrSys("Wave not loaded - %s: no sample data", path));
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
    ALint channels = 1;
    alGetBufferi(ALbuffer[slot], AL_CHANNELS, &channels);
    alSourcef(src, AL_GAIN, Clamp(gain, 0, 1) * (channels == 2 ? kStereoEffectGain : 1));
    PlaceSource(src, Clamp(pan, -1, 1));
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
    PlaceSource(src, sys.MusicSet[3]);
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

// Opens an Ogg Vorbis stream from f in memory of our own (OggMemory),
// giving the decoder more while it reports running out, up to a bound.
// The stream's second packet, its comment header, read from f (at most
// kOggCommentsMost bytes); false when it is not there whole.
constexpr size_t kOggCommentsMost = 16 << 20;
static bool ReadCommentPacket(FILE* f, std::string& packet) {
    packet.clear();
    int number = 0;
    for (int page = 0; page < 1000; page++) {
        unsigned char head[27], lace[255];
        if (fread(head, 1, 27, f) != 27 || memcmp(head, "OggS", 4) != 0) return false;
        size_t n = head[26];
        if (fread(lace, 1, n, f) != n) return false;
        for (size_t i = 0; i < n; i++) {
            if (number == 1) {
                size_t at = packet.size();
                packet.resize(at + lace[i]);
                if (packet.size() > kOggCommentsMost || fread(&packet[at], 1, lace[i], f) != lace[i]) return false;
            } else if (fseek(f, lace[i], SEEK_CUR) != 0) {
                return false;
            }
            if (lace[i] < 255 && number++ == 1) return true;
        }
    }
    return false;
}

// True when the comment header holds the lengths and the count it states.
// The decoder trusts them: a count beyond the packet has it allocate a
// table it cannot fill, and on failing it walks the table it never got.
static bool CommentsFit(const std::string& p) {
    size_t at = 7;   // packet type 3 and "vorbis"
    auto u32 = [&](uint32_t& v) {
        if (p.size() - at < 4) return false;
        v = (uint32_t)(unsigned char)p[at] | (uint32_t)(unsigned char)p[at + 1] << 8 |
            (uint32_t)(unsigned char)p[at + 2] << 16 | (uint32_t)(unsigned char)p[at + 3] << 24;
        at += 4;
        return true;
    };
    uint32_t len = 0, count = 0;
    if (p.size() < at || p[0] != 3 || p.compare(1, 6, "vorbis") != 0) return false;
    if (!u32(len) || len > p.size() - at) return false;
    at += len;
    if (!u32(count) || count > (p.size() - at) / 4) return false;
    for (uint32_t i = 0; i < count; i++) {
        if (!u32(len) || len > p.size() - at) return false;
        at += len;
    }
    return true;
}

// The decoder gets the block less a few bytes in front: reading a
// comment header that ends early, it writes one byte before the text it
// was given room for, which is the block's start for the first one. The
// first block holds the comment table the header asks for, so the decoder
// never runs out of room for it (see CommentsFit).
static stb_vorbis* OpenOgg(FILE* f, int* err) {
    constexpr int kFront = 16;
    long start = ftell(f);
    std::string comments;
    if (start < 0 || !ReadCommentPacket(f, comments) || !CommentsFit(comments)) {
        *err = VORBIS_invalid_setup;
        return nullptr;
    }
    int first = (int)std::max<size_t>(kOggMemoryFirst, 4 * comments.size() + (64 << 10));
    for (int size = first;; size *= 4) {
        OggMemory.assign((size_t)size, 0);
        stb_vorbis_alloc memory{OggMemory.data() + kFront, size - kFront};
        if (start < 0 || fseek(f, start, SEEK_SET) != 0) break;
        stb_vorbis* v = stb_vorbis_open_file(f, 0, err, &memory);
        if (v) return v;
        if (*err != VORBIS_outofmem || size >= kOggMemoryMost) break;
    }
    std::vector<char>().swap(OggMemory);
    return nullptr;
}

// One decoded sample as 16 bits: rounded, clamped to the 16-bit range,
// silence for NaN. A damaged stream can decode to any float at all.
static short OggSample(float v) {
    if (!(v == v)) return 0;
    float s = std::floor(v * 32768.0f + 0.5f);
    if (s >= 32767.0f) return 32767;
    if (s <= -32768.0f) return -32768;
    return (short)s;
}

// Opens path and starts streaming it as Ogg Vorbis on the music source.
// A file that is not Ogg Vorbis, or has more than two channels, starts nothing.
void ZOLTSys::PlayMusic_Ogg_Sys(const char* path, int loop) {
    DetachMusicBuffers();
    ReleaseMusicFile();
    MusicPlaying = kMusicNone;
    MusicBufferTo = 0;
    MusicLoop = loop;
    MusicFile = OpenForReading(path);
    if (!MusicFile) {
        Debuglog("Error Opening Ogg");
        return;
    }
    int err = 0;
    OggFile = OpenOgg(MusicFile, &err);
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
    MusicFile = OpenForReading(path);
    if (!MusicFile) {
        Debuglog(fstrSys("Error Opening Wave - %s", path));
        return;
    }
    WavFormat fmt;
    long begin = 0, size = 0;
    std::string why, note;
    if (!ReadWavHeader(MusicFile, &fmt, &why)) {
        Debuglog(fstrSys("Wave music not played - %s: %s", path, why.c_str()));
        ReleaseMusicFile();
        return;
    }
    if (fmt.sampleFormat == 0) {
        Debuglog(fstrSys("Wave music not played - %s: unsupported layout: %i channels, %i bits, %i Hz", path,
                         fmt.channels, fmt.bits, fmt.rate));
        ReleaseMusicFile();
        return;
    }
    int found = FindWavData(MusicFile, fmt, &begin, &size, &note);
    if (!note.empty()) Debuglog(fstrSys("Wave data cut - %s: %s", path, note.c_str()));
    if (!found) {
        Debuglog(fstrSys("Wave music not played - %s: no sample data", path));
        ReleaseMusicFile();
        return;
    }
    MusicFileBegin = begin;
    MusicFileEnd = begin + size;
    MusicFrameBytes = fmt.frameBytes;
    MusicBufferStats[1] = fmt.sampleFormat;
    MusicBufferStats[4] = fmt.rate;
    MusicBufferStats[5] = fmt.channels;
    StartStream(*this, kMusicWav, "Error Opening WAV stream :(\n");
}

// Starts the music file at path, as Ogg Vorbis or WAV according to its
// first bytes; a file that is neither plays nothing. A missing file is
// reported in the words of the kind its name suggests.
void ZOLTSys::PlayMusic_Sys(const char* path, int loop) {
    char head[4] = {0, 0, 0, 0};
    FILE* f = OpenForReading(path);
    if (f) {
        if (fread(head, 1, sizeof head, f) != sizeof head) head[0] = 0;
        fclose(f);
    }
    size_t n = strlen(path);
    bool oggName = n >= 4 && (strcasecmp(path + n - 4, ".ogg") == 0 || strcasecmp(path + n - 4, ".oga") == 0);
    if (memcmp(head, "OggS", 4) == 0 || (!f && oggName)) {
        PlayMusic_Ogg_Sys(path, loop);
    } else if (memcmp(head, "RIFF", 4) == 0 || !f) {
        PlayMusic_Wav_Sys(path, loop);
    } else {
        StopMusicSys();
        Debuglog(fstrSys("Music not played - %s: neither Ogg nor WAV", path));
        return;
    }
    WantedMusic = path;
    WantedMusicLoop = loop;
}

// Stops the music at once and releases its file.
void ZOLTSys::StopMusicSys() {
    WantedMusic.clear();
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
        // Floats, made 16-bit here: the decoder's own 16-bit conversion
        // overflows on the wild values of a damaged stream.
        OggFloats.resize(kOggBlockShorts);
        int frames = stb_vorbis_get_samples_float_interleaved(OggFile, ch, OggFloats.data(), kOggBlockShorts);
        short* out = (short*)block.data();
        for (int i = 0; i < frames * ch; i++) out[i] = OggSample(OggFloats[i]);
        got = frames * ch * 2;
        atEnd = frames <= 0;
    } else {
        // Whole frames up to one block, the last block of the data being
        // shorter. A looping stream goes on from the start within the same
        // block, so even data shorter than a block keeps the queue full.
        block.resize(kWavBlockBytes);
        long frame = MusicFrameBytes > 1 ? MusicFrameBytes : 1;
        int emptyPasses = 0;
        while (got + frame <= kWavBlockBytes && emptyPasses < 2) {
            long pos = ftell(MusicFile);
            long want = std::min<long>(kWavBlockBytes - got, pos >= 0 ? MusicFileEnd - pos : 0);
            want -= want % frame;
            long read = want > 0 ? (long)fread(block.data() + got, 1, (size_t)want, MusicFile) : 0;
            read -= read % frame;
            got += (int)read;
            if (read == want && pos + read < MusicFileEnd) break;   // more data follows
            emptyPasses = read > 0 ? 0 : emptyPasses + 1;
            if (sys.MusicLoop != 1) {
                atEnd = true;
                break;
            }
            fseek(MusicFile, MusicFileBegin, SEEK_SET);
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

int ZOLTSys::MusicBlock_Sys(std::vector<char>& block) {
    if (MusicPlaying == kMusicNone) return 0;
    return FetchMusicBlock(*this, block);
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
