// The headless backend: its clock moves only when driven, the file layer
// works on real files, images decode into slots with no window, and the
// exchange ends at once with no reply.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Headless.h"
#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace fs = std::filesystem;

namespace {

// Exercises the global ASys with no window, sound device or network behind it. The tests share
// that one object and its image slots, so the clock test measures from its own starting time
// instead of assuming zero. Tests that touch the disk work in a scratch folder of their own, which
// they remove at the end.
ZOLTCore Core;

fs::path Scratch(const char* name) {
    fs::path p = fs::temp_directory_path() / ("qh_null_" + std::to_string((long long)::testing::UnitTest::GetInstance()->random_seed()) + "_" + name);
    // The folder name can repeat between runs, so leftovers of an aborted run are cleared before
    // the folder is created.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

TEST(NullBackend, ClockMovesOnlyWhenDriven) {
    long long t0 = ASys.ClockMs();
    EXPECT_EQ(ASys.ClockMs(), t0) << "the clock moved by itself";
    ASys.SleepMs(16);
    EXPECT_EQ(ASys.ClockMs(), t0 + 16) << "a sleep is the clock moving on";
    headless::AdvanceClock(1000);
    EXPECT_EQ(ASys.ClockMs(), t0 + 1016);
    // A target earlier than the current time is ignored, so the 1016 ms already gained remain.
    headless::SetClock(t0);   // never backwards
    EXPECT_EQ(ASys.ClockMs(), t0 + 1016);
    headless::SetClock(t0 + 5000);
    EXPECT_EQ(ASys.ClockMs(), t0 + 5000);
    ASys.SleepMs(-5);
    headless::AdvanceClock(0);
    EXPECT_EQ(ASys.ClockMs(), t0 + 5000);
}

TEST(NullBackend, FilesAreWrittenReplacedAndRead) {
    fs::path dir = Scratch("files");
    std::string part = (dir / "scores.part").string(), dest = (dir / "scores.dat").string();
    // Opening reports success as 1, whereas closing, replacing and removing report it as 0.
    ASSERT_EQ(ASys.WriteFile_Sys(part.c_str()), 1);
    ASys.WriteInt_Sys(-123456);
    ASys.WriteLine_Sys("hello");
    ASSERT_EQ(ASys.CloseFile_Sys(), 0);
    // The refusal must also leave the part file in place, because the next call moves that same
    // file.
    EXPECT_EQ(ASys.ReplaceFile_Sys(part.c_str(), dest.c_str(), 99), 1) << "a wrong size is refused";
    // The expected size of 10 fits four bytes for the integer, five letters and a one-byte line
    // end.
    ASSERT_EQ(ASys.ReplaceFile_Sys(part.c_str(), dest.c_str(), 10), 0);
    EXPECT_EQ(ASys.FileExists_Sys(part.c_str()), 0);
    ASSERT_EQ(ASys.FileExists_Sys(dest.c_str()), 1);
    ASSERT_EQ(ASys.ReadFile_Sys(dest.c_str()), 1);
    EXPECT_EQ(ASys.ReadInt_Sys(), -123456);
    EXPECT_EQ(ASys.ReadLine_Sys(), "hello");
    // Both values have been consumed, so -1 here marks the end of the file.
    EXPECT_EQ(ASys.ReadByte_Sys(), -1);
    ASys.CloseFile_Sys();

    // A folder is no file: not opened, not counted as existing.
    EXPECT_EQ(ASys.FileExists_Sys(dir.string().c_str()), 0);
    EXPECT_EQ(ASys.ReadFile_Sys(dir.string().c_str()), 0);
    EXPECT_NE(ASys.FileError_Sys(), 0);
    EXPECT_EQ(ASys.RemoveFile_Sys(dest.c_str()), 0);
    EXPECT_EQ(ASys.RemoveFile_Sys(dest.c_str()), 0) << "removing what is gone is no failure";
    EXPECT_EQ(ASys.FileExists_Sys(dest.c_str()), 0);
    fs::remove_all(dir);
}

TEST(NullBackend, ImagesDecodeIntoSlotsWithoutAWindow) {
    fs::path dir = Scratch("png");
    // A 64 x 32 sheet of two 32 x 32 frames.
    std::vector<unsigned char> px(64 * 32 * 4, 255);
    std::string path = (dir / "sheet.png").string();
    ASSERT_EQ(lodepng::encode(path, px, 64, 32), 0u);
    ASys.GetPNG(7, path.c_str(), 32);
    // The frame count follows from the sheet's width: 64 / 32 gives 2.
    EXPECT_EQ(iFrames[7], 2);
    EXPECT_FALSE(Image[7].empty());
    ASys.GetPNG(8, (dir / "missing.png").string().c_str(), 32);
    EXPECT_EQ(iFrames[8], -1) << "a missing file leaves the slot empty";
    fs::remove_all(dir);
}

TEST(NullBackend, ExchangeEndsAtOnceWithNoReply) {
    // Seeded with old text so that the empty result below shows the exchange cleared it, not that
    // it was never filled.
    ASys.URLGrabbed = "stale";
    ASys.URLStart("127.0.0.1:9", "/x");
    EXPECT_EQ(ASys.URLFinished(), 1);
    EXPECT_TRUE(ASys.URLGrabbed.empty());
    EXPECT_EQ(ASys.OpenBrowser_Sys("http://127.0.0.1/"), -1);
}

TEST(NullBackend, StartsWithoutWindowOrSoundAndPollsNothing) {
    ASys.SysInit("headless");
    EXPECT_EQ(ASys.InitFailed, 0);
    EXPECT_EQ(ASys.window, nullptr);
    EXPECT_EQ(ASys.AudioEnabled, 0);
    ZOLTSys::InputSnapshot s;
    // Pressed beforehand to show that polling overwrites the snapshot instead of leaving old keys
    // down.
    s.Keys[65] = 1;
    ASys.ReadInputDevices(s);
    EXPECT_EQ(s.Keys[65], 0) << "no device: every key reads up";
    ASys.RenderBuffer();
    ASys.RenderSys(0);
    EXPECT_EQ(ASys.BatchCount, 0) << "nothing reaches a GPU";
    ASys.Close();
}

}  // namespace
