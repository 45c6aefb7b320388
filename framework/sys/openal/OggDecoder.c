/* OggDecoder.c - the Ogg Vorbis decoder, built here from the system's
 * single-file header rather than taken from its prebuilt library, so it
 * is compiled (and checked by the sanitizers) with the rest of the sys
 * layer. The stream code opens it with memory of its own (Audio.cpp).
 *
 * The decoder knows one logical stream only. Fed the pages of a second
 * one (a chained file: several streams one after the other) it decodes
 * their headers as audio, computes nonsense frame sizes and shifts
 * negative numbers on the way. So the stream code reads through
 * OggReadInterleaved, which ends where the first stream ends. */
#include <stdio.h>

#include <stb_vorbis.h>

#include "OggDecoder.h"

static unsigned long PageWord(const unsigned char* p) {
    return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}

/* Walks the page headers from the file's position (put back afterwards):
 * the first stream ends after its page marked last, or before a page that
 * starts a new stream once the first one's data has begun. */
unsigned long OggFirstStreamBytes(FILE* f) {
    long start = ftell(f);
    unsigned long at = 0, end = 0;
    unsigned long serial = 0;
    int pages = 0, data = 0;
    if (start < 0) return 0;
    for (;;) {
        unsigned char head[27], lace[255];
        unsigned long body = 0;
        int i, segments;
        if (fread(head, 1, sizeof head, f) != sizeof head) break;
        if (head[0] != 'O' || head[1] != 'g' || head[2] != 'g' || head[3] != 'S' || head[4] != 0) break;
        segments = head[26];
        if (fread(lace, 1, (size_t)segments, f) != (size_t)segments) break;
        for (i = 0; i < segments; i++) body += lace[i];
        if (pages == 0) serial = PageWord(head + 14);
        if ((head[5] & 2) && data) {
            end = at;
            break;
        }
        if (!(head[5] & 2)) data = 1;
        at += sizeof head + (unsigned long)segments + body;
        pages++;
        if ((head[5] & 4) && PageWord(head + 14) == serial) {
            end = at;
            break;
        }
        if (fseek(f, (long)body, SEEK_CUR) != 0) break;
    }
    fseek(f, start, SEEK_SET);
    return end;
}

/* The decoder's own interleaving loop, stopping before a frame that would
 * start past the first stream's end (0: no end known). */
int OggReadInterleaved(stb_vorbis* v, int channels, float* buffer, int num_floats, unsigned long stream_bytes) {
    float** outputs;
    int len = channels > 0 ? num_floats / channels : 0;
    int n = 0;
    int z = v->channels;
    if (z > channels) z = channels;
    while (n < len) {
        int i, j;
        int k = v->channel_buffer_end - v->channel_buffer_start;
        if (n + k >= len) k = len - n;
        for (j = 0; j < k; ++j) {
            for (i = 0; i < z; ++i) *buffer++ = v->channel_buffers[i][v->channel_buffer_start + j];
            for (; i < channels; ++i) *buffer++ = 0;
        }
        n += k;
        v->channel_buffer_start += k;
        if (n == len) break;
        if (stream_bytes > 0 && stb_vorbis_get_file_offset(v) >= stream_bytes) break;
        if (!stb_vorbis_get_frame_float(v, NULL, &outputs)) break;
    }
    return n;
}
