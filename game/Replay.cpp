// Replay.cpp - the replay file: an adaptive binary range coder over the
// per-tick records, the header, the checksum and the tick-length rules.
//
// Notes: the coder keeps 11-bit probabilities that move 1/32 of the way
// towards each coded bit, with contexts chosen so that a steady display
// (the same length every tick, or a short repeating pattern such as
// 17, 17, 16) and held keys cost a small fraction of a bit per tick.
#include "Replay.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace replay {

namespace {

// Both coders refill whenever Range drops below this, so between symbols Range is at least 2^24
// and the product (Range >> 11) * p cannot round down to zero.
constexpr uint32_t kTop = 1u << 24;
constexpr int kProbBits = 11;
constexpr uint16_t kProbOne = 1 << kProbBits;
// With a shift of 5 the updates stall short of both ends: a probability stays within 31..2017 out
// of 2048, so a zero and a one each keep a nonempty share of Range.
constexpr int kMoveBits = 5;
constexpr char kMagic[4] = {'Q', 'H', 'R', 'P'};
constexpr int kPlusBound = 15215178;  // the generator keeps zRand_Plus below this

template <size_t N>
void InitProbs(uint16_t (&p)[N]) {
    for (auto& v : p) v = kProbOne / 2;
}

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The groups are 0, 1, 2-3, 4-7, 8-15 and 16 or more ticks, so controls held for long settle in
// one context that learns "no change".
int SinceContext(uint32_t n) { return n == 0 ? 0 : n == 1 ? 1 : n < 4 ? 2 : n < 8 ? 3 : n < 16 ? 4 : 5; }
int ValueContext(int was) { return was == 0 ? 0 : was == kControlSteps ? 1 : 2; }
// Gives 0..8 from the signs of the last two length changes. In the repeating lengths 17, 17, 16
// the changes run 0, -1, +1: context 5 then precedes only -1, context 1 only +1 and context 6 only
// 0, so each of them becomes nearly certain.
int MsContext(int d1, int d2) { return (Sign(d1) + 1) * 3 + Sign(d2) + 1; }

// The other two kinds, in order, for the kind-change symbol.
TickKind OtherKind(int from, int which) {
    int a = from == 0 ? 1 : 0;
    int b = from == 2 ? 1 : 2;
    return (TickKind)(which ? b : a);
}

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The low byte goes first whatever the machine's own byte order, and bits above the sixteenth are
// dropped.
void Put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back((uint8_t)v);
    o.push_back((uint8_t)(v >> 8));
}

void Put32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; i++) o.push_back((uint8_t)(v >> (8 * i)));
}

uint32_t Get16(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8; }
uint32_t Get32(const uint8_t* p) {
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

bool ViewOk(float w, float h) {
    return std::isfinite(w) && std::isfinite(h) && w >= kMinViewW && w <= kMaxViewW && h >= kMinViewH &&
           h <= kMaxViewH;
}

}  // namespace

uint8_t QuantizeControl(float v) {
    // Written as a negated test so that NaN, which fails every comparison, gives 0 as negative
    // values do.
    if (!(v > 0)) return 0;
    if (v >= 1) return kControlSteps;
    // Adding 0.5 rounds to the nearest step: at 64 steps, 0.3 gives 19.2, then 19.7, and is stored
    // as 19.
    return (uint8_t)(int)(v * kControlSteps + 0.5f);
}

std::string Header::SeedToken() const {
    return std::to_string(Seed) + ":" + std::to_string(Count) + ":" + std::to_string(Bit) + ":" +
           std::to_string(Plus);
}

// An empty string means the header is acceptable; Reader::Open passes any other result on as its
// reason for failing.
std::string CheckHeader(const Header& h) {
    if (h.Speed < 1 || h.Speed > 3) return "speed out of range";
    if (h.Bit < 0 || h.Bit > 255 || h.Seed < 0 || h.Count < 0 || h.Count % 7 != 0 || h.Plus < 0 ||
        h.Plus >= kPlusBound)
        return "random-number state out of range";
    if (!ViewOk(h.W, h.H)) return "view size out of range";
    if (h.Ticks < 1 || h.Ticks > kMaxTicks) return "tick count out of range";
    // At most every insect slot caught in one tick, each worth 45.
    if ((uint64_t)h.Score > (uint64_t)h.Ticks * 450) return "score out of range";
    return "";
}

Model::Model() {
    InitProbs(KindChange);
    InitProbs(KindWhich);
    InitProbs(MsZero);
    InitProbs(MsSign);
    InitProbs(MsOne);
    InitProbs(MsTree);
    Resized = kProbOne / 2;
    InitProbs(AnyChange);
    InitProbs(Changed);
    for (auto& c : Value)
        for (auto& v : c) InitProbs(v);
}

//------------------------------------------------------------------------
// [SECTION] Writer
//------------------------------------------------------------------------
void Writer::Begin(const Header& h) {
    // The starting state must match the one Reader::Open sets up, since both sides adapt from it
    // in step. Taking the view size from the header means a first tick of that size needs no
    // resize data.
    Head = h;
    M = Model();
    Prev = Tick();
    Prev.W = h.W;
    Prev.H = h.H;
    D1 = D2 = 0;
    SinceChange = 0;
    Low = 0;
    Range = 0xFFFFFFFFu;
    Cache = 0;
    CacheSize = 1;
    Out.clear();
    Out.reserve(16384);
    Count = 0;
    Over = false;
    On = true;
}

// Moves the top byte of Low towards the output. A later addition may still carry into bytes
// already passed, so one byte waits in Cache and the 0xFF bytes after it are only counted. With
// Cache 0x12 and two such bytes waiting, a carry writes 13 00 00; without one, 12 FF FF is
// written.
void Writer::ShiftLow() {
    if ((uint32_t)Low < 0xFF000000u || (Low >> 32) != 0) {
        uint8_t carry = (uint8_t)(Low >> 32);
        uint8_t temp = Cache;
        do {
            Out.push_back((uint8_t)(temp + carry));
            temp = 0xFF;
        } while (--CacheSize != 0);
        Cache = (uint8_t)(Low >> 24);
    }
    CacheSize++;
    Low = (Low & 0x00FFFFFFu) << 8;
}

// Here p is the chance of a zero out of 2048, and a zero takes the lower part of Range. From 1024,
// a zero moves p to 1056 and a one to 992. Reader::Bit must split and adapt in exactly the same
// way, or every later symbol decodes wrongly.
void Writer::Bit(uint16_t& p, int bit) {
    uint32_t bound = (Range >> kProbBits) * p;
    if (!bit) {
        Range = bound;
        p += (kProbOne - p) >> kMoveBits;
    } else {
        Low += bound;
        Range -= bound;
        p -= p >> kMoveBits;
    }
    while (Range < kTop) {
        Range <<= 8;
        ShiftLow();
    }
}

// Codes the bits at even odds, highest first, without a model; it serves for float patterns.
void Writer::Direct(uint32_t v, int bits) {
    for (int i = bits - 1; i >= 0; i--) {
        Range >>= 1;
        if ((v >> i) & 1) Low += Range;
        while (Range < kTop) {
            Range <<= 8;
            ShiftLow();
        }
    }
}

// Codes v from its highest bit down, choosing each probability by the bits already sent. The
// leading 1 in m keeps prefixes of different length apart: 5 in three bits visits nodes 1, 3 and
// 6.
void Writer::Tree(uint16_t* probs, int bits, int v) {
    int m = 1;
    for (int i = bits - 1; i >= 0; i--) {
        int b = (v >> i) & 1;
        Bit(probs[m], b);
        m = (m << 1) | b;
    }
}

void Writer::Add(const Tick& t) {
    if (!On || Over) return;
    // The limit counts the header, the checksum and 64 spare bytes for the tick about to be coded.
    // Once Over is set, later ticks are ignored and Finish returns an empty vector instead of a
    // partial replay.
    if (Count >= kMaxTicks || Out.size() + 64 > kMaxFileBytes - kHeaderBytes - 4) {
        Over = true;
        return;
    }
    Tick cur = t;
    // The stream stores the clamped length, because Reader::Next rejects any length outside these
    // limits.
    if (cur.Ms < kMinMs) cur.Ms = kMinMs;
    if (cur.Ms > kMaxMs) cur.Ms = kMaxMs;

    int pk = Prev.Kind;
    if (cur.Kind == pk) {
        Bit(M.KindChange[pk], 0);
    } else {
        Bit(M.KindChange[pk], 1);
        Bit(M.KindWhich[pk], OtherKind(pk, 0) == cur.Kind ? 0 : 1);
    }

    int d = cur.Ms - Prev.Ms;
    int ctx = MsContext(D1, D2);
    if (d == 0) {
        Bit(M.MsZero[ctx], 0);
    } else {
        Bit(M.MsZero[ctx], 1);
        Bit(M.MsSign[ctx], d < 0);
        // A change of 1 takes a single extra bit; larger ones store mag - 2, so a step from 17 to
        // 33 stores 14. Seven bits reach 127, so no two successive lengths, the starting one in
        // Prev included, may differ by more than 129.
        int mag = d < 0 ? -d : d;
        if (mag == 1) {
            Bit(M.MsOne[ctx], 0);
        } else {
            Bit(M.MsOne[ctx], 1);
            Tree(M.MsTree, 7, mag - 2);
        }
    }
    D2 = D1;
    D1 = d;

    // Comparing bit patterns instead of values means the reader gets back exactly the same floats.
    bool resized = FloatBits(cur.W) != FloatBits(Prev.W) || FloatBits(cur.H) != FloatBits(Prev.H);
    Bit(M.Resized, resized);
    if (resized) {
        Direct(FloatBits(cur.W), 32);
        Direct(FloatBits(cur.H), 32);
    }

    // For the other kinds nothing is coded and SinceChange stands still; Reader::Next does the
    // same.
    if (cur.Kind == kPlay) {
        const uint8_t now[3] = {cur.In.Right, cur.In.Left, cur.In.Hop};
        const uint8_t was[3] = {Prev.In.Right, Prev.In.Left, Prev.In.Hop};
        bool any = !(cur.In == Prev.In);
        Bit(M.AnyChange[SinceContext(SinceChange)], any);
        SinceChange = any ? 0 : SinceChange + 1;
        if (any) {
            // Records which of Right and Left changed, to pick the context of the controls after
            // them. If Right changed, Left uses entry 5 instead of 4; if both changed, Hop uses
            // entry 11.
            int seen = 0;
            for (int k = 0; k < 3; k++) {
                bool changed = now[k] != was[k];
                Bit(M.Changed[k * 4 + seen], changed);
                if (changed && k < 2) seen |= 1 << k;
                if (changed)
                    Tree(M.Value[k][ValueContext(was[k])], 7, now[k] > kControlSteps ? kControlSteps : now[k]);
            }
        }
    } else {
        cur.In = Prev.In;  // frozen ticks read no controls
    }
    Prev = cur;
    Count++;
}

std::vector<uint8_t> Writer::Finish(uint32_t score) {
    On = false;
    if (Over) return {};
    // Five shifts push out the waiting byte and all four bytes of Low. The reader takes five bytes
    // before its first symbol, so the two sides then use the same number of bytes.
    for (int i = 0; i < 5; i++) ShiftLow();
    std::vector<uint8_t> f;
    f.reserve(kHeaderBytes + Out.size() + 4);
    // The order and widths here must match the offsets in Reader::Open. The fields ahead of the
    // stream add up to 44 bytes, with the stream length at offset 40.
    f.insert(f.end(), kMagic, kMagic + 4);
    Put16(f, kFormat);
    Put16(f, (uint32_t)Head.GameVersion);
    Put16(f, (uint32_t)Head.GameNum);
    f.push_back((uint8_t)Head.Speed);
    f.push_back((uint8_t)Head.Bit);
    Put32(f, (uint32_t)Head.Seed);
    Put32(f, (uint32_t)Head.Count);
    Put32(f, (uint32_t)Head.Plus);
    Put32(f, FloatBits(Head.W));
    Put32(f, FloatBits(Head.H));
    Put32(f, score);
    Put32(f, Count);
    Put32(f, (uint32_t)Out.size());
    f.insert(f.end(), Out.begin(), Out.end());
    Put32(f, Crc32(f.data(), f.size()));
    return f;
}

//------------------------------------------------------------------------
// [SECTION] Reader
//------------------------------------------------------------------------
bool Reader::Fail(const std::string& why) {
    if (!Bad) Why = why;
    Bad = true;
    return false;
}

bool Reader::Open(const uint8_t* data, size_t size) {
    Bad = false;
    Why.clear();
    Count = 0;
    if (size > kMaxFileBytes) return Fail("too large");
    if (!data || size < 4 || std::memcmp(data, kMagic, 4) != 0) return Fail("not a replay file");
    if (size < kHeaderBytes + 4) return Fail("truncated");
    int format = (int)Get16(data + 4);
    if (format != kFormat) return Fail("unknown replay format " + std::to_string(format));
    uint32_t stream = Get32(data + 40);
    // The sum is done in 64 bits so that a huge stream length cannot wrap round and pass. After
    // both tests the stream ends exactly where the checksum begins.
    if ((uint64_t)stream + kHeaderBytes + 4 > size) return Fail("truncated");
    if ((uint64_t)stream + kHeaderBytes + 4 < size) return Fail("trailing bytes after the replay");
    if (Crc32(data, size - 4) != Get32(data + size - 4)) return Fail("damaged (checksum mismatch)");
    H.GameVersion = (int)Get16(data + 6);
    H.GameNum = (int)Get16(data + 8);
    H.Speed = data[10];
    H.Bit = data[11];
    H.Seed = (int)Get32(data + 12);
    H.Count = (int)Get32(data + 16);
    H.Plus = (int)Get32(data + 20);
    H.W = BitsFloat(Get32(data + 24));
    H.H = BitsFloat(Get32(data + 28));
    H.Score = Get32(data + 32);
    H.Ticks = Get32(data + 36);
    std::string bad = CheckHeader(H);
    if (!bad.empty()) return Fail(bad);
    if (stream < 5) return Fail("truncated");

    // Only the pointer is kept, so the caller's buffer must stay alive and unchanged until the
    // last call to Next.
    Data = data;
    Size = size;
    Pos = kHeaderBytes;
    StreamEnd = kHeaderBytes + stream;
    M = Model();
    Prev = Tick();
    Prev.W = H.W;
    Prev.H = H.H;
    D1 = D2 = 0;
    SinceChange = 0;
    Overrun = false;
    Range = 0xFFFFFFFFu;
    Code = 0;
    // The writer starts with a zero in Cache and no carry can reach it, so a stream it wrote
    // begins with a zero byte.
    if (Data[Pos] != 0) return Fail("damaged tick stream");
    for (int i = 0; i < 5; i++) Code = (Code << 8) | Data[Pos++];
    return true;
}

// Reads one byte for each ShiftLow of the writer. Past the end it supplies zeros and sets Overrun,
// which Next tests once the tick is decoded.
void Reader::Normalize() {
    while (Range < kTop) {
        Range <<= 8;
        uint8_t b = 0;
        if (Pos < StreamEnd)
            b = Data[Pos++];
        else
            Overrun = true;
        Code = (Code << 8) | b;
    }
}

// Code is the distance from the bottom of the current range, so a value below bound means a zero
// was coded.
int Reader::Bit(uint16_t& p) {
    uint32_t bound = (Range >> kProbBits) * p;
    int bit;
    if (Code < bound) {
        Range = bound;
        p += (kProbOne - p) >> kMoveBits;
        bit = 0;
    } else {
        Code -= bound;
        Range -= bound;
        p -= p >> kMoveBits;
        bit = 1;
    }
    Normalize();
    return bit;
}

uint32_t Reader::Direct(int bits) {
    uint32_t v = 0;
    for (int i = 0; i < bits; i++) {
        Range >>= 1;
        uint32_t b = Code >= Range ? 1 : 0;
        if (b) Code -= Range;
        v = (v << 1) | b;
        Normalize();
    }
    return v;
}

// The leading 1 ends up above the value bits and is subtracted: three bits that leave m at 13 give
// 13 - 8 = 5.
int Reader::Tree(uint16_t* probs, int bits) {
    int m = 1;
    for (int i = 0; i < bits; i++) m = (m << 1) | Bit(probs[m]);
    return m - (1 << bits);
}

// Must read its symbols in the order Writer::Add wrote them. Prev, Count and t change only when
// the whole tick has decoded, so a failure leaves the caller's tick untouched.
bool Reader::Next(Tick& t) {
    if (Bad || !Data) return false;
    if (Count >= H.Ticks) return Fail("more ticks read than the header claims");
    Tick cur = Prev;
    int pk = Prev.Kind;
    if (Bit(M.KindChange[pk])) cur.Kind = OtherKind(pk, Bit(M.KindWhich[pk]));

    int ctx = MsContext(D1, D2);
    int d = 0;
    if (Bit(M.MsZero[ctx])) {
        int negative = Bit(M.MsSign[ctx]);
        int mag = Bit(M.MsOne[ctx]) ? Tree(M.MsTree, 7) + 2 : 1;
        d = negative ? -mag : mag;
    }
    cur.Ms = Prev.Ms + d;
    if (cur.Ms < kMinMs || cur.Ms > kMaxMs) return Fail("tick length out of range at tick " + std::to_string(Count));
    D2 = D1;
    D1 = d;

    if (Bit(M.Resized)) {
        cur.W = BitsFloat(Direct(32));
        cur.H = BitsFloat(Direct(32));
        if (!ViewOk(cur.W, cur.H)) return Fail("view size out of range at tick " + std::to_string(Count));
    }

    if (cur.Kind == kPlay) {
        int any = Bit(M.AnyChange[SinceContext(SinceChange)]);
        SinceChange = any ? 0 : SinceChange + 1;
        if (any) {
            uint8_t* v[3] = {&cur.In.Right, &cur.In.Left, &cur.In.Hop};
            int changed = 0, seen = 0;
            for (int k = 0; k < 3; k++) {
                if (!Bit(M.Changed[k * 4 + seen])) continue;
                if (k < 2) seen |= 1 << k;
                int q = Tree(M.Value[k][ValueContext(*v[k])], 7);
                if (q > kControlSteps) return Fail("control value out of range at tick " + std::to_string(Count));
                *v[k] = (uint8_t)q;
                changed++;
            }
            // The writer sets the "any" bit only when a control differs, so a change that names no
            // control cannot come from it.
            if (!changed) return Fail("damaged tick stream");
        }
    }
    if (Overrun) return Fail("truncated");
    Prev = cur;
    Count++;
    t = cur;
    return true;
}

bool Reader::End() {
    if (Bad) return false;
    if (Count != H.Ticks) return Fail("fewer ticks than the header claims");
    // After the last tick of an intact stream each byte has been used and Code has come down to 0,
    // because Finish wrote out Low exactly.
    if (Pos != StreamEnd || Code != 0) return Fail("damaged tick stream (bytes left over)");
    return true;
}

//------------------------------------------------------------------------
// [SECTION] Tick lengths
//------------------------------------------------------------------------
void TickLengthCheck::Add(int ms) {
    // Recent is a ring of the last kWindow lengths, allocated on first use. The length must fit a
    // byte: WindowSum adds ms itself but later subtracts the stored byte.
    if (Recent.empty()) Recent.assign(kWindow, 0);
    size_t slot = Count % kWindow;
    if (Count >= (uint32_t)kWindow) WindowSum -= Recent[slot];
    Recent[slot] = (uint8_t)ms;
    WindowSum += ms;
    Total += ms;
    Count++;
    if (ms < kShortMs) {
        Short++;
        Run++;
        if (Run > (uint32_t)kShortRun && Problem.empty())
            Problem = "implausible tick lengths: a run of ticks under " + std::to_string(kShortMs) + " ms at tick " +
                      std::to_string(Count - 1);
    } else {
        Run = 0;
    }
    // Tested only once the window is full. Comparing sums with the limit times kWindow avoids the
    // rounding of a divided average.
    if (Count >= (uint32_t)kWindow && Problem.empty() &&
        (WindowSum < (long long)kMinMean * kWindow || WindowSum > (long long)kMaxMean * kWindow))
        Problem = "implausible tick lengths: ticks " + std::to_string(Count - kWindow) + ".." +
                  std::to_string(Count - 1) + " average " + std::to_string(WindowSum / kWindow) + " ms";
}

std::string TickLengthCheck::Verdict() const {
    if (!Problem.empty()) return Problem;
    // Allows one short tick per full hundred plus five, so 1000 ticks may hold 15.
    if (Short > Count / 100 + 5)
        return "implausible tick lengths: " + std::to_string(Short) + " of " + std::to_string(Count) +
               " ticks under " + std::to_string(kShortMs) + " ms";
    // Covers recordings too short to fill a window; the fixed slack matters less as Count grows.
    if (Total < (long long)kMinMean * Count - kSlackMs || Total > (long long)kMaxMean * Count + kSlackMs)
        return "implausible tick lengths: average " + std::to_string(Count ? Total / Count : 0) + " ms";
    return "";
}

//------------------------------------------------------------------------
// [SECTION] Checksum
//------------------------------------------------------------------------
uint32_t Crc32(const uint8_t* data, size_t size) {
    // The table for the standard reflected CRC-32 is built on the first call. Finish and Open both
    // run it over everything before the last four bytes; empty input gives 0.
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace replay
