// Tiny synthesiser shared by the sound effects and the music.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"  // Rng

namespace ag {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Oscillators take a phase in cycles.
inline double oscSine(double p) { return std::sin(kTau * p); }
inline double oscTri(double p) {
    double f = p - std::floor(p);
    return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
}
// Pulse of the given duty with rounded edges (sharpness k): far less harsh
// than a raw square, and free of the worst aliasing.
inline double oscPulse(double p, double duty, double k = 8) {
    double v = std::cos(kTau * (p - duty / 2)) - std::cos(kTau / 2 * duty);
    return std::tanh(v * k);
}

struct OnePole {  // simple low-pass
    double y = 0;
    double step(double x, double cutoffHz) {
        double a = 1 - std::exp(-kTau * cutoffHz / kRate);
        y += a * (x - y);
        return y;
    }
};

// Fade the first and last few milliseconds so no sound starts or ends on a step.
void fadeEnds(std::vector<float> &s, double inMs = 2, double outMs = 8);
bool writeWav(const std::string &path, const std::vector<float> &mono);

}  // namespace ag
