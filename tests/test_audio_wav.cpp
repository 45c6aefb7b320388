// Sound without a device: WAV reading rules, slot and music file names,
// music file checks and release, and the silent run with no device.
#include <AL/al.h>
#include <dirent.h>
#include <malloc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "AudioWav.h"
#include "ZOLTCore.h"
#include "ZOLTSys.h"
#include "test_audio_fixtures.h"

using namespace fixture;

// Largest single allocation since the last reset, to show that a declared
// size is never allocated before it is checked against the file.
static size_t LargestNew = 0;
// This replaces the allocator for the whole test program, so strings, vectors and gtest itself
// pass through it too. It records requested sizes and sees nothing that calls malloc directly. A
// request for 0 bytes asks malloc for 1, because new has to return a real pointer, and a failed
// malloc must throw since callers of new don't test for null.
void* operator new(size_t n) {
    if (n > LargestNew) LargestNew = n;
    void* p = malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
// Memory from the operator new above comes from malloc, so it has to go back through free. The
// sized form below does the same, because the compiler may pick either one for a delete.
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }

// One Core serves all the tests, as does the global ASys, so settings carry over from test to
// test. A test that reads audio files first points home and GameNum at its own temporary folder.
static ZOLTCore Core;

// What came out of one Parse call. When ok is 0, why holds the reason and data and note stay
// empty. When ok is set, fmt is usable and note says whether a data chunk was cut.
struct Parsed {
    int ok = 0;
    WavFormat fmt;
    std::string why, note;
    std::vector<std::string> data;   // every "data" chunk handed over, in order
};

// Runs the two reader calls on bytes held in memory by way of a temporary file, since both take a
// FILE. Nothing seeks between them, so the chunk walk starts where the header reader stopped.
static Parsed Parse(const std::string& bytes) {
    Parsed p;
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    // Going back to the start is needed to read the header, and C also requires a reposition or
    // flush between writing and reading the same stream.
    rewind(f);
    p.ok = ReadWavHeader(f, &p.fmt, &p.why);
    // Each chunk is copied with its length, so zero bytes inside the samples survive and the
    // strings can be compared after the file is closed.
    if (p.ok) ReadWavChunks(f, p.fmt, [&](const unsigned char* d, int n) { p.data.emplace_back((const char*)d, (size_t)n); }, &p.note);
    fclose(f);
    return p;
}

// Each row builds a small file from chunks and states the whole outcome: accepted or refused, the
// OpenAL format, the chunks handed over and the message. New reading rules can be covered by
// adding a row.
TEST(WavReader, HeaderAndChunkRules) {
    // s8 is four 8-bit samples. s16 is four 16-bit samples, so 8 bytes, which makes four mono
    // frames or two stereo frames; the rows about cutting depend on these sizes.
    const std::string s8 = "\x01\x80\xff\x10", s16 = Pcm16({1000, -1000, 30000, -30000});
    const std::string list = Chunk("LIST", "INFOISFT\x04\0\0\0abcd");
    const std::string whole = Wave(Fmt(1, 16) + Chunk("data", s16));
    struct Case {
        const char* name;
        std::string bytes;
        // sampleFormat 0 means the header was read but the layout has no OpenAL format, as with 24
        // bits or 3 channels. Such a file still counts as ok here; the refusal comes later, when
        // it is loaded or played.
        int ok, sampleFormat;
        // The expected bytes after cutting to whole frames. In the stereo row with three extra
        // bytes, the file holds 8 + 3 = 11 bytes of a declared 100; at 4 bytes a frame that is 2
        // frames, so 8 bytes remain. In the mono row that declares 9 and holds "abc", 2 of the 3
        // bytes remain.
        std::vector<std::string> data;
        const char* why = "";    // part of the refusal or of the note on a cut
    } cases[] = {
        {"8-bit mono", Wave(Fmt(1, 8) + Chunk("data", s8)), 1, AL_FORMAT_MONO8, {s8}},
        {"8-bit stereo", Wave(Fmt(2, 8) + Chunk("data", s8)), 1, AL_FORMAT_STEREO8, {s8}},
        {"16-bit mono", whole, 1, AL_FORMAT_MONO16, {s16}},
        {"16-bit stereo", Wave(Fmt(2, 16) + Chunk("data", s16)), 1, AL_FORMAT_STEREO16, {s16}},
        {"24-bit is read but has no format", Wave(Fmt(1, 24) + Chunk("data", "abcdef")), 1, 0, {"abcdef"}},
        {"3 channels have no format", Wave(Fmt(3, 16) + Chunk("data", "abcdef")), 1, 0, {"abcdef"}},
        {"longer format chunk skips its extra bytes", Wave(Fmt(1, 16, 44100, 1, 6) + Chunk("data", s16)), 1, AL_FORMAT_MONO16, {s16}},
        {"odd format chunk has its pad byte skipped", Wave(Fmt(1, 16, 44100, 1, 3) + std::string(1, '\0') + Chunk("data", s16)), 1, AL_FORMAT_MONO16, {s16}},
        {"LIST after fmt is skipped", Wave(Fmt(1, 16) + list + Chunk("data", s16)), 1, AL_FORMAT_MONO16, {s16}},
        {"LIST before fmt refuses the file", Wave(list + Fmt(1, 16) + Chunk("data", s16)), 0, 0, {}, "format chunk does not come first"},
        {"later data chunk follows the earlier", Wave(Fmt(1, 16) + Chunk("data", s16) + Chunk("data", "wxyz")), 1, AL_FORMAT_MONO16, {s16, "wxyz"}},
        {"odd chunk's pad byte is skipped", Wave(Fmt(1, 8) + Chunk("odd ", "abc") + std::string(1, '\0') + Chunk("data", s8)), 1, AL_FORMAT_MONO8, {s8}},
        {"odd chunk without its pad byte", Wave(Fmt(1, 8) + Chunk("odd ", "abc") + Chunk("data", s8)), 1, AL_FORMAT_MONO8, {s8}},
        {"odd 8-bit data chunk, pad, later chunk", Wave(Fmt(1, 8) + Chunk("data", "abc") + std::string(1, '\0') + Chunk("data", s8)), 1, AL_FORMAT_MONO8, {"abc", s8}},
        {"data cut to what the file holds", Wave(Fmt(1, 16) + Chunk("data", s16, 100)), 1, AL_FORMAT_MONO16, {s16}, "the file ends early"},
        {"data cut to whole frames of what it holds", Wave(Fmt(2, 16) + Chunk("data", s16 + "abc", 100)), 1, AL_FORMAT_STEREO16, {s16}, "the file ends early"},
        {"stray trailing byte dropped", Wave(Fmt(1, 16) + Chunk("data", s16 + "z")), 1, AL_FORMAT_MONO16, {s16}, "whole frames only"},
        {"complete chunk kept, cut one too", Wave(Fmt(1, 16) + Chunk("data", s16) + Chunk("data", "abc", 9)), 1, AL_FORMAT_MONO16, {s16, "ab"}, "ends early"},
        {"unknown length runs to the end", Wave(Fmt(1, 16) + Chunk("data", s16, 0xffffffffu)), 1, AL_FORMAT_MONO16, {s16}, "ends early"},
        {"oversized chunk ends the walk", Wave(Fmt(1, 8) + Chunk("junk", "", 0xfffffff0u) + Chunk("data", s8)), 1, AL_FORMAT_MONO8, {}},
        {"extensible PCM", Wave(FmtExtensible(2, 16, 1) + Chunk("data", s16)), 1, AL_FORMAT_STEREO16, {s16}},
        {"extensible 8-bit PCM", Wave(FmtExtensible(1, 8, 1) + Chunk("data", s8)), 1, AL_FORMAT_MONO8, {s8}},
        {"extensible float refused", Wave(FmtExtensible(1, 32, 3) + Chunk("data", s16)), 0, 0, {}, "floating-point"},
        {"extensible cut short", Wave(Chunk("fmt ", FmtExtensible(1, 16, 1).substr(8, 18)) + Chunk("data", s16)), 0, 0, {}, "cut short"},
        {"float samples refused", Wave(Fmt(1, 32, 44100, 3) + Chunk("data", s16)), 0, 0, {}, "floating-point"},
        {"compressed samples refused", Wave(Fmt(1, 4, 44100, 2) + Chunk("data", s16)), 0, 0, {}, "sample format 2 is not integer PCM"},
        {"not RIFF", "RIFX" + whole.substr(4), 0, 0, {}, "not a RIFF file"},
        {"not WAVE", Wave(Fmt(1, 16)).substr(0, 8) + "AVI " + Fmt(1, 16), 0, 0, {}, "not a WAVE file"},
        {"an Ogg file", "OggS" + std::string(60, '\0'), 0, 0, {}, "not a RIFF file"},
        {"header cut before the format tag", Wave(Fmt(1, 16)).substr(0, 21), 0, 0, {}, "cut short"},
        {"header cut after the format tag", Wave(Fmt(1, 16)).substr(0, 24), 0, 0, {}, "cut short"},
        {"empty file", "", 0, 0, {}, "not a RIFF file"},
    };
    for (auto& c : cases) {
        Parsed p = Parse(c.bytes);
        EXPECT_EQ(p.ok, c.ok) << c.name;
        // The format is compared for accepted files alone; the 0 in a refused row is just a
        // filler.
        if (c.ok) {
            EXPECT_EQ(p.fmt.sampleFormat, c.sampleFormat) << c.name;
        }
        EXPECT_EQ(p.data, c.data) << c.name;
        // An accepted file can speak through note and a refused one through why, so one expected
        // text in the table serves both.
        const std::string& said = c.ok ? p.note : p.why;
        // A row without a text demands silence: an unexpected note on a file that reads normally
        // fails the test as well.
        if (c.why[0]) {
            EXPECT_NE(said.find(c.why), std::string::npos) << c.name << ": " << said;
        } else {
            EXPECT_EQ(said, "") << c.name;
        }
    }
}

TEST(WavReader, DeclaredSizeIsNotAllocatedBeforeCheck) {
    // Both sizes are far above the 4 bytes the chunk really holds. Those 4 bytes make exactly one
    // 16-bit stereo frame, so "abcd" must arrive whole.
    for (uint32_t declared : {0x7ffffff0u, 200000000u}) {
        // The reset belongs inside the loop, or a large allocation from an earlier test or the
        // previous size would be counted against this one.
        LargestNew = 0;
        Parsed p = Parse(Wave(Fmt(2, 16) + Chunk("data", "abcd", declared)));
        EXPECT_EQ(p.data, std::vector<std::string>{"abcd"}) << declared;
        // The limit is 1 MiB (1048576 bytes). That leaves ample room for the small strings built
        // here, while reserving even the smaller declared size, 200000000 bytes, would go far past
        // it.
        EXPECT_LT(LargestNew, 1u << 20) << declared;
    }
}

// Runs f with the log captured and returns what was logged.
template <class F>
static std::string Logged(F f) {
    // gtest allows one stdout capture at a time, so f must not call Logged itself. Whatever f
    // prints is held back from the test output and returned.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Counts the places where what occurs in text. The search resumes one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Writes one file for each naming or content rule, then checks the log of each load. Byte counts
// in the log show which file was opened and how much of it was kept.
TEST(LoadSFX, FileNamesAndLoadMessages) {
    TempDir tmp;
    // The number given to AudioFolder has to match GameNum below, since the loader builds its path
    // from home and the game number.
    std::string audio = tmp.AudioFolder(3);
    snprintf(Core.home, sizeof Core.home, "%s", tmp.path.c_str());
    Core.GameNum = 3;
    // Three 16-bit samples make 6 bytes, the "Load 6 bytes" that several rows look for.
    const std::string mono = Wave(Fmt(1, 16) + Chunk("data", Pcm16({1, 2, 3})));
    WriteFile(audio + "/07.wav", mono);
    WriteFile(audio + "/jump.wav", mono);
    // This one holds four samples, 8 bytes against 6 in jump.wav, so the logged size tells which
    // of the two was opened. The pair needs a file system that treats upper and lower case as
    // different.
    WriteFile(audio + "/jump.WAV", Wave(Fmt(1, 16) + Chunk("data", Pcm16({1, 2, 3, 4}))));
    mkdir((audio + "/sub").c_str(), 0755);
    WriteFile(audio + "/sub/hop.wav", mono);
    WriteFile(audio + "/deep.wav", Wave(Fmt(1, 24) + Chunk("data", "abcdef")));
    WriteFile(audio + "/two.wav", Wave(Fmt(1, 8) + Chunk("data", "abc") + Chunk("data", "abcde")));
    WriteFile(audio + "/ext.wav", Wave(FmtExtensible(2, 16, 1) + Chunk("data", Pcm16({1, 2, 3, 4}))));
    // The data chunk is 3 * 2 + 1 = 7 bytes long. A mono 16-bit frame is 2 bytes, so 6 are loaded
    // and the odd one is reported.
    WriteFile(audio + "/stray.wav", Wave(Fmt(1, 16) + Chunk("data", Pcm16({1, 2, 3}) + "z")));
    // Same 7 bytes, but the chunk claims 4000. It is first limited to what the file holds and then
    // to whole frames, which gives the 6 in the expected message.
    WriteFile(audio + "/cut.wav", Wave(Fmt(1, 16) + Chunk("data", Pcm16({1, 2, 3}) + "z", 4000)));
    WriteFile(audio + "/float.wav", Wave(Fmt(1, 32, 44100, 3) + Chunk("data", "abcdefgh")));
    WriteFile(audio + "/ogg.wav", "OggS" + std::string(100, '\1'));
    WriteFile(audio + "/nodata.wav", Wave(Fmt(1, 16) + Chunk("LIST", "abcd")));

    struct Case {
        const char* name;
        // The lambdas need no capture because Core is static; the table stores them and the loop
        // below runs them one at a time under Logged.
        std::function<void()> call;
        // Every text listed must appear somewhere in the log. Their order is not checked.
        std::vector<std::string> want;
        bool refused = false;   // "Post Error" expected
        int fileLines = 0;       // lines that name the file: one for each refusal or cut
    } cases[] = {
        {"numbered slot", [] { Core.LoadSFX(7); }, {"Load SFX   : 7", "     Load 6 bytes"}},
        {"missing numbered slot", [] { Core.LoadSFX(8); }, {"Error Opening Wave - " + audio + "/08.wav\n"}, false, 1},
        {"name gets .wav", [] { Core.LoadSFX(2, "jump"); }, {"Load Wave jump to 2", "     Load 6 bytes"}},
        {"name ending .WAV kept", [] { Core.LoadSFX(2, "jump.WAV"); }, {"     Load 8 bytes"}},
        {"backslashes become slashes", [] { Core.LoadSFX(2, "sub\\hop"); }, {"Load Wave sub\\hop to 2", "     Load 6 bytes"}},
        {".wAv is not an extension", [] { Core.LoadSFX(2, "jump.wAv"); }, {"Error Opening Wave - " + audio + "/jump.wAv.wav\n"}, false, 1},
        {"24-bit refused", [] { Core.LoadSFX(2, "deep"); }, {"     Load 6 bytes", "Post Error 40962 - " + audio + "/deep.wav: unsupported layout: 1 channels, 24 bits, 44100 Hz\n"}, true, 1},
        {"each data chunk loads", [] { Core.LoadSFX(2, "two"); }, {"     Load 3 bytes", "     Load 5 bytes"}},
        {"extensible PCM loads", [] { Core.LoadSFX(2, "ext"); }, {"     Load 8 bytes"}},
        {"stray trailing byte dropped", [] { Core.LoadSFX(2, "stray"); }, {"     Load 6 bytes", "Wave data cut - " + audio + "/stray.wav: "}, false, 1},
        {"cut file loads what it holds", [] { Core.LoadSFX(2, "cut"); }, {"     Load 6 bytes", "Wave data cut - " + audio + "/cut.wav: data chunk of 4000 bytes cut to 6 (the file ends early)"}, false, 1},
        {"float refused", [] { Core.LoadSFX(2, "float"); }, {"Wave not loaded - " + audio + "/float.wav: floating-point samples are not supported"}, false, 1},
        {"not a WAV file refused", [] { Core.LoadSFX(2, "ogg"); }, {"Wave not loaded - " + audio + "/ogg.wav: not a RIFF file"}, false, 1},
        {"no data chunk", [] { Core.LoadSFX(2, "nodata"); }, {"Wave not loaded - " + audio + "/nodata.wav: no sample data"}, false, 1},
    };
    for (auto& c : cases) {
        std::string log = Logged(c.call);
        for (auto& w : c.want) EXPECT_NE(log.find(w), std::string::npos) << c.name << ": no \"" << w << "\" in\n" << log;
        EXPECT_EQ(Count(log, "Post Error"), c.refused ? 1 : 0) << c.name << "\n" << log;
        // Only messages with a full path contain "/audio/". The normal "Load Wave jump to 2" line
        // repeats the name as given, so it does not count, and a successful load must score 0.
        EXPECT_EQ(Count(log, "/audio/"), c.fileLines) << c.name << "\n" << log;
    }
    // Slots out of range read nothing.
    for (int slot : {-1, 105, 1 << 30}) {
        // GetWAV is called directly with a file known to load, so the slot number is the only
        // possible reason for a refusal.
        std::string log = Logged([&] { ASys.GetWAV(slot, (audio + "/07.wav").c_str()); });
        EXPECT_EQ(Count(log, "Load "), 0) << slot << "\n" << log;
        EXPECT_NE(log.find("out of range"), std::string::npos) << slot;
    }
}

// Open file descriptors of this process.
static int OpenFiles() {
    // The count includes the "." and ".." entries and the descriptor opendir itself holds. That
    // extra is the same in each call, so compare two results and don't read one as an exact
    // number.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) n++;
        closedir(d);
    }
    return n;
}

// Covers how a music file is recognised, what state a refused file leaves behind, and whether
// files and decoder memory are given back. The fixture files are all made first, most of them from
// one good Ogg file.
TEST(PlayMusic, ChoosesByContentAndRefusesBadFiles) {
    TempDir tmp;
    std::string audio = tmp.AudioFolder(2);
    snprintf(Core.home, sizeof Core.home, "%s", tmp.path.c_str());
    Core.GameNum = 2;
    std::vector<int16_t> tone = Sine(4410, 1, 64, 8000);
    ASSERT_TRUE(WriteOgg(audio + "/justice.ogg", tone, 1, 44100));
    WriteFile(audio + "/tune.WAV", Wav16(tone, 1));
    mkdir((audio + "/sub").c_str(), 0755);
    WriteFile(audio + "/sub/tune.wav", Wav16(tone, 1));
    WriteFile(audio + "/noise.ogg", std::string(5000, 'x'));
    // The "OggS" start gets this file past the check of its first bytes, so it is the decoder that
    // has to refuse it.
    WriteFile(audio + "/badogg.ogg", "OggS" + std::string(5000, 'x'));
    // Bytes changed in the set-up header: the decoder fails part-way
    // through building its tables (it used to leave 240 B, 320 B and
    // 2.8 MB behind).
    const std::vector<std::pair<int, int>> damage[] = {{{3721, 153}, {2213, 32}}, {{244, 177}, {256, 90}},
                                                       {{2295, 166}, {1475, 173}}};
    for (int d = 0; d < 3; d++) {
        // The good file is read afresh for each variant, so the damage does not add up. The pairs
        // are offset and new byte value, tied to the exact output of WriteOgg; at() throws if an
        // offset lies beyond the file.
        std::string bytes = ReadFile(audio + "/justice.ogg");
        for (auto [at, v] : damage[d]) bytes.at((size_t)at) = (char)v;
        WriteFile(audio + "/damaged" + std::to_string(d) + ".ogg", bytes);
    }
    {
        // A comment count far beyond its packet: the decoder cannot get the
        // table and then walked it anyway (a crash).
        std::string bytes = ReadFile(audio + "/justice.ogg");
        // In Vorbis the comment header starts with the byte 3 and "vorbis", 7 bytes in all. A
        // 4-byte vendor length follows, then the vendor text, then the 4-byte comment count.
        size_t at = bytes.find("\x03vorbis");
        ASSERT_NE(at, std::string::npos);
        // Reads the low two bytes of the little-endian length; the casts stop values above 127
        // from turning negative. With a vendor text of 40 bytes, the count would sit at at + 11 +
        // 40 = at + 51.
        size_t vendor = (unsigned char)bytes[at + 7] | (unsigned char)bytes[at + 8] << 8;
        // Little-endian, these bytes are 0x0fffffff, a count of 268435455 comments. The
        // replacement has the same length, so nothing after it moves.
        bytes.replace(at + 11 + vendor, 4, "\xff\xff\xff\x0f");
        WriteFile(audio + "/comments.ogg", bytes);
    }
    // Here name and content disagree on purpose: WAV data under an Ogg name, and below it Ogg data
    // under .oga and with no extension.
    WriteFile(audio + "/wav.ogg", Wav16(tone, 1));
    WriteFile(audio + "/tune.oga", ReadFile(audio + "/justice.ogg"));
    WriteFile(audio + "/song", ReadFile(audio + "/justice.ogg"));
    WriteFile(audio + "/listfirst.wav", Wave(Chunk("LIST", "abcd") + Fmt(1, 16) + Chunk("data", Pcm16(tone))));
    WriteFile(audio + "/deep.wav", Wave(Fmt(1, 24) + Chunk("data", std::string(60000, '\1'))));
    WriteFile(audio + "/float.wav", Wave(Fmt(1, 32, 44100, 3) + Chunk("data", std::string(60000, '\1'))));
    WriteFile(audio + "/nodata.wav", Wave(Fmt(1, 16)));

    struct Case {
        const char* name;
        // 0 is no stream, 1 a WAV stream and 2 an Ogg stream.
        int kind;            // stream kind afterwards
        float volume;        // a new stream resets the music volume to 1
        const char* log;     // a line expected in the log, or "" for an empty log
    } cases[] = {
        {"justice.ogg", 2, 1, ""},
        {"tune.WAV", 1, 1, ""},
        {"sub\\tune.wav", 1, 1, ""},
        {"tune.oga", 2, 1, ""},          // the first bytes decide, not the name
        {"song", 2, 1, ""},
        {"wav.ogg", 1, 1, ""},
        {"missing.ogg", 0, 0.5f, "Error Opening Ogg"},
        {"justice.oGG", 0, 0.5f, "Error Opening Ogg"},
        {"missing.wav", 0, 0.5f, "Error Opening Wave - "},
        {"tune.Mp3", 0, 0.5f, "Error Opening Wave - "},
        {"noise.ogg", 0, 0.5f, "noise.ogg: neither Ogg nor WAV"},
        {"badogg.ogg", 0, 0.5f, "Not an Ogg Vorbis stream"},
        {"damaged0.ogg", 0, 0.5f, "Not an Ogg Vorbis stream"},
        {"damaged1.ogg", 0, 0.5f, "Not an Ogg Vorbis stream"},
        {"damaged2.ogg", 0, 0.5f, "Not an Ogg Vorbis stream"},
        {"comments.ogg", 0, 0.5f, "Not an Ogg Vorbis stream"},
        {"listfirst.wav", 0, 0.5f, "listfirst.wav: the format chunk does not come first"},
        {"deep.wav", 0, 0.5f, "deep.wav: unsupported layout: 1 channels, 24 bits, 44100 Hz\n"},
        {"float.wav", 0, 0.5f, "float.wav: floating-point samples are not supported"},
        {"nodata.wav", 0, 0.5f, "nodata.wav: no sample data"},
    };
    for (auto& c : cases) {
        Core.PlayMusic("justice.ogg");   // a running stream first: a bad file must end it
        // The volume has to be set after the stream starts, because starting resets it to 1. The
        // 0.5 then shows what happened next: still 0.5 after a refusal, back to 1 if a new stream
        // began.
        Core.MusicVolume(0.5f);
        std::string log = Logged([&] { Core.PlayMusic(c.name, 1); });
        EXPECT_EQ(ASys.MusicPlaying, c.kind) << c.name;
        EXPECT_EQ(ASys.MusicSet[2], c.volume) << c.name;
        if (c.log[0] == 0) {
            EXPECT_EQ(log, "") << c.name;
        } else {
            EXPECT_NE(log.find(c.log), std::string::npos) << c.name << "\n" << log;
        }
    }
    Core.StopMusic();
    EXPECT_EQ(ASys.MusicPlaying, 0);

    // Each new stream and each stop releases the previous file and decoder.
    int before = OpenFiles();
    // Even passes start the WAV and odd ones the Ogg. Every fifth pass also stops, so both kinds
    // get released by a stop as well as by being replaced while still running.
    for (int i = 0; i < 40; i++) {
        Core.PlayMusic(i % 2 ? "justice.ogg" : "tune.WAV");
        if (i % 5 == 0) Core.StopMusic();
    }
    // The last pass leaves a stream running, and its open file would upset the comparison with the
    // count taken before the loop.
    Core.StopMusic();
    EXPECT_EQ(OpenFiles(), before);

    // A file the decoder gives up on part-way leaves no memory behind
    // (the leak checker sees it under the sanitizers; the heap's own count
    // elsewhere, where it grew by hundreds of bytes a file).
    // Heap in use, mapped blocks included.
    auto inUse = [] {
        // Adds the heap bytes in use to the bytes in separately mapped blocks. Freed memory that
        // the allocator keeps for reuse is not part of uordblks, so the sum follows live
        // allocations and not process size.
        struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    Logged([] { Core.PlayMusic("damaged0.ogg", 1); });   // one-off allocations first
    size_t heap = inUse();
    // Thirty failed starts, ten for each damaged file. Small leaks add up this way: 240 bytes lost
    // per attempt on one file would come to 2400, well over the 1024 allowed below.
    Logged([] {
        for (int i = 0; i < 10; i++)
            for (const char* name : {"damaged0.ogg", "damaged1.ogg", "damaged2.ogg"}) Core.PlayMusic(name, 1);
    });
    size_t after = inUse();
    EXPECT_LT(after, heap + 1024) << "the heap grew by " << after - heap << " bytes";

    // A stream overdriven 600 times decodes to samples near -500 and +500
    // (full scale is 1): they become the 16-bit extremes with their own
    // sign (the decoder's own conversion overflowed on the negative ones).
    ASSERT_TRUE(WriteOgg(audio + "/loud.ogg", Sine(4410, 1, 64, 32000), 1, 44100, 600));
    // With 0 as the second argument the stream plays once, so the block loop below can reach its
    // end.
    Core.PlayMusic("loud.ogg", 0);
    ASSERT_EQ(ASys.MusicPlaying, 2);
    int lowest = 0, highest = 0, blocks = 0;
    std::vector<char> block;
    // The return value is the number of valid bytes and 0 or less ends the loop, so samples are
    // counted from it and not from the size of block. The cap of 100 keeps a stream that never
    // ends from hanging the test.
    for (int bytes; (bytes = ASys.MusicBlock_Sys(block)) > 0 && blocks < 100; blocks++) {
        const int16_t* s = (const int16_t*)block.data();
        for (int i = 0; i < bytes / 2; i++) lowest = std::min<int>(lowest, s[i]), highest = std::max<int>(highest, s[i]);
    }
    EXPECT_LT(blocks, 100) << "the stream never ended";
    EXPECT_EQ(lowest, -32768);
    EXPECT_EQ(highest, 32767);
    Core.StopMusic();
}

// A chained file (one stream after another) plays its first stream to the
// end and stops there: the decoder never sees the second one's pages
// (decoding them as audio shifted negative numbers, which the sanitizer
// build stops on). The same holds on each pass of a looping stream.
TEST(PlayMusic, ChainedOggPlaysItsFirstStream) {
    TempDir tmp;
    std::string audio = tmp.AudioFolder(2);
    snprintf(Core.home, sizeof Core.home, "%s", tmp.path.c_str());
    Core.GameNum = 2;
    ASSERT_TRUE(WriteOgg(audio + "/one.ogg", Sine(4410, 1, 64, 8000), 1, 44100, 1, 11));
    ASSERT_TRUE(WriteOgg(audio + "/two.ogg", Sine(6615, 2, 40, 8000), 2, 22050, 1, 22));
    // The two streams differ in length, channel count and rate, and both orders are tried, so the
    // first stream is the mono one in one file and the stereo one in the other.
    WriteFile(audio + "/chain.ogg", ReadFile(audio + "/one.ogg") + ReadFile(audio + "/two.ogg"));
    WriteFile(audio + "/chain2.ogg", ReadFile(audio + "/two.ogg") + ReadFile(audio + "/one.ogg"));
    struct Case { const char* name; int channels, frames; } cases[] = {
        {"chain.ogg", 1, 4410}, {"chain2.ogg", 2, 6615},
    };
    for (auto& c : cases) {
        Core.PlayMusic(c.name, 0);
        ASSERT_EQ(ASys.MusicPlaying, 2) << c.name;
        long samples = 0;
        int blocks = 0;
        std::vector<char> block;
        // Totals 16-bit samples over all channels: 4410 * 1 = 4410 for chain.ogg and 6615 * 2 =
        // 13230 for chain2.ogg. Playing on into the second stream would give a larger total.
        for (int bytes; (bytes = ASys.MusicBlock_Sys(block)) > 0 && blocks < 100; blocks++) samples += bytes / 2;
        EXPECT_EQ(samples, (long)c.frames * c.channels) << c.name;

        // Looping: an empty block marks each rewind; every pass is the
        // first stream again.
        Core.PlayMusic(c.name, 1);
        // One running total per pass, the last entry being the current one. An empty block closes
        // a pass by adding a new 0, so the loop stops right after the second rewind with three
        // entries.
        std::vector<long> passes(1, 0);
        for (blocks = 0; blocks < 100 && passes.size() < 3; blocks++) {
            int bytes = ASys.MusicBlock_Sys(block);
            if (bytes > 0) passes.back() += bytes / 2;
            else passes.push_back(0);
        }
        // For chain.ogg this is 4410, 4410, 0. The final 0 is the third pass, opened by the rewind
        // but not yet read.
        EXPECT_EQ(passes, (std::vector<long>{(long)c.frames * c.channels, (long)c.frames * c.channels, 0})) << c.name;
        Core.StopMusic();
    }
}

TEST(MusicSettings, ClampedAndAppliedFromHandler) {
    // The same input goes to all three setters, and the row lists what each must store: pitch
    // within 0.25 to 4, volume within 0 to 1, pan within -1 to 1. NaN has to land on the lower
    // limit, which needs care in a clamp because every ordering comparison with NaN is false.
    struct Case { float in, pitch, volume, pan; } cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f}, {-3, 0.25f, 0, -1}, {9, 4, 1, 1}, {NAN, 0.25f, 0, -1},
    };
    for (auto c : cases) {
        Core.MusicPitch(c.in);
        Core.MusicVolume(c.in);
        Core.MusicPan(c.in);
        // MusicSet keeps pitch at index 1, volume at 2 and pan at 3. Exact comparison works
        // because these values are all exact in binary.
        EXPECT_EQ(ASys.MusicSet[1], c.pitch) << c.in;
        EXPECT_EQ(ASys.MusicSet[2], c.volume) << c.in;
        EXPECT_EQ(ASys.MusicSet[3], c.pan) << c.in;
    }
    // MusicVol is a plain field, so setting it changes nothing in ASys until MusicHandler passes
    // it on as MusicVolB.
    Core.MusicVol = 0.7f;
    Core.MusicHandler();
    EXPECT_EQ(ASys.MusicVolB, 0.7f);
}

TEST(AudioNoDevice, LoggedOnceAndEverythingRunsSilently) {
    // OpenAL Soft takes its list of allowed backends from this variable. A name it doesn't know
    // leaves none to use, so opening a device fails even on a machine with sound. It must be set
    // before InitAudio.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    TempDir tmp;
    std::string audio = tmp.AudioFolder(4);
    snprintf(Core.home, sizeof Core.home, "%s", tmp.path.c_str());
    Core.GameNum = 4;
    std::vector<int16_t> tone = Sine(4410, 2, 64, 8000);
    WriteFile(audio + "/05.wav", Wav16(tone, 2));
    ASSERT_TRUE(WriteOgg(audio + "/m.ogg", tone, 2, 44100));

    // A whole session in the order a game would use it, with a second load after playback. The
    // main check is that each call returns with no device present.
    std::string log = Logged([] {
        ASys.InitAudio();
        Core.LoadSFX(5);
        for (int i = 0; i < 40; i++) Core.PlaySFX(5, 1, 1, 0.5f, i % 2);
        Core.PlaySFX(60);                                         // never loaded
        for (int slot : {-1, 105, 1 << 30}) Core.PlaySFX(slot, 1);   // out of range: ignored
        Core.PlayMusic("m.ogg");
        for (int i = 0; i < 10; i++) Core.MusicHandler();
        Core.StopMusic();
        Core.LoadSFX(5);
        ASys.CloseAudio();
    });
    // Exactly one message: InitAudio must report the failure, and the many calls after it must not
    // repeat it.
    EXPECT_EQ(Count(log, "Audio Device Error"), 1) << log;
    EXPECT_EQ(Count(log, "Engaged"), 0) << log;
    EXPECT_EQ(ASys.AudioEnabled, 0);
    // The variable belongs to the whole process, so it is removed to keep it from affecting tests
    // that run afterwards.
    unsetenv("ALSOFT_DRIVERS");
}
