// Mixer.h - winmix: a small mixer of our own that answers the OpenAL calls
// the sound code makes (sources, buffers, gain, pitch, placement, the
// streaming queue) where no OpenAL library exists. It mixes to stereo at
// the output's rate; an output (Output.h) pulls mixed frames from one
// thread of its own.
//
// Levels and placement follow the OpenAL library the Linux build uses, so
// a sound is as loud and as far left or right on both: a mono source is
// placed by its direction from the listener (the front half widened by
// 1.5 as that library does for two speakers) through a first-order
// two-speaker decode, and fades with distance by the inverse-distance-
// clamped model (reference 1, roll-off 1); a stereo buffer plays straight
// to the left and right outputs.
#pragma once

#include <cstdint>
#include <vector>

namespace winmix {

// The gains of a mono source for the left and right outputs, before its
// own gain: position (x, y, z) of the source relative to a listener at
// (lx, ly, lz) facing +z with +y up (its right is -x).
void PlaceGains(float x, float y, float z, float lx, float ly, float lz, float* left, float* right);

// Mixes frames stereo frames at rate Hz into out (interleaved left, right;
// added to nothing: out is overwritten). Called by the output's thread.
void Mix(float* out, int frames, int rate);

// Output formats the mixed floats are handed over in.
void ToInt16(const float* in, int16_t* out, int samples);

}  // namespace winmix
