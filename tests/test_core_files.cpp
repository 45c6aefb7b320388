// The file layer in a temporary home folder: byte order, lines, bulk
// output, short reads, and the chunk readers.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileHelpers.h"
#include "ZOLTSys.h"
#include "core_fixture.h"

namespace {

// Gives every test a temporary folder of its own as the core's home. Put, Bytes and Open reach
// that folder without going through the core, so what the core writes is checked against the raw
// bytes on disk, and what it reads comes from bytes chosen by the test.
class FilesTest : public CoreTest {
protected:
    std::string dir;

    void SetUp() override {
        CoreTest::SetUp();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/qh_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        snprintf(core->home, sizeof core->home, "%s", dir.c_str());
    }
    void TearDown() override {
        // Several tests end with a file still open, so it is closed before its folder is removed.
        core->CloseFile();
        // Uses dir rather than core->home, because some tests point home at another place, such as
        // /dev, and never set it back.
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // A missing file gives an empty vector, just as an empty file does, so callers check the
    // result of WriteFile first.
    std::vector<unsigned char> Bytes(const std::string& name) {
        std::ifstream f(dir + "/" + name, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
    }
    // The stream is flushed and closed when f goes out of scope, so the core can read the file as
    // soon as this returns.
    void Put(const std::string& name, const std::vector<unsigned char>& b) {
        std::ofstream f(dir + "/" + name, std::ios::binary);
        f.write((const char*)b.data(), (std::streamsize)b.size());
    }
    // Returns null if the file cannot be opened; the caller closes it.
    FILE* Open(const std::string& name) { return fopen((dir + "/" + name).c_str(), "rb"); }
};

}  // namespace

TEST_F(FilesTest, IntegersAreLittleEndianAndRoundTrip) {
    ASSERT_EQ(core->WriteFile("a.bin"), 1);
    // The lowest byte goes first: 0x01020304 is stored as 4, 3, 2, 1, and -2 as FE FF FF FF.
    core->WriteInt(0x01020304);
    core->WriteInt(-2);
    core->WriteByte((char)0xFF);
    // Closing pushes buffered data out to the file; without it Bytes could see too little.
    core->CloseFile();
    EXPECT_EQ(Bytes("a.bin"), (std::vector<unsigned char>{4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}));

    ASSERT_EQ(core->ReadFile("a.bin"), 1);
    EXPECT_EQ(core->ReadInt(), 0x01020304);
    EXPECT_EQ(core->ReadInt(), -2);
    EXPECT_EQ(core->FilePos(), 8);
    // Bytes come back as 0 to 255, which keeps a stored 0xFF distinct from the -1 for the end of
    // the file.
    EXPECT_EQ(core->ReadByte(), 255);
    EXPECT_EQ(core->ReadByte(), -1) << "end of file";
    // Seeking has to work again after a read ran into the end. Offset 4 is the start of the second
    // integer.
    EXPECT_EQ(core->FileSeek(4), 0);
    EXPECT_EQ(core->ReadInt(), -2);
}

TEST_F(FilesTest, ShortReadsGiveTheMarkerNotZero) {
    // Six bytes hold one whole integer and half of another. The second read finds two bytes and
    // the third finds none, and both give the marker.
    Put("short.bin", {9, 0, 0, 0, 1, 2});
    ASSERT_EQ(core->ReadFile("short.bin"), 1);
    EXPECT_EQ(core->ReadInt(), 9);
    EXPECT_EQ(core->ReadInt(), -37171);
    EXPECT_EQ(core->ReadInt(), -37171);
}

TEST_F(FilesTest, LinesRoundTrip) {
    ASSERT_EQ(core->WriteFile("t.txt"), 1);
    core->WriteLine("abc");
    core->WriteString("");
    core->WriteString("second line");
    core->CloseFile();
    // Both calls add a single line feed: 3 + 1 bytes, then 0 + 1, then 11 + 1.
    EXPECT_EQ(Bytes("t.txt").size(), 4u + 1u + 12u);

    ASSERT_EQ(core->ReadFile("t.txt"), 1);
    EXPECT_EQ(core->ReadLine(), "abc");
    EXPECT_EQ(core->ReadLine(), "");
    // ReadString returns the number of a text buffer rather than the text, which FstrBuf then
    // looks up.
    int slot = core->ReadString();
    EXPECT_STREQ(core->FstrBuf(slot), "second line");
    // The end of the file gives the same empty text as a blank line, so the text alone does not
    // tell a reader when to stop.
    EXPECT_EQ(core->ReadLine(), "") << "end of file";

    Put("nolf.txt", {'x', 'y', 'z'});
    ASSERT_EQ(core->ReadFile("nolf.txt"), 1);
    EXPECT_EQ(core->ReadLine(), "xyz") << "a last line without a line feed keeps its last character";

    // A line longer than 1023 characters is split, not cut: the next call continues where the last
    // one stopped, and 1023 + 477 = 1500.
    Put("long.txt", std::vector<unsigned char>(1500, 'q'));
    ASSERT_EQ(core->ReadFile("long.txt"), 1);
    EXPECT_EQ(core->ReadLine().size(), 1023u);
    EXPECT_EQ(core->ReadLine().size(), 477u);
}

TEST_F(FilesTest, BulkBufferWritesOnceAndDropsBeyondCapacity) {
    core->BulkClear();
    core->BulkInt(77);
    core->BulkWrite();  // no file open: discarded
    ASSERT_EQ(core->WriteFile("bulk.bin"), 1);
    // Writes nothing, since the call without an open file already emptied the buffer. If it had
    // kept the 77, the file would hold 4 bytes.
    core->BulkWrite();
    core->CloseFile();
    EXPECT_TRUE(Bytes("bulk.bin").empty());

    ASSERT_EQ(core->WriteFile("bulk.bin"), 1);
    core->BulkClear();
    // 6000 integers need 24000 bytes, more than the buffer takes. It keeps 19992 bytes, which is
    // 4998 whole integers numbered 0 to 4997, and drops the later ones.
    for (int i = 0; i < 6000; i++) core->BulkInt(i);
    core->BulkWrite();
    core->CloseFile();
    auto b = Bytes("bulk.bin");
    ASSERT_EQ(b.size(), 19992u);
    // Checks the last integer kept, at byte 19988, to show that the early values survive and are
    // not overwritten by the surplus.
    EXPECT_EQ(b[4 * 4997], 0x85);  // 4997 = 0x1385
    EXPECT_EQ(b[4 * 4997 + 1], 0x13);
}

TEST_F(FilesTest, NoOpenFileMeansNoWritesAndZeroReads) {
    // A home folder that does not exist makes both opens fail, leaving the core without an open
    // file for the calls below.
    snprintf(core->home, sizeof core->home, "%s/missing/folder", dir.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(core->WriteFile("x.bin"), 0);
    EXPECT_EQ(core->ReadFile("x.bin"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error Writing File\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Error Reading File\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[" + dir + "/missing/folder/x.bin] cannot be written: No such file or directory"),
              std::string::npos) << "the message names the file and the reason: " << out;
    core->WriteInt(5);
    core->WriteLine("no");
    // With no file open the reads give 0 or empty text, unlike the marker for a file that ends too
    // early. FilePos and FileSeek report -1 instead.
    EXPECT_EQ(core->ReadInt(), 0);
    EXPECT_EQ(core->ReadByte(), 0);
    EXPECT_EQ(core->ReadLine(), "");
    EXPECT_EQ(core->FilePos(), -1);
    EXPECT_EQ(core->FileSeek(0), -1);
}

TEST_F(FilesTest, OpeningAnotherFileFlushesTheFirst) {
    ASSERT_EQ(core->WriteFile("first.bin"), 1);
    core->WriteInt(1);
    // The first file is deliberately not closed here; its 4 bytes must reach the disk through the
    // second WriteFile alone.
    ASSERT_EQ(core->WriteFile("second.bin"), 1);
    EXPECT_EQ(Bytes("first.bin").size(), 4u);
}

// Failures the C library only shows late (a folder opens for reading, a
// full disk shows at the flush) still count as failures.
TEST_F(FilesTest, FolderReadsAndFullDiskWritesAreFailures) {
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(core->ReadFile("folder"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error Reading File"), std::string::npos) << out;
    // FileError keeps the system's error number, so a caller can still learn the reason after
    // ReadFile has returned 0.
    EXPECT_EQ(core->FileError(), EISDIR);
    EXPECT_EQ(core->ReadInt(), 0) << "no file is open after the refusal";

    // NOTE: capturing flushes every stdio stream, so it starts before the
    // file opens and ends after it is closed.
    testing::internal::CaptureStdout();
    // On Linux /dev/full opens normally but fails every write with ENOSPC, which imitates a full
    // disk.
    snprintf(core->home, sizeof core->home, "/dev");
    ASSERT_EQ(core->WriteFile("full"), 1) << "the device opens; writing to it fails";
    for (int i = 0; i < 100; i++) core->WriteInt(i);
    core->BulkClear();
    core->BulkInt(7);
    core->BulkWrite();
    // CloseFile returns the error number of the failed write, or 0 if there was none, so a caller
    // that saves data has to look at this result.
    EXPECT_EQ(core->CloseFile(), ENOSPC);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[/dev/full] write failed"), std::string::npos) << out;
    EXPECT_EQ(core->FileError(), ENOSPC);
    EXPECT_EQ(core->FileErrorText(ENOSPC), "disk full");
    EXPECT_EQ(core->CloseFile(), 0) << "nothing open any more";

    snprintf(core->home, sizeof core->home, "%s", dir.c_str());
    ASSERT_EQ(core->WriteFile("ok.bin"), 1);
    core->WriteInt(1);
    EXPECT_EQ(core->CloseFile(), 0);
    EXPECT_EQ(core->FileError(), 0) << "a new file starts without the old failure";
}

// Where the data and the player's files go, for the layouts a player may
// have: the build folder or a portable copy, a prefix install, overrides.
TEST(Folders, ChoiceFollowsTheLayout) {
    // The facts about the installation come first, then the two environment settings, then the two
    // expected folders. An empty string means that the setting is absent.
    struct Case {
        const char* what;
        bool beside, shared, writable;
        const char* envHome;
        const char* xdg;
        const char* data;
        const char* files;
    };
    // The player's files stay beside the program only if the data is there too and the folder is
    // writable; otherwise they go to the XDG data folder, or to .local/share under the user's
    // home. An override beats both. A relative override is joined to the working folder, so
    // "./mine" becomes /work/mine, whereas a relative XDG_DATA_HOME is passed over.
    const Case cases[] = {
        {"portable copy", true, false, true, "", "", "/g", "/g"},
        {"portable copy, read-only", true, false, false, "", "", "/g", "/home/p/.local/share/quillhop"},
        {"prefix install", false, true, false, "", "", "/usr/share/quillhop", "/home/p/.local/share/quillhop"},
        {"prefix install in a writable place", false, true, true, "", "", "/usr/share/quillhop",
         "/home/p/.local/share/quillhop"},
        {"XDG_DATA_HOME", false, true, false, "", "/x/data", "/usr/share/quillhop", "/x/data/quillhop"},
        {"relative XDG_DATA_HOME is ignored", false, true, false, "", "rel", "/usr/share/quillhop",
         "/home/p/.local/share/quillhop"},
        {"override", true, false, true, "/mine", "/x/data", "/g", "/mine"},
        {"relative override, from the working folder", true, false, true, "mine/saves", "", "/g", "/work/mine/saves"},
        {"relative override with ./", false, true, false, "./mine", "", "/usr/share/quillhop", "/work/mine"},
        {"no data anywhere", false, false, true, "", "", "/g", "/home/p/.local/share/quillhop"},
    };
    for (const Case& c : cases) {
        // ChooseFolders works from these facts alone, so the layouts can be tested without
        // creating folders or changing the environment.
        ZOLTSys::FolderFacts f;
        f.ExeDir = "/g";
        f.DataBeside = c.beside;
        f.DataShared = c.shared;
        f.SharedDir = c.shared ? "/usr/share/quillhop" : "";
        f.ExeWritable = c.writable;
        f.EnvHome = c.envHome;
        f.XdgDataHome = c.xdg;
        f.UserHome = "/home/p";
        f.WorkDir = "/work";
        ZOLTSys::FolderChoice got = ZOLTSys::ChooseFolders(f);
        EXPECT_EQ(got.Data, c.data) << c.what;
        EXPECT_EQ(got.Files, c.files) << c.what;
    }
}

TEST_F(FilesTest, ChunkReaders) {
    // Thirteen bytes: a four-letter tag, a two-byte value, a four-byte value and three spare
    // bytes, too few for another tag.
    Put("chunk.bin", {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00, 'a', 'b', 'c'});
    FILE* f = Open("chunk.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(readTag(f), "RIFF");
    // The two-byte value is read as unsigned, so FF FF is 65535 and not -1. That also keeps the
    // negative marker outside the range of real values.
    EXPECT_EQ(readShort(f), 65535);
    EXPECT_EQ(readInt(f), 16);
    EXPECT_STREQ(readTag(f), "") << "three bytes left";
    fclose(f);

    f = Open("chunk.bin");
    // Skipping 11 bytes lands on 'b', so the next two-byte read uses up the file exactly and the
    // one after it gives the marker.
    EXPECT_EQ(skipBytes(11, f), 11);
    EXPECT_EQ(readShort(f), 'b' | 'c' << 8);
    EXPECT_EQ(readShort(f), -37171);
    fclose(f);

    f = Open("chunk.bin");
    // The return value is the number of bytes really skipped, here the whole file, not the number
    // asked for.
    EXPECT_EQ(skipBytes(1000000, f), 13) << "stops at the end of the file";
    EXPECT_EQ(readInt(f), -37171);
    EXPECT_EQ(readShort(f), -37171);
    fclose(f);
}
