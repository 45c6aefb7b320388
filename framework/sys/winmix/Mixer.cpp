// Mixer.cpp - winmix's sources, buffers and mixing, and the OpenAL calls
// the sound code makes, answered on them.
//
// Notes: the calls come from the game's thread, the mixing from the
// output's; one lock guards the state. Errors follow OpenAL's rules (the
// first error since the last alGetError is kept), since the sound code
// relies on them, e.g. unqueueing a buffer that was never played.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Mixer.h"
#include "Output.h"

namespace {

//------------------------------------------------------------------------
// [SECTION] State
//------------------------------------------------------------------------
struct Buffer {
    // A buffer fresh from alGenBuffers keeps these defaults and has no samples, so it counts 0
    // frames until alBufferData fills it.
    int channels = 1;
    int rate = 44100;
    std::vector<float> samples;   // interleaved, -1..1
    // Counts queue entries, so a buffer queued twice counts twice. While it is above 0,
    // alDeleteBuffers and alBufferData refuse the buffer, which keeps queued ids resolvable and
    // their lengths fixed during play.
    int users = 0;                // sources holding it (static or queued)
    long Frames() const { return channels ? (long)samples.size() / channels : 0; }
};

// How a source got its buffers: kStatic through AL_BUFFER, kStreaming through the queue call. A
// static source refuses queued buffers and only a streaming one gives them back; Release, or
// unqueueing the last buffer, makes it undetermined again.
enum Kind { kUndetermined, kStatic, kStreaming };

struct Source {
    float gain = 1, pitch = 1;
    float pos[3] = {0, 0, 0};
    bool looping = false;
    ALint state = AL_INITIAL;
    Kind kind = kUndetermined;
    std::vector<ALuint> queue;    // one buffer when static
    size_t current = 0;           // queue index being played
    // Fractional, because pitch and rate conversion rarely move by whole frames.
    double offset = 0;            // frames into the current buffer
    // Kept here so the mixer need not work them out for each block; Place must run whenever the
    // source or the listener moves.
    float left = 1, right = 1;    // placement gains (mono buffers)
};

struct State {
    std::mutex lock;
    std::map<ALuint, Buffer> buffers;
    std::map<ALuint, Source> sources;
    // Sources and buffers share this counter. It starts at 1 because 0 stands for no buffer, and
    // it is not reset with the context, so an old id does not come to name a new object.
    ALuint nextId = 1;
    ALenum error = AL_NO_ERROR;
    float listener[3] = {0, 0, 0};
    bool deviceOpen = false;
    bool contextMade = false;
    bool current = false;
};

State& S() {
    static State s;
    return s;
}

// Opaque handles the program holds; there is one device and one context.
struct DeviceHandle {
    int unused;
} TheDevice;
struct ContextHandle {
    int unused;
} TheContext;

void Fail(State& s, ALenum e) {
    if (s.error == AL_NO_ERROR) s.error = e;
}

// Records the error itself, so callers just return on null; FindBuffer leaves the choice of error
// to its caller. The pointer leads into the map and is good only while the lock is held and the
// entry exists.
Source* FindSource(State& s, ALuint id) {
    auto it = s.sources.find(id);
    if (it == s.sources.end()) {
        Fail(s, AL_INVALID_NAME);
        return nullptr;
    }
    return &it->second;
}

Buffer* FindBuffer(State& s, ALuint id) {
    auto it = s.buffers.find(id);
    return it == s.buffers.end() ? nullptr : &it->second;
}

// Placement gains from the source's and the listener's positions.
void Place(State& s, Source& src) {
    winmix::PlaceGains(src.pos[0], src.pos[1], src.pos[2], s.listener[0], s.listener[1], s.listener[2], &src.left,
                       &src.right);
}

// The buffers a source holds go back.
void Release(State& s, Source& src) {
    for (ALuint id : src.queue)
        if (Buffer* b = FindBuffer(s, id)) b->users--;
    src.queue.clear();
    src.current = 0;
    src.offset = 0;
    src.kind = kUndetermined;
}

// A stopped source counts its whole queue as played, even when alSourceStop cut it short, so all
// of it can be unqueued. While playing, the buffers before current count: current = 2 in a queue
// of 5 gives 2.
size_t Processed(const Source& src) {
    if (src.state == AL_STOPPED) return src.queue.size();
    if (src.state == AL_INITIAL) return 0;
    return std::min(src.current, src.queue.size());
}

//------------------------------------------------------------------------
// [SECTION] Mixing
//------------------------------------------------------------------------
// Linear interpolation between frames; a looping buffer reads on from its
// start.
inline float SampleAt(const Buffer& b, long frame, int ch) {
    return b.samples[(size_t)frame * b.channels + ch];
}

// Mixes the source into out, moving on through its buffers; a buffer
// counts as played as soon as its last frame is mixed.
void MixSource(State& s, Source& src, float* out, int frames, int rate) {
    // Output frames written so far. One block may span several buffers, so this runs on across
    // them while src.offset is counted within each.
    int at = 0;
    size_t idle = 0;   // buffers passed in a row without a frame (empty ones)
    while (src.state == AL_PLAYING) {
        if (src.current >= src.queue.size()) {
            // The idle test ends a looping queue that yields no frames, which would otherwise spin
            // here with the lock held. With one empty buffer, idle is 1 at the first wrap and 2 at
            // the second, and 2 > 1 stops the source.
            if (!src.looping || src.queue.empty() || idle > src.queue.size()) {
                src.state = AL_STOPPED;
                src.current = src.queue.size();
                break;
            }
            src.current = 0;
        }
        Buffer* b = FindBuffer(s, src.queue[src.current]);
        long n = b ? b->Frames() : 0;
        if (n > 0 && src.offset < n) {
            // Tested only once a buffer with frames left is found. A buffer whose last frame fell
            // on the block's last frame has by then been passed, so it counts as played, and the
            // source as stopped, in this same call.
            if (at >= frames) break;
            idle = 0;
            // Source frames per output frame: at pitch 1, a 44100 Hz buffer into 48000 Hz output
            // steps 0.91875, and at pitch 2 it steps 1.8375. A pitch of 0 steps nowhere and holds
            // the source on its current frame.
            double step = (double)src.pitch * b->rate / rate;
            float g = src.gain;
            if (b->channels == 1) {
                float gl = g * src.left, gr = g * src.right;
                for (; at < frames && src.offset < n; at++) {
                    long i = (long)src.offset;
                    float frac = (float)(src.offset - i);
                    float a = SampleAt(*b, i, 0);
                    // The last frame has no successor in this buffer, so it is blended with
                    // itself, which keeps the read inside samples. Elsewhere an offset of 10.25
                    // gives three quarters of frame 10 and one quarter of frame 11.
                    float c = i + 1 < n ? SampleAt(*b, i + 1, 0) : a;
                    float v = a + (c - a) * frac;
                    out[at * 2] += v * gl;
                    out[at * 2 + 1] += v * gr;
                    src.offset += step;
                }
            } else {
                // Stereo buffers take the gain alone: their two channels go straight to the two
                // speakers and the source's position has no effect.
                for (; at < frames && src.offset < n; at++) {
                    long i = (long)src.offset;
                    float frac = (float)(src.offset - i);
                    for (int ch = 0; ch < 2; ch++) {
                        float a = SampleAt(*b, i, ch);
                        float c = i + 1 < n ? SampleAt(*b, i + 1, ch) : a;
                        out[at * 2 + ch] += (a + (c - a) * frac) * g;
                    }
                    src.offset += step;
                }
            }
            // Frames are left, so the block must be full; the next turn breaks out at the test
            // above with the offset kept for the next call.
            if (src.offset < n) continue;
        } else {
            idle++;
        }
        // This buffer is done: on to the next, keeping the fraction.
        src.offset = n > 0 && src.offset >= n ? src.offset - n : 0;
        src.current++;
    }
}

constexpr float kPi = 3.14159265358979f;
// Weight of the front component in the two-speaker decode: a source
// straight ahead reaches each speaker at 0.5 + this (-4.5 dB).
constexpr float kFrontWeight = 0.0552305643f * 1.7320508f;

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Placement and output
//------------------------------------------------------------------------
void winmix::PlaceGains(float x, float y, float z, float lx, float ly, float lz, float* left, float* right) {
    float dx = x - lx, dy = y - ly, dz = z - lz;
    float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Inverse distance, clamped at the reference distance 1.
    float fade = dist > 1 ? 1 / (1 + (dist - 1)) : 1;
    if (dist < 1e-6f) {
        // At the listener: taken as straight ahead.
        dz = 1;
        dist = 1;
    }
    // Azimuth to the right of straight ahead (+z), elevation above.
    float az = std::atan2(-dx, dz);
    // Rounding can push dy / dist just past 1, where asin gives NaN; the clamp prevents it. A
    // source straight overhead has cos(el) = 0, so both speakers get 0.5 before the fade.
    float el = std::asin(std::max(-1.0f, std::min(1.0f, dy / dist)));
    // Two speakers: the front half is widened by 1.5 (capped at the sides).
    if (std::fabs(az) <= kPi / 2) az = std::copysign(std::min(std::fabs(az) * 1.5f, kPi / 2), az);
    // Facing +z with +y up, right is -x. A source at -2 on x gives az = pi/2, side 1, front 0 and
    // fade 0.5, so left is 0 and right is 0.5. One at the listener's own position gives about
    // 0.596 on each side.
    float side = std::sin(az) * std::cos(el), front = std::cos(az) * std::cos(el);
    *left = (0.5f - 0.5f * side + kFrontWeight * front) * fade;
    *right = (0.5f + 0.5f * side + kFrontWeight * front) * fade;
}

void winmix::Mix(float* out, int frames, int rate) {
    // Sources add into out, so it must start at zero; with nothing playing the block is silence.
    // Two floats per frame, left then right.
    std::fill(out, out + (size_t)frames * 2, 0.0f);
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    // The lock is held for the whole block, so a call from the game's thread takes effect between
    // blocks, not within one.
    for (auto& kv : s.sources)
        if (kv.second.state == AL_PLAYING) MixSource(s, kv.second, out, frames, rate);
}

void winmix::ToInt16(const float* in, int16_t* out, int samples) {
    for (int i = 0; i < samples; i++) {
        // Mix does not limit the sum, so several loud sources can pass 1. A value of 1.0 scales to
        // 32768, one more than int16_t holds, and is clamped to 32767; 0.5 becomes 16384. The
        // count is of single samples, twice the frames for stereo.
        float v = in[i] * 32768.0f;
        out[i] = (int16_t)(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : std::lrint(v));
    }
}

//------------------------------------------------------------------------
// [SECTION] Device and context
//------------------------------------------------------------------------
extern "C" {

ALCdevice* ALC_APIENTRY alcOpenDevice(const ALCchar*) {
    State& s = S();
    if (s.deviceOpen) return nullptr;
    std::string why;
    // deviceOpen is set only after the output has started, so a failed start returns null and may
    // be tried again. The reason text is dropped here.
    if (!winmix::StartOutput(why)) return nullptr;
    s.deviceOpen = true;
    return reinterpret_cast<ALCdevice*>(&TheDevice);
}

ALCboolean ALC_APIENTRY alcCloseDevice(ALCdevice* device) {
    State& s = S();
    // The context must be destroyed first: closing is refused while one exists.
    if (device != reinterpret_cast<ALCdevice*>(&TheDevice) || !s.deviceOpen || s.contextMade) return ALC_FALSE;
    // Called without the state's lock, because the output's thread may be inside Mix or waiting
    // for that lock.
    winmix::StopOutput();
    s.deviceOpen = false;
    return ALC_TRUE;
}

ALCcontext* ALC_APIENTRY alcCreateContext(ALCdevice* device, const ALCint*) {
    State& s = S();
    if (device != reinterpret_cast<ALCdevice*>(&TheDevice) || !s.deviceOpen || s.contextMade) return nullptr;
    s.contextMade = true;
    return reinterpret_cast<ALCcontext*>(&TheContext);
}

ALCboolean ALC_APIENTRY alcMakeContextCurrent(ALCcontext* context) {
    State& s = S();
    // Null is accepted and means that no context is current.
    if (context && (context != reinterpret_cast<ALCcontext*>(&TheContext) || !s.contextMade)) return ALC_FALSE;
    s.current = context != nullptr;
    return ALC_TRUE;
}

// Everything made in the context goes with it.
void ALC_APIENTRY alcDestroyContext(ALCcontext* context) {
    State& s = S();
    if (context != reinterpret_cast<ALCcontext*>(&TheContext)) return;
    // Mix walks these maps on the output's thread, so they are cleared under the lock. The output
    // itself runs on, mixing silence, until alcCloseDevice.
    std::lock_guard<std::mutex> hold(s.lock);
    s.sources.clear();
    s.buffers.clear();
    s.contextMade = false;
    s.current = false;
    s.error = AL_NO_ERROR;
}

//------------------------------------------------------------------------
// [SECTION] Listener and errors
//------------------------------------------------------------------------
ALenum AL_APIENTRY alGetError(void) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    ALenum e = s.error;
    s.error = AL_NO_ERROR;
    return e;
}

void AL_APIENTRY alListener3f(ALenum param, ALfloat a, ALfloat b, ALfloat c) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    if (param == AL_POSITION) {
        s.listener[0] = a;
        s.listener[1] = b;
        s.listener[2] = c;
        // The placement gains depend on the listener too, so each source is placed again. Velocity
        // is accepted without effect; any other parameter is an invalid enum.
        for (auto& kv : s.sources) Place(s, kv.second);
    } else if (param != AL_VELOCITY) {
        Fail(s, AL_INVALID_ENUM);
    }
}

// The listener faces +z with +y up, as the sound code sets it; other
// orientations are not taken.
void AL_APIENTRY alListenerfv(ALenum param, const ALfloat* v) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    if (param != AL_ORIENTATION || !v) {
        Fail(s, AL_INVALID_ENUM);
        return;
    }
    // The first three values are the facing direction, the last three the up direction. Nothing is
    // stored: PlaceGains has this one orientation built in, so another could only be reported.
    if (v[0] != 0 || v[1] != 0 || v[2] != 1 || v[3] != 0 || v[4] != 1 || v[5] != 0) Fail(s, AL_INVALID_VALUE);
}

//------------------------------------------------------------------------
// [SECTION] Sources
//------------------------------------------------------------------------
void AL_APIENTRY alGenSources(ALsizei n, ALuint* ids) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    // All or nothing: with 100 sources alive, asking for 200 would make 300, over the limit of
    // 256, so none is made. The size is checked only after a negative n has been ruled out, so the
    // cast cannot wrap.
    if (n < 0 || !ids || n > 256 || s.sources.size() + (size_t)n > 256) {
        Fail(s, n < 0 ? AL_INVALID_VALUE : AL_OUT_OF_MEMORY);
        return;
    }
    for (ALsizei i = 0; i < n; i++) {
        ALuint id = s.nextId++;
        Source& src = s.sources[id];
        // A new source sits at the origin while the listener may not, so its gains are worked out
        // now instead of staying at 1.
        Place(s, src);
        ids[i] = id;
    }
}

void AL_APIENTRY alDeleteSources(ALsizei n, const ALuint* ids) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    // All names are checked before any source is deleted, so one bad name leaves everything in
    // place.
    for (ALsizei i = 0; i < n; i++)
        if (!s.sources.count(ids[i])) return Fail(s, AL_INVALID_NAME);
    for (ALsizei i = 0; i < n; i++) {
        auto it = s.sources.find(ids[i]);
        // An id listed twice passes the check above but is already gone the second time.
        if (it == s.sources.end()) continue;
        Release(s, it->second);
        s.sources.erase(it);
    }
}

void AL_APIENTRY alSourcef(ALuint id, ALenum param, ALfloat v) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Source* src = FindSource(s, id);
    if (!src) return;
    // Written this way round so that NaN is refused along with negative values.
    if (!(v >= 0)) return Fail(s, AL_INVALID_VALUE);
    if (param == AL_GAIN) src->gain = v;
    else if (param == AL_PITCH) src->pitch = v > 0 ? v : 0;
    else Fail(s, AL_INVALID_ENUM);
}

void AL_APIENTRY alSource3f(ALuint id, ALenum param, ALfloat a, ALfloat b, ALfloat c) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Source* src = FindSource(s, id);
    if (!src) return;
    if (param != AL_POSITION) return Fail(s, AL_INVALID_ENUM);
    src->pos[0] = a;
    src->pos[1] = b;
    src->pos[2] = c;
    Place(s, *src);
}

void AL_APIENTRY alSourcei(ALuint id, ALenum param, ALint v) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Source* src = FindSource(s, id);
    if (!src) return;
    if (param == AL_LOOPING) {
        src->looping = v == AL_TRUE;
    } else if (param == AL_BUFFER) {
        // A source in use keeps its buffer; it must be stopped before another is attached.
        if (src->state == AL_PLAYING || src->state == AL_PAUSED) return Fail(s, AL_INVALID_OPERATION);
        Buffer* b = v ? FindBuffer(s, (ALuint)v) : nullptr;
        if (v && !b) return Fail(s, AL_INVALID_VALUE);
        // Comes after the lookup, so an unknown id leaves the source as it was. With v = 0 the
        // source ends up empty and undetermined, which is how a static source becomes ready for
        // queueing.
        Release(s, *src);
        if (b) {
            b->users++;
            src->queue.push_back((ALuint)v);
            src->kind = kStatic;
        }
        src->state = AL_INITIAL;
    } else {
        Fail(s, AL_INVALID_ENUM);
    }
}

void AL_APIENTRY alGetSourcei(ALuint id, ALenum param, ALint* v) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Source* src = FindSource(s, id);
    if (!src || !v) return;
    if (param == AL_SOURCE_STATE) *v = src->state;
    else if (param == AL_BUFFERS_PROCESSED) *v = src->kind == kStreaming ? (ALint)Processed(*src) : 0;
    else if (param == AL_BUFFERS_QUEUED) *v = (ALint)src->queue.size();
    else if (param == AL_LOOPING) *v = src->looping ? AL_TRUE : AL_FALSE;
    else Fail(s, AL_INVALID_ENUM);
}

// Playing a playing source starts it over; a stopped stream starts again
// from its first queued buffer.
void AL_APIENTRY alSourcePlay(ALuint id) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Source* src = FindSource(s, id);
    if (!src) return;
    // Buffers already played but still queued are heard again, so a stream that ran dry should
    // have them unqueued before it is restarted.
    src->current = 0;
    src->offset = 0;
    src->state = src->queue.empty() ? AL_STOPPED : AL_PLAYING;
}

void AL_APIENTRY alSourceStop(ALuint id) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Source* src = FindSource(s, id);
    if (!src) return;
    // A source that has not been played stays in AL_INITIAL, so its queued buffers do not count as
    // processed.
    if (src->state != AL_INITIAL) src->state = AL_STOPPED;
    src->offset = 0;
}

void AL_APIENTRY alSourceQueueBuffers(ALuint id, ALsizei n, const ALuint* ids) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Source* src = FindSource(s, id);
    if (!src) return;
    if (src->kind == kStatic) return Fail(s, AL_INVALID_OPERATION);
    // Checked before the first one is added, so a bad name queues nothing. Zeros are passed over
    // in both loops.
    for (ALsizei i = 0; i < n; i++)
        if (ids[i] && !FindBuffer(s, ids[i])) return Fail(s, AL_INVALID_NAME);
    for (ALsizei i = 0; i < n; i++) {
        if (!ids[i]) continue;
        FindBuffer(s, ids[i])->users++;
        // Adding to the queue does not change the state: a playing source runs on into the new
        // buffer, while a stopped one waits for alSourcePlay.
        src->queue.push_back(ids[i]);
    }
    src->kind = kStreaming;
}

void AL_APIENTRY alSourceUnqueueBuffers(ALuint id, ALsizei n, ALuint* ids) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Source* src = FindSource(s, id);
    if (!src) return;
    // Asking for more than has been played takes nothing at all, so the mixer's current buffer is
    // not pulled out while it plays.
    if (n < 0 || src->kind != kStreaming || (size_t)n > Processed(*src)) return Fail(s, AL_INVALID_VALUE);
    for (ALsizei i = 0; i < n; i++) {
        ALuint b = src->queue.front();
        src->queue.erase(src->queue.begin());
        if (Buffer* buf = FindBuffer(s, b)) buf->users--;
        // Taking one off the front shifts the rest down, so the index follows to stay on the same
        // buffer: current 2 becomes 1 after one is removed.
        if (src->current > 0) src->current--;
        ids[i] = b;
    }
    if (src->queue.empty()) src->kind = kUndetermined;
}

//------------------------------------------------------------------------
// [SECTION] Buffers
//------------------------------------------------------------------------
void AL_APIENTRY alGenBuffers(ALsizei n, ALuint* ids) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    if (n < 0 || !ids || n > 4096 || s.buffers.size() + (size_t)n > 4096) {
        Fail(s, n < 0 ? AL_INVALID_VALUE : AL_OUT_OF_MEMORY);
        return;
    }
    for (ALsizei i = 0; i < n; i++) {
        ALuint id = s.nextId++;
        // Indexing the map is what creates the empty buffer.
        s.buffers[id];
        ids[i] = id;
    }
}

void AL_APIENTRY alDeleteBuffers(ALsizei n, const ALuint* ids) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    for (ALsizei i = 0; i < n; i++) {
        if (!ids[i]) continue;
        Buffer* b = FindBuffer(s, ids[i]);
        if (!b) return Fail(s, AL_INVALID_NAME);
        // The first loop only checks, so one buffer still held by a source keeps the whole list
        // from being deleted.
        if (b->users > 0) return Fail(s, AL_INVALID_OPERATION);
    }
    for (ALsizei i = 0; i < n; i++)
        if (ids[i]) s.buffers.erase(ids[i]);
}

void AL_APIENTRY alBufferData(ALuint id, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Buffer* b = FindBuffer(s, id);
    if (!b) return Fail(s, AL_INVALID_NAME);
    // The mixer's offset was measured against the old samples, so a buffer must be off every
    // source before it is refilled.
    if (b->users > 0) return Fail(s, AL_INVALID_OPERATION);
    int channels = 0, bytes = 0;
    switch (format) {
    case AL_FORMAT_MONO8: channels = 1, bytes = 1; break;
    case AL_FORMAT_STEREO8: channels = 2, bytes = 1; break;
    case AL_FORMAT_MONO16: channels = 1, bytes = 2; break;
    case AL_FORMAT_STEREO16: channels = 2, bytes = 2; break;
    default: return Fail(s, AL_INVALID_ENUM);
    }
    // The size must be whole frames: 16-bit stereo takes 4 bytes a frame, so 4408 bytes pass and
    // 4410 are refused. Null data is accepted only with size 0, which empties the buffer.
    if (size < 0 || freq < 1 || freq > 384000 || (size % (channels * bytes)) != 0 || (size && !data))
        return Fail(s, AL_INVALID_VALUE);
    b->channels = channels;
    b->rate = freq;
    b->samples.resize((size_t)size / bytes);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < b->samples.size(); i++) {
        // 8-bit samples are unsigned with 128 as silence, so 0 becomes -1 and 255 about 0.992.
        // 16-bit ones are read low byte first, and the cast restores the sign: bytes 00 80 give
        // -32768, which becomes -1.
        if (bytes == 1) b->samples[i] = ((int)in[i] - 128) / 128.0f;
        else b->samples[i] = (int16_t)(in[2 * i] | in[2 * i + 1] << 8) / 32768.0f;
    }
}

void AL_APIENTRY alGetBufferi(ALuint id, ALenum param, ALint* v) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Buffer* b = FindBuffer(s, id);
    if (!b) return Fail(s, AL_INVALID_NAME);
    if (!v) return Fail(s, AL_INVALID_VALUE);
    // Bits and size describe the samples as 16-bit whatever was loaded: 1000 bytes of 8-bit mono
    // report a size of 2000. Size, channels and bits therefore agree with each other when a length
    // is worked out from them.
    if (param == AL_CHANNELS) *v = b->channels;
    else if (param == AL_FREQUENCY) *v = b->rate;
    else if (param == AL_BITS) *v = 16;
    else if (param == AL_SIZE) *v = (ALint)(b->samples.size() * 2);
    else Fail(s, AL_INVALID_ENUM);
}

}  // extern "C"
