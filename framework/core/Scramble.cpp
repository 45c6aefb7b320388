// Scramble.cpp - the keyed substitution applied to text that leaves the
// machine (the score record), and its inverse.
//
// Notes: the keyword is a key. It is kept in GameKey only and never
// logged, shown or written anywhere.
#include <cstdio>
#include <cstring>

#include "ZOLTCore.h"

// Restarts the time base of Mills (ZOLTCore.cpp).
void ZOLTCore_RestartClock();

namespace {

constexpr int kScrambleRange = 92;  // output characters 32..123

// Code - 32 of a character in 32..123; any other character counts as 0.
int ScrambleCode(char ch) {
    int c = (unsigned char)ch - 32;
    return (c < 0 || c >= kScrambleRange) ? 0 : c;
}

}  // namespace

// Installs the keyword phrase and rebuilds the shift table.
void ZOLTCore::SetKeyword(std::string keyword) {
    snprintf(GameKey, sizeof GameKey, "%s", keyword.c_str());
    Rescramble();
}

// Rebuilds the 64-entry shift table from the keyword and the game number;
// with no keyword or no game number the table is left as it was.
void ZOLTCore::Rescramble() {
    size_t len = strnlen(GameKey, sizeof GameKey);
    if (len == 0 || GameNum <= 0) return;
    for (int i = 0; i < 64; i++) {
        long long code = (unsigned char)GameKey[(size_t)i % len];
        GameScramble[i] = (char)((code + i + GameNum) % kScrambleRange);
    }
}

// Same length, characters 32..123; a running key accumulates the table
// entries so repeated characters scramble differently.
std::string ZOLTCore::ScrambleTxt(std::string text) {
    std::string out(text.size(), ' ');
    int k = 0;
    for (size_t i = 0; i < text.size(); i++) {
        k = ((unsigned char)GameScramble[i % 64] + k) % kScrambleRange;
        out[i] = (char)((ScrambleCode(text[i]) + k) % kScrambleRange + 32);
    }
    return out;
}

// Inverse of ScrambleTxt for text whose characters were in 32..123.
std::string ZOLTCore::UnscrambleTxt(std::string text) {
    std::string out(text.size(), ' ');
    int k = 0;
    for (size_t i = 0; i < text.size(); i++) {
        k = ((unsigned char)GameScramble[i % 64] + k) % kScrambleRange;
        int c = (ScrambleCode(text[i]) - k) % kScrambleRange;
        if (c < 0) c += kScrambleRange;
        out[i] = (char)(c + 32);
    }
    return out;
}

// Sets the game number, restarts the time base and rebuilds the table.
void ZOLTCore::SetNum(int n) {
    GameNum = n;
    ZOLTCore_RestartClock();
    Rescramble();
}

int ZOLTCore::GetNum() { return GameNum; }
