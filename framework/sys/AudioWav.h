// AudioWav.h - reading RIFF WAVE files for sound slots and music streams,
// kept apart from OpenAL so the reading rules work without a sound device.
//
// Notes: every function reads from a stdio handle, so a file or a block of
// memory (fmemopen) serves alike. Sizes come from outside and are checked
// against what the file really holds before anything is allocated.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// What the format chunk says about the samples.
struct WavFormat {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int frameBytes = 0;     // bytes of one frame: channels x bytes per sample
    int sampleFormat = 0;   // OpenAL format enum, 0 when unsupported
};

// OpenAL format for a channel count and bytes per sample; 0 when unsupported.
int WavALFormat(int channels, int bytesPerSample);

// Reads "RIFF", size, "WAVE" and the "fmt " chunk, which must come first,
// leaving the file just after the format chunk. Returns 1 when the tags
// match and the samples are integer PCM (format tag 1, or the extensible
// tag 0xFFFE whose sub-format is PCM); otherwise 0 with the reason in why.
// A layout OpenAL cannot play (24-bit, three channels) still returns 1,
// with sampleFormat 0.
int ReadWavHeader(FILE* f, WavFormat* fmt, std::string* why);

// Walks the chunks after the header to the end of the file and calls take()
// with the content of every "data" chunk, in file order (so a later chunk
// replaces an earlier one for the caller). A chunk of odd size is followed
// by a pad byte, which is skipped. A data chunk is cut to what the file
// holds and to whole frames; each cut is described in note (left empty
// when nothing was cut). Returns how many data chunks were handed over.
int ReadWavChunks(FILE* f, const WavFormat& fmt, const std::function<void(const unsigned char* data, int size)>& take,
                  std::string* note);

// Walks the chunks after the header to the first "data" chunk. Sets begin to
// the offset of its content and size to its size, cut to what the file holds
// and to whole frames (a cut is described in note). Returns 1 when one with
// at least one whole frame was found.
int FindWavData(FILE* f, const WavFormat& fmt, long* begin, long* size, std::string* note);
