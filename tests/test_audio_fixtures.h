// Small sound fixtures written by the audio tests: RIFF WAVE byte strings
// built chunk by chunk, tones, an Ogg Vorbis encoder, and a temp folder.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fixture {

inline std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++) s[i] = (char)((v >> (8 * i)) & 0xff);
    return s;
}
inline std::string U16(uint16_t v) { return std::string{(char)(v & 0xff), (char)(v >> 8)}; }

// One chunk: tag, declared size (the content's length unless given), content.
inline std::string Chunk(const char* tag, const std::string& content, int64_t declared = -1) {
    return std::string(tag, 4) + U32((uint32_t)(declared < 0 ? content.size() : (uint64_t)declared)) + content;
}

// A format chunk; extra bytes beyond the 16 standard ones make its size larger.
inline std::string Fmt(int channels, int bits, int rate = 44100, int formatTag = 1, int extra = 0) {
    int align = channels * bits / 8;
    std::string c = U16((uint16_t)formatTag) + U16((uint16_t)channels) + U32((uint32_t)rate) +
                    U32((uint32_t)(rate * align)) + U16((uint16_t)align) + U16((uint16_t)bits);
    return Chunk("fmt ", c + std::string((size_t)extra, '\x7f'));
}

// An extensible format chunk (format tag 0xFFFE) whose sub-format carries
// the real format tag: 1 integer PCM, 3 float.
inline std::string FmtExtensible(int channels, int bits, int subTag, int rate = 44100) {
    int align = channels * bits / 8;
    std::string c = U16(0xfffe) + U16((uint16_t)channels) + U32((uint32_t)rate) + U32((uint32_t)(rate * align)) +
                    U16((uint16_t)align) + U16((uint16_t)bits) + U16(22) + U16((uint16_t)bits) +
                    U32(channels == 2 ? 3 : 4) + U16((uint16_t)subTag) +
                    std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
    return Chunk("fmt ", c);
}

// "RIFF", size, "WAVE" and the chunks given.
inline std::string Wave(const std::string& chunks) { return "RIFF" + U32((uint32_t)(chunks.size() + 4)) + "WAVE" + chunks; }

// Samples as little-endian 16-bit bytes.
inline std::string Pcm16(const std::vector<int16_t>& s) {
    std::string b;
    b.reserve(s.size() * 2);
    for (int16_t v : s) b += U16((uint16_t)v);
    return b;
}

// A sine of the given period in frames, frames long, on every channel.
inline std::vector<int16_t> Sine(int frames, int channels, double period, double amplitude) {
    std::vector<int16_t> s((size_t)frames * channels);
    for (int i = 0; i < frames; i++) {
        int16_t v = (int16_t)std::lround(amplitude * std::sin(2 * M_PI * i / period));
        for (int c = 0; c < channels; c++) s[(size_t)i * channels + c] = v;
    }
    return s;
}

// A 16-bit PCM WAV file of the samples.
inline std::string Wav16(const std::vector<int16_t>& s, int channels, int rate = 44100) {
    return Wave(Fmt(channels, 16, rate) + Chunk("data", Pcm16(s)));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline std::string ReadFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

// Encodes interleaved 16-bit samples as an Ogg Vorbis file.
// gain > 1 overdrives the stream: it decodes to samples beyond full scale.
// Streams written with different serials and joined make a chained file.
inline bool WriteOgg(const std::string& path, const std::vector<int16_t>& s, int channels, int rate,
                     float gain = 1, int serial = 1234) {
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.5f) != 0) {
        fclose(out);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) {
        fwrite(og.header, 1, og.header_len, out);
        fwrite(og.body, 1, og.body_len, out);
    }
    size_t frames = s.size() / channels, at = 0;
    bool eos = false;
    while (!eos) {
        size_t n = frames - at < 1024 ? frames - at : 1024;
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, (int)n);
            for (size_t i = 0; i < n; i++)
                for (int c = 0; c < channels; c++) buf[c][i] = s[(at + i) * channels + c] / 32768.0f * gain;
            at += n;
        }
        vorbis_analysis_wrote(&vd, (int)n);
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    fwrite(og.header, 1, og.header_len, out);
                    fwrite(og.body, 1, og.body_len, out);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) {
                fwrite(og.header, 1, og.header_len, out);
                fwrite(og.body, 1, og.body_len, out);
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
    fclose(out);
    return true;
}

// A fresh folder under /tmp, removed with its files when the object goes.
struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/qh_audio_XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + path + "'";
        if (path != "/tmp" && system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path.c_str());
    }
    // Creates the game's audio folder, Data/<game>/audio, and returns it.
    std::string AudioFolder(int game) const {
        std::string d = path + "/Data";
        mkdir(d.c_str(), 0755);
        d += "/" + std::to_string(game);
        mkdir(d.c_str(), 0755);
        d += "/audio";
        mkdir(d.c_str(), 0755);
        return d;
    }
};

}  // namespace fixture
