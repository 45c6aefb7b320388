// Strings.cpp - the text toolbox: formatting into the ring of scratch
// buffers, substrings and padding, field splitting, compact number texts,
// ordinals, run-length packing and a text checksum.
//
// Notes: every write into a fixed buffer is bounded; texts that would not
// fit are cut, never written past the end.
//
// Index
//   [SECTION] Formatting ring
//   [SECTION] Number conversions
//   [SECTION] Substrings and padding
//   [SECTION] Five-bit letters
//   [SECTION] Run-length packing
//   [SECTION] Fields, checksum, ordinals
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Formatting ring
//------------------------------------------------------------------------
namespace {

// Advances the ring and returns the new buffer.
char* NextRing(ZOLTCore* core) {
    core->fstrAt = ((core->fstrAt % ZOLTCore::kFstrCount) + ZOLTCore::kFstrCount + 1) % ZOLTCore::kFstrCount;
    return core->FstrBuf(core->fstrAt);
}

// Copies s into the next ring buffer (cut to fit) and returns s.
std::string ThroughRing(ZOLTCore* core, std::string s) {
    char* buf = NextRing(core);
    size_t n = s.size() < (size_t)ZOLTCore::kFstrSize - 1 ? s.size() : (size_t)ZOLTCore::kFstrSize - 1;
    memcpy(buf, s.data(), n);
    buf[n] = 0;
    return s;
}

// Formats into the next ring buffer; returns the characters stored.
int RingFormat(ZOLTCore* core, char** out, const char* fmt, va_list ap) {
    char* buf = NextRing(core);
    memset(buf, 0, 1023);
    *out = buf;
    if (!fmt) return 0;
    int n = vsnprintf(buf, ZOLTCore::kFstrSize, fmt, ap);
    if (n < 0) {
        buf[0] = 0;
        return 0;
    }
    return n < ZOLTCore::kFstrSize ? n : ZOLTCore::kFstrSize - 1;
}

}  // namespace

// printf into the next ring buffer; the pointer stays valid for 29 more
// ring uses.
const char* ZOLTCore::fstr(const char* fmt, ...) {
    char* out;
    va_list ap;
    va_start(ap, fmt);
    RingFormat(this, &out, fmt, ap);
    va_end(ap);
    return out;
}

// printf into the next ring buffer; returns the length written.
int ZOLTCore::tstr(const char* fmt, ...) {
    char* out;
    va_list ap;
    va_start(ap, fmt);
    int n = RingFormat(this, &out, fmt, ap);
    va_end(ap);
    return n;
}

//------------------------------------------------------------------------
// [SECTION] Number conversions
//------------------------------------------------------------------------
namespace {

// strtoll in the given base, kept to the 32-bit pattern.
int ParseBase(const std::string& s, int base) {
    long long v = strtoll(s.c_str(), nullptr, base);
    return (int)(unsigned)(unsigned long long)v;
}

// The 64-character alphabet; index 0 is '_'.
const char kAlphabet64[] = "_-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

std::string ZOLTCore::Hex(int n) {
    char buf[16];
    snprintf(buf, sizeof buf, "%X", (unsigned)n);
    return buf;
}

int ZOLTCore::HexToInt(std::string s) { return ParseBase(s, 16); }

// n as unsigned decimal digits ("%u").
std::string ZOLTCore::Bin(int n) {
    char buf[16];
    snprintf(buf, sizeof buf, "%u", (unsigned)n);
    return buf;
}

int ZOLTCore::BinToInt(std::string s) { return ParseBase(s, 2); }

// Leading decimal digits as an int (0 if none), saturated at the int range.
int ZOLTCore::StrToInt(std::string s) {
    long long v = strtoll(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

int ZOLTCore::ToInt(std::string s) { return StrToInt(s); }

// The alphabet character for v modulo 64 (0 is '_').
int ZOLTCore::Char64(int v) { return kAlphabet64[((v % 64) + 64) % 64]; }

// As Char64, but 0 is a space.
int ZOLTCore::Char64b(int v) {
    int i = ((v % 64) + 64) % 64;
    return i == 0 ? ' ' : kAlphabet64[i];
}

// Value of an alphabet character; '.' counts as '_', '/' as '-', and
// anything outside the alphabet as 0.
int ZOLTCore::Int64(char c) {
    if (c == '-' || c == '/') return 1;
    if (c >= '0' && c <= '9') return c - '0' + 2;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 12;
    if (c >= 'a' && c <= 'z') return c - 'a' + 38;
    return 0;
}

// Four alphabet characters, least significant six bits first.
std::string ZOLTCore::Char64x4(long v) {
    std::string out;
    for (int i = 0; i < 4; i++) {
        out += (char)Char64((int)(v & 63));
        v >>= 6;
    }
    return out;
}

// Inverse of Char64x4; a text shorter than four characters counts its
// missing characters as 0.
int ZOLTCore::Int64x4(const char* s) {
    if (!s) return 0;
    int v = 0, scale = 1;
    for (int i = 0; i < 4 && s[i]; i++, scale *= 64) v += Int64(s[i]) * scale;
    return v;
}

//------------------------------------------------------------------------
// [SECTION] Substrings and padding
//------------------------------------------------------------------------
std::string ZOLTCore::iniLeft(std::string s) {
    size_t at = s.find('=');
    return at == std::string::npos ? std::string("-=+=-") : s.substr(0, at);
}

std::string ZOLTCore::iniRight(std::string s) {
    size_t at = s.find('=');
    return at == std::string::npos ? std::string("-=+=-") : s.substr(at + 1);
}

// s from its first to its last character with code 33..127; "" if none.
std::string ZOLTCore::Trim(std::string s) {
    auto keep = [](char c) { return (unsigned char)c >= 33 && (unsigned char)c <= 127; };
    size_t a = 0, b = s.size();
    while (a < b && !keep(s[a])) a++;
    while (b > a && !keep(s[b - 1])) b--;
    return s.substr(a, b - a);
}

// Up to len characters from start; "" when start lies outside the text.
std::string ZOLTCore::Mid(std::string s, int start, int len) {
    if (start < 0 || len <= 0 || (size_t)start >= s.size()) return std::string();
    return s.substr((size_t)start, (size_t)len);
}

std::string ZOLTCore::Left(std::string s, int len) {
    if (len <= 0) return std::string();
    return s.substr(0, (size_t)len);
}

// The last len characters (all of s if shorter).
std::string ZOLTCore::Right(std::string s, int len) {
    if (len <= 0) return std::string();
    if ((size_t)len >= s.size()) return s;
    return s.substr(s.size() - (size_t)len);
}

namespace {

// The field width after the 1023-character limit of the padding buffer.
unsigned PadLimit(const std::string& s, unsigned len) {
    unsigned room = s.size() >= 1023 ? 0 : (unsigned)(1023 - s.size());
    return len < room ? len : room;
}

}  // namespace

// s left-aligned in a field of width len filled with c (cut if longer).
std::string ZOLTCore::LeftPad(std::string s, unsigned len, char c) {
    len = PadLimit(s, len);
    std::string out = s + std::string(len, c);
    return ThroughRing(this, out.substr(0, len));
}

// s right-aligned in a field of width len filled with c (cut if longer).
std::string ZOLTCore::RightPad(std::string s, unsigned len, char c) {
    len = PadLimit(s, len);
    std::string out = std::string(len, c) + s;
    return ThroughRing(this, out.substr(out.size() - len));
}

// s without any space characters.
std::string ZOLTCore::Strip(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ') out += c;
    return ThroughRing(this, out);
}

//------------------------------------------------------------------------
// [SECTION] Five-bit letters
//------------------------------------------------------------------------
// The first six characters as five-bit letters (A..Z, a..z -> 1..26,
// anything else 0), the first in bits 25..29.
int ZOLTCore::SixDigitString(std::string s) {
    int v = 0;
    for (size_t i = 0; i < 6; i++) {
        int letter = 0;
        if (i < s.size()) {
            char c = s[i];
            if (c >= 'A' && c <= 'Z') letter = c - 'A' + 1;
            else if (c >= 'a' && c <= 'z') letter = c - 'a' + 1;
        }
        v |= letter << (25 - 5 * i);
    }
    return v;
}

// The six letters held in a; spaces for values outside 1..26.
std::string ZOLTCore::SixDigitString(long a) {
    std::string out;
    for (int i = 0; i < 6; i++) {
        int letter = (int)((a >> (25 - 5 * i)) & 31);
        out += (letter >= 1 && letter <= 26) ? (char)('A' + letter - 1) : ' ';
    }
    return out;
}

std::string ZOLTCore::SixDigitString(long a, long b) { return SixDigitString(a) + SixDigitString(b); }

std::string ZOLTCore::SixDigitString(long a, long b, long c) {
    return SixDigitString(a) + SixDigitString(b) + SixDigitString(c);
}

//------------------------------------------------------------------------
// [SECTION] Run-length packing
//------------------------------------------------------------------------
// Runs of equal characters as (count letter, character) pairs: A..Z for
// 1..26, a..z for 27..52, longer runs split; a space after every tenth
// pair. An empty text packs to an empty text.
std::string ZOLTCore::PackRuns(std::string s) {
    std::string out;
    int pairs = 0;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        size_t run = 1;
        while (i + run < s.size() && s[i + run] == c && run < 52) run++;
        out += run <= 26 ? (char)('A' + run - 1) : (char)('a' + run - 27);
        out += c;
        if (++pairs % 10 == 0) out += ' ';
        i += run;
    }
    return out;
}

// Expands (count letter, character) pairs; every other character is skipped.
std::string ZOLTCore::UnpackRuns(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        int count = 0;
        if (c >= 'A' && c <= 'Z') count = c - 'A' + 1;
        else if (c >= 'a' && c <= 'z') count = c - 'a' + 27;
        if (count == 0 || i + 1 >= s.size()) continue;
        out.append((size_t)count, s[i + 1]);
        i++;
    }
    return out;
}

//------------------------------------------------------------------------
// [SECTION] Fields, checksum, ordinals
//------------------------------------------------------------------------
// Field n (from 1) of s split at sep; the field ended by the last character
// of s includes that character even when it is sep. "-=+=-" if none.
std::string ZOLTCore::Split(std::string s, char sep, int n) {
    if (n < 1) return "-=+=-";
    int field = 1;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); i++) {
        bool last = i + 1 == s.size();
        if (!last && s[i] != sep) continue;
        if (field == n) return last ? s.substr(start) : s.substr(start, i - start);
        field++;
        start = i + 1;
    }
    return "-=+=-";
}

int ZOLTCore::SplitCount(std::string s, char sep) {
    int n = 1;
    for (char c : s)
        if (c == sep) n++;
    return n;
}

// Position-weighted sum of the character codes, reduced modulo 9973 after
// each character; it detects changes, it is not a hash for security.
int ZOLTCore::Checksum(std::string s, int m) {
    const long long kMod = 9973;
    long long mm = ((m % kMod) + kMod) % kMod;
    long long sum = 0;
    for (size_t i = 0; i < s.size(); i++) {
        long long pos = (long long)(i % kMod);
        long long weight = (pos + 7 + mm * (pos + 1)) % kMod;
        sum = (sum + ((unsigned char)s[i] + 1) * weight) % kMod;
    }
    return (int)sum;
}

int ZOLTCore::Checksum(std::string s) { return Checksum(s, GameNum); }

// n with its English ordinal suffix (11th, 21st, 111st), in the ring.
const char* ZOLTCore::nth(int n) {
    int r = n % 10;
    if (n == 1 || (n > 20 && r == 1)) return fstr("%dst", n);
    if (n == 2 || (n > 20 && r == 2)) return fstr("%dnd", n);
    if (n == 3 || (n > 20 && r == 3)) return fstr("%drd", n);
    return fstr("%dth", n);
}
