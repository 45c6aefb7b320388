// fuzz_replay - the replay reader and the verifier from arbitrary bytes.
// The first byte chooses how the rest is used: as a whole file, or as a
// file whose stream length and checksum are set right (and whose tick
// count is kept small), so the tick decoder and the round itself are
// reached instead of stopping at the checksum.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MyGame.h"
#include "ZOLTSys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MyGame* game = nullptr;
    if (!game) {
        game = new MyGame();
        game->GameNum = kGameNumber;
    }
    if (size < 1) return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) && file.size() >= replay::kHeaderBytes + 4) {
        uint32_t stream = (uint32_t)(file.size() - replay::kHeaderBytes - 4);
        for (int i = 0; i < 4; i++) file[40 + i] = (uint8_t)(stream >> (8 * i));
        file[38] = file[39] = 0;  // at most 65535 ticks: the round stays short
        uint32_t c = replay::Crc32(file.data(), file.size() - 4);
        for (int i = 0; i < 4; i++) file[file.size() - 4 + i] = (uint8_t)(c >> (8 * i));
    }
    MyGame::ReplayVerdict v = game->VerifyReplay(file.data(), file.size());
    ASys.DrawTo = 0;
    // A verdict either way; an accepted file is one whose round ended at
    // its last tick with its claimed score.
    if (v.Ok && (v.Ticks != v.Head.Ticks || v.Score != v.Head.Score)) __builtin_trap();
    return 0;
}
