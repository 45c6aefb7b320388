// AudioWav.h - reading RIFF WAVE files for sound slots and music streams,
// kept apart from OpenAL so the reading rules work without a sound device.
//
// Notes: every function reads from a stdio handle, so a file or a block of
// memory (fmemopen) serves alike. Sizes come from outside and are checked
// against what the file really holds before anything is allocated.
#pragma once

#include <cstdio>
#include <functional>

// What the format chunk says about the samples.
struct WavFormat {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int sampleFormat = 0;   // OpenAL format enum, 0 when unsupported
};

// OpenAL format for a channel count and bytes per sample; 0 when unsupported.
int WavALFormat(int channels, int bytesPerSample);

// Reads "RIFF", size, "WAVE" and the "fmt " chunk, which must come first,
// leaving the file just after the format chunk. Returns 1 when the tags
// match and the samples are integer PCM (format tag 1), else 0.
int ReadWavHeader(FILE* f, WavFormat* fmt);

// Walks the chunks after the header to the end of the file and calls take()
// with the content of every "data" chunk that is wholly present, in file
// order (so a later chunk replaces an earlier one for the caller). No pad
// byte is skipped after an odd-sized chunk. A chunk whose declared size is
// more than the file has left ends the walk without being read.
void ReadWavChunks(FILE* f, const std::function<void(const unsigned char* data, int size)>& take);

// Walks the chunks after the header to the first "data" chunk. Sets begin to
// the offset of its content and size to its declared size, cut to what the
// file holds. Returns 1 when one was found.
int FindWavData(FILE* f, long* begin, long* size);
