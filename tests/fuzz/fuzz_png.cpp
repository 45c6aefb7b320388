// fuzz_png - PNG decoding and sprite-sheet packing on arbitrary bytes.
// The first byte picks the frame size, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ZOLTSys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const unsigned sizes[] = {1, 7, 8, 16, 32, 64, 100, 512};
    unsigned frame = sizes[data[0] % 8];
    ZOLTSys::PackedImage out;
    std::string why;
    int rc = ZOLTSys::PackPNG(data + 1, size - 1, frame, out, why);
    if (rc == 0) {
        // A packed image always holds exactly its square texture.
        if (out.pixels.size() != (size_t)out.side * out.side * 4) __builtin_trap();
    }
    return 0;
}
