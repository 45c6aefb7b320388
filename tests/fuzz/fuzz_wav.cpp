// fuzz_wav - the RIFF WAVE reader (header, chunk walk, data search) on
// arbitrary bytes, read through a memory-backed stdio handle.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "AudioWav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* f = fmemopen((void*)data, size, "rb");
    if (!f) return 0;
    WavFormat fmt;
    std::string why, note;
    if (ReadWavHeader(f, &fmt, &why)) {
        long at = ftell(f);
        long total = 0;
        ReadWavChunks(f, fmt, [&](const unsigned char* p, int n) {
            // Every chunk handed over lies inside the input, in whole frames.
            if (n < 0 || (size_t)n > size) __builtin_trap();
            if (fmt.frameBytes > 1 && n % fmt.frameBytes != 0) __builtin_trap();
            if (n > 0) total += p[0] + p[n - 1];
        }, &note);
        fseek(f, at, SEEK_SET);
        long begin = 0, len = 0;
        if (FindWavData(f, fmt, &begin, &len, &note)) {
            if (begin < 0 || len <= 0 || (size_t)(begin + len) > size) __builtin_trap();
        }
        (void)total;
    } else if (why.empty()) {
        __builtin_trap();   // every refusal gives its reason
    }
    fclose(f);
    return 0;
}
