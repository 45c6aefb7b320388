// Replay.h - a round as a file: what it starts from and, for every update
// tick, what the round read (tick length, view size, controls).
//
// The file ("*.qhr", little-endian):
//   0  "QHRP"                  magic
//   4  u16 format (1)          this layout
//   6  u16 game version        rules the round was played by
//   8  u16 game number
//  10  u8  speed 1..3
//  11  u8  generator position (zRand_Bit, 0..255)
//  12  i32 zRand_Seed, i32 zRand_Count, i32 zRand_Plus
//  24  f32 ScreenW, f32 ScreenH at the round's start
//  32  u32 score, u32 ticks    what the round claims it reached
//  40  u32 stream length
//  44  the ticks, range coded with adaptive binary contexts
//  ..  u32 CRC-32 of everything before it
//
// The stream holds, per tick: its kind (play, frozen by the pause menu or
// an overlay, or the frozen tick the pause menu quit in), its length in
// milliseconds (5..128, the clamped length FrameFactor is made from), the
// view size when it changed, and on play ticks the three controls the
// round reads (right, left, hop) in steps of 1/64 when they changed.
//
// Reader and writer are pure: bytes in, bytes out, no files, no game. The
// reader is fed hostile files (from the network): every field is bounded
// and a damaged stream is refused, never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace replay {

constexpr int kFormat = 1;
constexpr size_t kHeaderBytes = 44;
constexpr size_t kMaxFileBytes = 1 << 20;
// About four and a half hours at 60 updates a second: far beyond any
// round the hazards allow, and a bound on the verifier's work.
constexpr uint32_t kMaxTicks = 1000000;
constexpr int kMinMs = 5, kMaxMs = 128;
constexpr int kControlSteps = 64;  // a control's value is q / 64, q in 0..64
// Bounds of the virtual view (800 or 512 units wide, the height follows
// the window's shape, which the window system keeps within 160..16384).
constexpr float kMinViewW = 128, kMaxViewW = 1024;
constexpr float kMinViewH = 8, kMaxViewH = 65536;

enum TickKind : uint8_t { kPlay = 0, kFrozen = 1, kQuit = 2 };

struct Controls {
    uint8_t Right = 0, Left = 0, Hop = 0;  // 0..64
    bool operator==(const Controls& o) const { return Right == o.Right && Left == o.Left && Hop == o.Hop; }
};

// The value the round reads for a control value v (0..1).
uint8_t QuantizeControl(float v);
inline float ControlValue(uint8_t q) { return q / (float)kControlSteps; }

struct Tick {
    int Ms = 16;
    TickKind Kind = kPlay;
    Controls In;         // meaningful on play ticks
    float W = 0, H = 0;  // the view this tick
};

struct Header {
    int GameVersion = 0;
    int GameNum = 0;
    int Speed = 0;
    int Seed = 0, Count = 0, Bit = 0, Plus = 0;
    float W = 0, H = 0;
    uint32_t Score = 0, Ticks = 0;
    // One token naming the generator state, for logs and the verifier.
    std::string SeedToken() const;
};

// Checks the header's fields against their bounds; "" when sound.
std::string CheckHeader(const Header& h);

// The adaptive model both ends share.
struct Model {
    uint16_t KindChange[3], KindWhich[3];
    uint16_t MsZero[9], MsSign[9], MsOne[9], MsTree[128];
    uint16_t Resized;
    // Controls: whether any changed (by the time since the last change),
    // which (by the ones already coded this tick), the new value (by
    // whether the old one was 0, full or between).
    uint16_t AnyChange[6], Changed[12], Value[3][3][128];
    Model();
};

// Collects ticks while a round runs; Finish gives the file. Ticks beyond
// kMaxTicks or a stream beyond the size bound mark it Overflowed (the
// round is then not kept).
class Writer {
public:
    void Begin(const Header& h);
    void Add(const Tick& t);
    // The file with the claimed score and tick count; empty if overflowed.
    std::vector<uint8_t> Finish(uint32_t score);
    uint32_t TickCount() const { return Count; }
    bool Overflowed() const { return Over; }
    bool Active() const { return On; }
    void Stop() { On = false; }

private:
    void Bit(uint16_t& p, int bit);
    void Direct(uint32_t v, int bits);
    void Tree(uint16_t* probs, int bits, int v);
    void ShiftLow();
    Header Head;
    Model M;
    Tick Prev;
    int D1 = 0, D2 = 0;
    uint32_t SinceChange = 0;
    uint64_t Low = 0;
    uint32_t Range = 0xFFFFFFFFu;
    uint8_t Cache = 0;
    uint64_t CacheSize = 1;
    std::vector<uint8_t> Out;
    uint32_t Count = 0;
    bool Over = false, On = false;
};

// Reads a file: Open checks size, magic, format, checksum and header;
// Next yields the ticks one by one; End checks the stream ended where it
// should. Every failure leaves a short reason in Why.
class Reader {
public:
    bool Open(const uint8_t* data, size_t size);
    bool Next(Tick& t);
    bool End();
    const Header& Head() const { return H; }
    uint32_t Done() const { return Count; }
    std::string Why;

private:
    bool Fail(const std::string& why);
    int Bit(uint16_t& p);
    uint32_t Direct(int bits);
    int Tree(uint16_t* probs, int bits);
    void Normalize();
    Header H;
    Model M;
    Tick Prev;
    int D1 = 0, D2 = 0;
    uint32_t SinceChange = 0;
    const uint8_t* Data = nullptr;
    size_t Size = 0, Pos = 0, StreamEnd = 0;
    uint32_t Range = 0, Code = 0;
    bool Overrun = false, Bad = false;
    uint32_t Count = 0;
};

// The whole-file check of tick lengths against what real displays give:
// "" when plausible, otherwise the reason. Fed every tick's length in order.
class TickLengthCheck {
public:
    void Add(int ms);
    std::string Verdict() const;
    // The rules (see README): no run of more than kShortRun ticks under
    // kShortMs; at most 1 % (+5) short ticks in all; the mean of every
    // kWindow consecutive ticks and of the whole round within kMinMean ..
    // kMaxMean milliseconds (with kSlackMs of slack for the whole round).
    static constexpr int kShortMs = 12;
    static constexpr int kShortRun = 3;
    static constexpr int kWindow = 600;
    static constexpr int kMinMean = 13, kMaxMean = 60;
    static constexpr int kSlackMs = 2000;

private:
    std::vector<uint8_t> Recent;  // ring of the last kWindow lengths
    long long Total = 0, WindowSum = 0;
    uint32_t Count = 0, Short = 0, Run = 0;
    std::string Problem;
};

uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace replay
