// fuzz_http - interpretation of a whole reply (status line, headers,
// chunked or sized body, marker framing), then the parsing of the online
// score tables from what it framed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MyGame.h"
#include "ZOLTSys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MyGame* game = new MyGame();
    std::string raw((const char*)data, size), framed, failure;
    bool ok = ZOLTSys::URLParseReply(raw, framed, failure);
    ZOLTSys::URLReplyComplete(raw);
    if (ok == failure.empty()) game->ParseOnlineScores(framed);
    game->ParseOnlineScores(raw);
    return 0;
}
