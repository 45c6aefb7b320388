// Sound effects: 16-bit mono PCM WAV at 44.1 kHz, all synthesised here.
#include <cstdio>

#include "assets.h"
#include "synth.h"

namespace ag {

// Straight ramps that bring the first and last sample to 0, so that playback starts and ends
// without a click. At 44.1 kHz, 2 ms is 88 samples. A length of 0 skips its loop and with it the
// division; in a clip shorter than the ramps, both act on the same samples.
void fadeEnds(std::vector<float> &s, double inMs, double outMs) {
    size_t ni = (size_t)(inMs * kRate / 1000), no = (size_t)(outMs * kRate / 1000);
    for (size_t i = 0; i < ni && i < s.size(); i++) s[i] *= (float)i / ni;
    for (size_t i = 0; i < no && i < s.size(); i++) s[s.size() - 1 - i] *= (float)i / no;
}

// Low byte first, as WAV files need whatever the machine's own order: 0x1234 is stored as 34 12.
// Bits above the lowest 16 are dropped.
static void put16(std::vector<uint8_t> &b, uint32_t v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
static void put32(std::vector<uint8_t> &b, uint32_t v) { put16(b, v & 0xffff); put16(b, v >> 16); }

// Builds the whole file in memory, as the sizes in the header come before the samples. The folder
// must exist already, since fopen does not make it.
bool writeWav(const std::string &path, const std::vector<float> &mono) {
    std::vector<uint8_t> b;
    uint32_t data = (uint32_t)mono.size() * 2;
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data chunk's header, then the samples.
    b.insert(b.end(), {'R', 'I', 'F', 'F'}); put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}); put32(b, 16);
    // In order: PCM, one channel, sample rate, bytes per second, bytes per frame, bits per sample.
    // The third and fourth of these must change along with the sample size or channel count.
    put16(b, 1); put16(b, 1); put32(b, kRate); put32(b, kRate * 2); put16(b, 2); put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'}); put32(b, data);
    for (float v : mono) {
        // Clamped first, as a value past full scale would wrap round to the other sign in 16 bits:
        // 1.5 becomes 32767, and -1 becomes -32767.
        long q = std::lround(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f);
        put16(b, (uint32_t)(uint16_t)(int16_t)q);
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Short writes are remembered, not returned at once, so that the file still gets closed.
    // fclose counts as well, because buffered bytes may fail to reach the disk only then.
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

namespace {

// Starts as silence, which chipNote relies on because it adds to what is there.
std::vector<float> buf(double seconds) { return std::vector<float>((size_t)(seconds * kRate)); }
// Rises in a straight line from 0 to 1 over the attack, then falls to about 0.37 of its level with
// each further decay seconds.
double env(double t, double attack, double decay) {  // quick rise, exponential fall
    return (t < attack ? t / attack : 1.0) * std::exp(-(t > attack ? t - attack : 0) / decay);
}

// Plucked chip note added into s at time t0.
void chipNote(std::vector<float> &s, double t0, double note, double len, double vol, double duty = 0.25) {
    // p counts cycles of the wave and grows by hz / kRate per sample. The sound makers below keep
    // their phases the same way, so a gliding pitch bends the wave without jumps.
    double hz = midiHz(note), p = 0;
    OnePole lp;
    // The note runs a quarter second past len to let its release die away: with the 0.04 s fall,
    // about 0.002 of the level is left by then. Whatever reaches beyond the end of s is cut.
    size_t a = (size_t)(t0 * kRate), n = (size_t)((len + 0.25) * kRate);
    for (size_t i = 0; i < n && a + i < s.size(); i++) {
        double t = (double)i / kRate;
        p += hz / kRate;
        double e = env(t, 0.004, len * 0.6) * (t < len ? 1.0 : std::exp(-(t - len) / 0.04));
        double v = 0.6 * oscPulse(p, duty) + 0.4 * oscTri(p);
        s[a + i] += (float)(lp.step(v, 5000) * e * vol);
    }
}

// The chord's tail ends at 0.40 + 0.70 + 0.25 = 1.35 s, inside the 1.5 s buffer; longer notes need
// a longer one. Rng takes the sound's own number as its seed, here and in the other sounds that
// use it.
std::vector<float> jingle() {  // start-up: a rising arpeggio that blooms into a chord
    auto s = buf(1.5);
    const double notes[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; i++) chipNote(s, i * 0.075, notes[i], 0.12, 0.22);
    for (double n : {72.0, 79.0, 84.0, 88.0, 91.0}) chipNote(s, 0.40, n, 0.70, 0.11, 0.5);
    Rng r(95);
    for (int i = 0; i < 10; i++) chipNote(s, 0.45 + i * 0.07, 96 + r.irange(0, 7), 0.03, 0.04, 0.5);  // sparkle
    return s;
}

// The pitch drops from 1020 Hz towards 520 Hz within a few hundredths of a second, which makes the
// pop.
std::vector<float> blip() {  // 01: soft pop
    auto s = buf(0.16);
    double p = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double t = (double)i / kRate;
        p += (520 + 500 * std::exp(-t / 0.03)) / kRate;
        s[i] = (float)(oscSine(p) * env(t, 0.002, 0.04) * 0.6);
    }
    return s;
}

// The second note is seven semitones up and enters while the first still rings. Its tail would
// outlast the buffer; the fade in writeSounds smooths the cut.
std::vector<float> select() {  // 98: two bright steps up
    auto s = buf(0.24);
    chipNote(s, 0.0, 88, 0.05, 0.3, 0.5);
    chipNote(s, 0.055, 95, 0.08, 0.3, 0.5);
    return s;
}

std::vector<float> move() {  // 99: a soft tick
    auto s = buf(0.07);
    double p = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double t = (double)i / kRate;
        p += 1400.0 / kRate;
        s[i] = (float)((0.7 * oscTri(p) + 0.3 * oscSine(p * 2)) * env(t, 0.001, 0.014) * 0.45);
    }
    return s;
}

// The noise passes two filters in a row for a steeper cut, and each needs its own state. The
// cutoff falls from 4500 Hz towards 300 Hz while the thump sinks from 165 Hz towards 55 Hz.
std::vector<float> volley() {  // 02: a fiery whoosh with a thump
    auto s = buf(0.55);
    Rng r(2);
    OnePole lp, lp2;
    double p = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double t = (double)i / kRate;
        double n = r.uni() * 2 - 1;
        double cut = 300 + 4200 * std::exp(-t / 0.12);
        double hiss = lp2.step(lp.step(n, cut), cut) * env(t, 0.01, 0.16);
        p += (55 + 110 * std::exp(-t / 0.05)) / kRate;
        double thump = oscSine(p) * env(t, 0.003, 0.09);
        s[i] = (float)(hiss * 1.1 + thump * 0.45);
    }
    return s;
}

std::vector<float> gateOpen() {  // 03: a warbling rise, an opening alarm
    auto s = buf(0.75);
    double p = 0;
    OnePole lp;
    for (size_t i = 0; i < s.size(); i++) {
        double t = (double)i / kRate;
        // Climbs 1.6 octaves over the clip, from 180 Hz to about 546 Hz, wavering by 3 percent 11
        // times a second.
        double hz = 180 * std::pow(2.0, t / 0.75 * 1.6) * (1 + 0.03 * std::sin(kTau * 11 * t));
        p += hz / kRate;
        double v = oscPulse(p, 0.3, 4) * 0.6 + oscTri(p * 0.5) * 0.4;
        // Holds full level until 0.55 s, then falls to about 0.04 by the end.
        double e = std::min(1.0, t / 0.05) * (t > 0.55 ? std::exp(-(t - 0.55) / 0.06) : 1.0);
        s[i] = (float)(lp.step(v, 900 + 2500 * t) * e * 0.32);
    }
    return s;
}

std::vector<float> hurt() {  // 04: zap and fall
    auto s = buf(0.6);
    Rng r(4);
    double p = 0;
    OnePole lp;
    for (size_t i = 0; i < s.size(); i++) {
        double t = (double)i / kRate;
        double hz = 900 * std::exp(-t / 0.16) + 70;
        p += hz / kRate;
        // The noise lasts only for the first moments, as the zap; the falling tone, from 970 Hz
        // towards 70 Hz, carries the rest.
        double v = oscPulse(p, 0.5, 3) * 0.7 + (r.uni() * 2 - 1) * 0.5 * std::exp(-t / 0.05);
        s[i] = (float)(lp.step(v, 3000) * env(t, 0.002, 0.22) * 0.45);
    }
    return s;
}

std::vector<float> catchIt() {  // 05: a glassy bling (the game varies its pitch)
    auto s = buf(0.42);
    double p1 = 0, p2 = 0, p3 = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double t = (double)i / kRate;
        double chirp = 1 + 0.5 * (t < 0.04 ? t / 0.04 : 1.0);  // a quick lift of a fifth
        // Partials at 1, 2 and 3 times the base pitch, the middle one slightly sharp so that it
        // shimmers against the others. Higher ones fade sooner, as in struck glass.
        p1 += 880 * chirp / kRate; p2 += 1760 * chirp * 1.003 / kRate; p3 += 2640 * chirp / kRate;
        double v = oscSine(p1) * env(t, 0.002, 0.14) + 0.45 * oscSine(p2) * env(t, 0.002, 0.07) + 0.2 * oscSine(p3) * env(t, 0.001, 0.03);
        s[i] = (float)(v * 0.38);
    }
    return s;
}

std::vector<float> hop() {  // 06: a short springy boing
    auto s = buf(0.2);
    double p = 0;
    OnePole lp;
    for (size_t i = 0; i < s.size(); i++) {
        double t = (double)i / kRate;
        double hz = 260 + 520 * (1 - std::exp(-t / 0.05)) + 20 * std::sin(kTau * 30 * t);
        p += hz / kRate;
        double v = 0.7 * oscTri(p) + 0.3 * oscPulse(p, 0.5, 3);
        s[i] = (float)(lp.step(v, 2500) * env(t, 0.003, 0.06) * 0.5);
    }
    return s;
}

std::vector<float> fanfare() {  // 07: a new best - a bright climb, a held chord and sparkle
    auto s = buf(1.3);
    const double climb[] = {67, 72, 76, 79};
    for (int i = 0; i < 4; i++) chipNote(s, i * 0.09, climb[i], 0.1, 0.24);
    for (double n : {72.0, 76.0, 79.0, 84.0}) chipNote(s, 0.38, n, 0.55, 0.12, 0.5);
    chipNote(s, 0.38, 91, 0.5, 0.08, 0.125);
    Rng r(7);
    for (int i = 0; i < 8; i++) chipNote(s, 0.5 + i * 0.06, 95 + r.irange(0, 9), 0.03, 0.04, 0.5);
    return s;
}

}  // namespace

// Makes, levels, fades and writes the sounds one by one. A file that fails is reported and the
// rest are still written, but the result is then false.
bool writeSounds(const std::string &dir) {
    bool ok = true;
    // Peak levels: interface sounds sit a little under the game sounds.
    struct { const char *name; std::vector<float> (*make)(); float peak; } sounds[] = {
        {"95", jingle, 0.7f}, {"01", blip, 0.55f}, {"98", select, 0.55f}, {"99", move, 0.45f}, {"02", volley, 0.75f},
        {"03", gateOpen, 0.6f}, {"04", hurt, 0.75f}, {"05", catchIt, 0.6f}, {"06", hop, 0.55f},
        {"07", fanfare, 0.6f},
    };
    for (auto &snd : sounds) {
        std::vector<float> s = snd.make();
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        // A silent clip has no peak to divide by and stays as it is. Otherwise a peak of 0.4 with
        // a target of 0.6 scales by 1.5. The fade comes afterwards and can only lower samples, so
        // the target is not exceeded.
        if (peak > 0)
            for (float &v : s) v *= snd.peak / peak;
        fadeEnds(s);
        if (!writeWav(dir + "/" + snd.name + ".wav", s)) {
            std::fprintf(stderr, "cannot write %s.wav\n", snd.name);
            ok = false;
        }
    }
    return ok;
}

}  // namespace ag
