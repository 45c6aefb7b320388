// OggDecoder.h - the parts of the Ogg Vorbis decoder's wrapper the stream
// code calls besides the decoder's own interface.
#pragma once

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct stb_vorbis stb_vorbis;

// Bytes from the file's position to the end of the first logical stream
// of a chained Ogg file; 0 when no end is found before the file ends. The
// file's position is left as it was.
unsigned long OggFirstStreamBytes(FILE* f);

// Interleaved float samples, as the decoder's own call gives them, but
// never decoding past stream_bytes from where the decoder was opened
// (0: no limit). Returns the frames stored.
int OggReadInterleaved(stb_vorbis* v, int channels, float* buffer, int num_floats, unsigned long stream_bytes);

#ifdef __cplusplus
}
#endif
