// The file layer in a temporary home folder: byte order, lines, bulk
// output, short reads, and the chunk readers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileHelpers.h"
#include "core_fixture.h"

namespace {

class FilesTest : public CoreTest {
protected:
    std::string dir;

    void SetUp() override {
        CoreTest::SetUp();
        char tmpl[] = "/tmp/qh_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        snprintf(core->home, sizeof core->home, "%s", dir.c_str());
    }
    void TearDown() override {
        core->CloseFile();
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    std::vector<unsigned char> Bytes(const std::string& name) {
        std::ifstream f(dir + "/" + name, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
    }
    void Put(const std::string& name, const std::vector<unsigned char>& b) {
        std::ofstream f(dir + "/" + name, std::ios::binary);
        f.write((const char*)b.data(), (std::streamsize)b.size());
    }
    FILE* Open(const std::string& name) { return fopen((dir + "/" + name).c_str(), "rb"); }
};

}  // namespace

TEST_F(FilesTest, IntegersAreLittleEndianAndRoundTrip) {
    ASSERT_EQ(core->WriteFile("a.bin"), 1);
    core->WriteInt(0x01020304);
    core->WriteInt(-2);
    core->WriteByte((char)0xFF);
    core->CloseFile();
    EXPECT_EQ(Bytes("a.bin"), (std::vector<unsigned char>{4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}));

    ASSERT_EQ(core->ReadFile("a.bin"), 1);
    EXPECT_EQ(core->ReadInt(), 0x01020304);
    EXPECT_EQ(core->ReadInt(), -2);
    EXPECT_EQ(core->FilePos(), 8);
    EXPECT_EQ(core->ReadByte(), 255);
    EXPECT_EQ(core->ReadByte(), -1) << "end of file";
    EXPECT_EQ(core->FileSeek(4), 0);
    EXPECT_EQ(core->ReadInt(), -2);
}

TEST_F(FilesTest, ShortReadsGiveTheMarkerNotZero) {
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
    EXPECT_EQ(Bytes("t.txt").size(), 4u + 1u + 12u);

    ASSERT_EQ(core->ReadFile("t.txt"), 1);
    EXPECT_EQ(core->ReadLine(), "abc");
    EXPECT_EQ(core->ReadLine(), "");
    int slot = core->ReadString();
    EXPECT_STREQ(core->FstrBuf(slot), "second line");
    EXPECT_EQ(core->ReadLine(), "") << "end of file";

    Put("nolf.txt", {'x', 'y', 'z'});
    ASSERT_EQ(core->ReadFile("nolf.txt"), 1);
    EXPECT_EQ(core->ReadLine(), "xyz") << "a last line without a line feed keeps its last character";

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
    core->BulkWrite();
    core->CloseFile();
    EXPECT_TRUE(Bytes("bulk.bin").empty());

    ASSERT_EQ(core->WriteFile("bulk.bin"), 1);
    core->BulkClear();
    for (int i = 0; i < 6000; i++) core->BulkInt(i);
    core->BulkWrite();
    core->CloseFile();
    auto b = Bytes("bulk.bin");
    ASSERT_EQ(b.size(), 19992u);
    EXPECT_EQ(b[4 * 4997], 0x85);  // 4997 = 0x1385
    EXPECT_EQ(b[4 * 4997 + 1], 0x13);
}

TEST_F(FilesTest, NoOpenFileMeansNoWritesAndZeroReads) {
    snprintf(core->home, sizeof core->home, "%s/missing/folder", dir.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(core->WriteFile("x.bin"), 0);
    EXPECT_EQ(core->ReadFile("x.bin"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error Writing File\nError Reading File\n");
    core->WriteInt(5);
    core->WriteLine("no");
    EXPECT_EQ(core->ReadInt(), 0);
    EXPECT_EQ(core->ReadByte(), 0);
    EXPECT_EQ(core->ReadLine(), "");
    EXPECT_EQ(core->FilePos(), -1);
    EXPECT_EQ(core->FileSeek(0), -1);
}

TEST_F(FilesTest, OpeningAnotherFileFlushesTheFirst) {
    ASSERT_EQ(core->WriteFile("first.bin"), 1);
    core->WriteInt(1);
    ASSERT_EQ(core->WriteFile("second.bin"), 1);
    EXPECT_EQ(Bytes("first.bin").size(), 4u);
}

TEST_F(FilesTest, ChunkReaders) {
    Put("chunk.bin", {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00, 'a', 'b', 'c'});
    FILE* f = Open("chunk.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(readTag(f), "RIFF");
    EXPECT_EQ(readShort(f), 65535);
    EXPECT_EQ(readInt(f), 16);
    EXPECT_STREQ(readTag(f), "") << "three bytes left";
    fclose(f);

    f = Open("chunk.bin");
    EXPECT_EQ(skipBytes(11, f), 11);
    EXPECT_EQ(readShort(f), 'b' | 'c' << 8);
    EXPECT_EQ(readShort(f), -37171);
    fclose(f);

    f = Open("chunk.bin");
    EXPECT_EQ(skipBytes(1000000, f), 13) << "stops at the end of the file";
    EXPECT_EQ(readInt(f), -37171);
    EXPECT_EQ(readShort(f), -37171);
    fclose(f);
}
