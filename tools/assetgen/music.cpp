// "justice.ogg": a gentle chip-tune loop in F major, 105 BPM, 16 bars.
// The loop is rendered three times end to end and the middle copy is kept,
// so note tails and echoes from the end of the loop are already present at
// its start: the file loops sample-exactly without a click.
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstring>

#include "assets.h"
#include "synth.h"

namespace ag {

namespace {

// Renders a fixed score to stereo floats, adds echo, sets the level and encodes the result as Ogg
// Vorbis. writeMusic calls renderMusic, which runs renderLoop for each pass; a pass places bass,
// pad, arpeggio, drums and lead by sample offset, and note and drums add into one shared Mix. Lead
// and arpeggio also feed a mono send buffer, the source of the echo. Echo and peak level are
// computed after the passes, since both need finished buffers.
constexpr int kStep = 6300;        // one sixteenth at 105 BPM, exact in samples
constexpr int kBar = 16 * kStep;
constexpr int kBars = 16;
constexpr int kLoop = kBars * kBar;  // 1,612,800 samples, about 36.6 s

// Holds absolute MIDI note numbers, not intervals. Voices shift them by octaves: a root of 65
// becomes 41 for the bass (minus 24) and 77 for the arpeggio (plus 12).
struct Chord { int root, third, fifth; };
const Chord F{65, 69, 72}, Dm{62, 65, 69}, Bb{58, 62, 65}, C{60, 64, 67}, Am{57, 60, 64}, Gm{55, 58, 62};
const Chord kProg[kBars] = {F, Dm, Bb, C, F, Am, Bb, C, Dm, Bb, F, C, Dm, Bb, Gm, C};

// Melody: (MIDI note or -1 for rest, length in eighths), eight eighths a bar.
const int kMelody[][2] = {
    {72, 2}, {69, 1}, {72, 1}, {77, 3}, {76, 1},   // F
    {74, 2}, {77, 2}, {81, 3}, {79, 1},            // Dm
    {77, 2}, {74, 2}, {70, 2}, {74, 2},            // Bb
    {76, 3}, {74, 1}, {72, 2}, {67, 2},            // C
    {69, 2}, {72, 1}, {77, 1}, {81, 3}, {79, 1},   // F
    {76, 2}, {81, 2}, {84, 3}, {81, 1},            // Am
    {82, 2}, {81, 1}, {79, 1}, {77, 2}, {74, 2},   // Bb
    {76, 2}, {74, 2}, {72, 4},                     // C
    {74, 3}, {76, 1}, {77, 2}, {81, 2},            // Dm
    {79, 3}, {77, 1}, {74, 4},                     // Bb
    {72, 2}, {77, 2}, {81, 2}, {84, 2},            // F
    {82, 3}, {81, 1}, {79, 4},                     // C
    {77, 2}, {76, 1}, {74, 1}, {69, 2}, {74, 2},   // Dm
    {77, 3}, {79, 1}, {77, 2}, {74, 2},            // Bb
    {70, 2}, {74, 2}, {79, 2}, {77, 2},            // Gm
    {76, 3}, {74, 1}, {72, 2}, {-1, 2},            // C, breathing back into the top
};

struct Mix {
    std::vector<float> l, r;
    explicit Mix(size_t n) : l(n), r(n) {}
    void add(size_t i, double v, double pan) {  // pan -1 left .. 1 right
        // Tails that run past the buffer are dropped here, so callers need not trim them.
        if (i >= l.size()) return;
        // Equal-power panning: the squared gains add up to 1, so pan 0 gives about 0.707 per side.
        // A pan outside -1 to 1 would take the root of a negative number.
        l[i] += (float)(v * std::sqrt(0.5 * (1 - pan)));
        r[i] += (float)(v * std::sqrt(0.5 * (1 + pan)));
    }
};

enum Voice { Lead, Bass, Arp, Pad };

// Adds one note to the mix, and to send if given. len is the held part in samples; the release is
// rendered after it, so a note overlaps whatever follows.
void note(Mix &m, std::vector<float> *send, size_t at, double midi, size_t len, double vol, Voice v, double pan) {
    double hz = midiHz(midi), p = 0;
    OnePole lp;
    double rel = v == Pad ? 0.25 : (v == Bass ? 0.03 : 0.06);
    // Six release time constants bring the level down to e^-6, about 0.25 percent. A pad, with rel
    // 0.25, rings 1.5 s past its length.
    size_t total = len + (size_t)(rel * 6 * kRate);
    for (size_t i = 0; i < total; i++) {
        double t = (double)i / kRate, tl = (double)len / kRate;
        double e;
        switch (v) {
        case Pad: e = std::min(1.0, t / 0.18); break;
        case Bass: e = std::min(1.0, t / 0.004) * (0.55 + 0.45 * std::exp(-t / 0.12)); break;
        case Arp: e = std::min(1.0, t / 0.002) * std::exp(-t / 0.07); break;
        default: e = std::min(1.0, t / 0.01) * (0.7 + 0.3 * std::exp(-t / 0.2)); break;
        }
        // The release multiplies the running envelope instead of replacing it, so the level does
        // not jump where the note ends.
        if (t > tl) e *= std::exp(-(t - tl) / rel);
        double vib = v == Lead ? 1 + 0.004 * std::min(1.0, std::max(0.0, t - 0.18) / 0.2) * std::sin(kTau * 5.5 * t) : 1;
        // Phase is summed in cycles because vibrato changes the frequency from sample to sample.
        // It is not wrapped, which lets the pad's second triangle use p * 1.004 without jumps.
        p += hz * vib / kRate;
        double s;
        switch (v) {
        case Lead: s = lp.step(0.55 * oscPulse(p, 0.5, 5) + 0.45 * oscPulse(p, 0.25, 5), 3200); break;
        case Bass: s = oscTri(p); break;
        case Arp: s = lp.step(oscPulse(p, 0.125, 6), 4200); break;
        default: s = 0.6 * oscTri(p) + 0.4 * oscTri(p * 1.004); break;
        }
        m.add(at + i, s * e * vol, pan);
        if (send && at + i < send->size()) (*send)[at + i] += (float)(s * e * vol);
    }
}

// Snare and hat draw noise from the same rng in step order, so changing the length or place of one
// hit alters the noise of the later ones.
void drums(Mix &m, size_t bar0, Rng &rng) {
    for (int s = 0; s < 16; s++) {
        size_t at = bar0 + (size_t)s * kStep;
        if (s == 0 || s == 8 || s == 11) {  // kick
            double p = 0;
            for (int i = 0; i < kRate / 6; i++) {
                double t = (double)i / kRate;
                p += (45 + 90 * std::exp(-t / 0.025)) / kRate;
                m.add(at + i, oscSine(p) * std::exp(-t / 0.07) * (s == 11 ? 0.16 : 0.24), 0);
            }
        }
        if (s == 4 || s == 12) {  // soft snare: noise through a band
            OnePole a, b;
            double p = 0;
            for (int i = 0; i < kRate / 5; i++) {
                double t = (double)i / kRate;
                double n = rng.uni() * 2 - 1;
                // Subtracting the 900 Hz low-pass from the 5000 Hz one leaves the band between
                // them.
                double band = a.step(n, 5000) - b.step(n, 900);
                p += 190.0 / kRate;
                m.add(at + i, (band * 0.9 + oscSine(p) * 0.3) * std::exp(-t / 0.06) * 0.13, 0.1);
            }
        }
        if (s % 2 == 0) {  // hat
            OnePole a;
            for (int i = 0; i < kRate / 25; i++) {
                double t = (double)i / kRate;
                double n = rng.uni() * 2 - 1;
                double hi = n - a.step(n, 7000);
                m.add(at + i, hi * std::exp(-t / 0.012) * (s % 4 == 2 ? 0.05 : 0.03), 0.3);
            }
        }
    }
}

// The generator is reseeded on each call, so the passes carry identical drum noise and the middle
// one joins up with itself at the cut.
void renderLoop(Mix &m, std::vector<float> &send, size_t base) {
    Rng rng(105);
    for (int b = 0; b < kBars; b++) {
        size_t bar = base + (size_t)b * kBar;
        const Chord &c = kProg[b];
        // Bass: bouncing root, octave and fifth in eighths.
        const int bassPat[8] = {0, 0, 7, 12, 0, 7, 12, 7};
        for (int e = 0; e < 8; e++) note(m, nullptr, bar + (size_t)e * 2 * kStep, c.root - 24 + bassPat[e], kStep * 2 - 900, 0.22, Bass, 0);
        // Pad: the triad, held for the bar.
        for (int n : {c.root, c.third, c.fifth}) note(m, nullptr, bar, n - 12, kBar - 2000, 0.035, Pad, 0.35);
        // Arpeggio in sixteenths.
        const int up[4] = {c.root + 12, c.third + 12, c.fifth + 12, c.root + 24};
        for (int s = 0; s < 16; s++) {
            // k runs from 0 to 5 and folds back above 3, giving the order 0, 1, 2, 3, 2, 1. A bar
            // holds two full turns and four notes of a third, then restarts.
            int k = s % 6;
            int n = up[k < 4 ? k : 6 - k];
            note(m, &send, bar + (size_t)s * kStep, n, kStep - 500, (s % 4 == 0 ? 0.05 : 0.035), Arp, -0.4);
        }
        drums(m, bar, rng);
    }
    // The melody keeps its own clock across bars, so the lengths in kMelody must total 128 eighths
    // to end with the last bar. A rest only moves the clock.
    size_t t = base;
    for (auto &ev : kMelody) {
        size_t len = (size_t)ev[1] * 2 * kStep;
        if (ev[0] > 0) note(m, &send, t, ev[0], len - 1200, 0.13, Lead, 0.05);
        t += len;
    }
}

bool encodeOgg(const std::string &path, const std::vector<float> &l, const std::vector<float> &r) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.2f) != 0) { std::fclose(f); return false; }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Justice (Quillhop theme)");
    vorbis_comment_add_tag(&vc, "ARTIST", "Quillhop team");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x51484F50);  // fixed serial: the file must be reproducible
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    bool ok = true;
    auto writePage = [&](ogg_page &pg) {
        ok &= std::fwrite(pg.header, 1, pg.header_len, f) == (size_t)pg.header_len;
        ok &= std::fwrite(pg.body, 1, pg.body_len, f) == (size_t)pg.body_len;
    };
    while (ogg_stream_flush(&os, &og)) writePage(og);
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min<size_t>(1024, l.size() - pos);
        if (n == 0) {
            // Writing zero samples tells the encoder that the input has ended, so it can mark its
            // last packet as the end of the stream.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float **b = vorbis_analysis_buffer(&vd, (int)n);
            std::memcpy(b[0], &l[pos], n * sizeof(float));
            std::memcpy(b[1], &r[pos], n * sizeof(float));
            vorbis_analysis_wrote(&vd, (int)n);
            pos += n;
        }
        // One write may complete no block or several, so blocks, packets and pages are each
        // drained in turn.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    writePage(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {  // flush whatever is left
            while (ogg_stream_flush(&os, &og)) {
                writePage(og);
                if (ogg_page_eos(&og)) eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // fclose stands first so the file is closed even after a failed write; its result also catches
    // errors that surface when buffered data is flushed.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

std::vector<float> renderMusic(std::vector<float> &right) {
    size_t total = 3 * (size_t)kLoop + kRate;
    Mix m(total);
    std::vector<float> send(total);
    for (int k = 0; k < 3; k++) renderLoop(m, send, (size_t)k * kLoop);
    // Ping-pong echo of the lead and arpeggio: three sixteenths, left then right.
    const size_t d = 3 * kStep;
    std::vector<float> el(total), er(total);
    for (size_t i = d; i < total; i++) {
        // Each side is fed by the other's delayed output, and only the left hears the send. A unit
        // impulse returns at 0.30 on the left, 0.135 on the right, then about 0.061 on the left.
        el[i] = (float)(0.30 * send[i - d] + 0.45 * er[i - d]);
        er[i] = (float)(0.45 * el[i - d]);
    }
    std::vector<float> left(m.l.begin() + kLoop, m.l.begin() + 2 * kLoop);
    right.assign(m.r.begin() + kLoop, m.r.begin() + 2 * kLoop);
    float peak = 0;
    for (size_t i = 0; i < (size_t)kLoop; i++) {
        left[i] += el[kLoop + i];
        right[i] += er[kLoop + i];
        peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
    }
    // Both channels share one gain, which keeps the stereo balance. Silence would give a peak of
    // 0, so the gain then stays at 1.
    float g = peak > 0 ? 0.85f / peak : 1.0f;
    for (size_t i = 0; i < (size_t)kLoop; i++) { left[i] *= g; right[i] *= g; }
    return left;
}

bool writeMusic(const std::string &path) {
    std::vector<float> right;
    std::vector<float> left = renderMusic(right);
    return encodeOgg(path, left, right);
}

}  // namespace ag
