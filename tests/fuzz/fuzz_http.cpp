// fuzz_http - marker framing of a reply split into blocks at arbitrary
// points, then the parsing of the online score tables from what it framed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MyGame.h"
#include "ZOLTSys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MyGame* game = new MyGame();
    if (size < 1) return 0;
    size_t block = 1 + data[0] % 64;
    std::string html, grabbed;
    for (size_t at = 1; at < size; at += block) {
        size_t n = size - at < block ? size - at : block;
        ZOLTSys::URLFrameBlock((const char*)data + at, n, html, grabbed);
    }
    game->ParseOnlineScores(grabbed);
    game->ParseOnlineScores(std::string((const char*)data, size));
    return 0;
}
