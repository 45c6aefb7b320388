// The Windows backend's file system and folders: a player folder whose
// path has non-ASCII characters keeps its files, %APPDATA%\Quillhop is the
// player's folder, and failures are worded in Windows' own words.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ZOLTSys.h"

namespace {

// The length -1 makes the first call count the closing null too, so n is one more than the text
// needs and the resize drops it. "é", two bytes in UTF-8, gives n = 2 and a string of one wchar_t;
// an empty string gives n = 1 and comes back empty.
std::wstring Wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
    w.resize((size_t)n - 1);
    return w;
}

// The way back, with the same count-then-convert steps. For CP_UTF8 the last two arguments must be
// null, or the call fails.
std::string Utf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    s.resize((size_t)n - 1);
    return s;
}

// INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit among them, so without the first
// test a missing path would pass for a folder.
bool IsDir(const std::string& p) {
    DWORD a = GetFileAttributesW(Wide(p).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A fresh folder "hömé-日本-<test>" in the temp folder (UTF-8).
std::string OddFolder(const char* name) {
    // GetTempPathW ends its answer with a backslash, so the name is joined on directly. Nothing is
    // created here: the caller gets a path only, and makes the folder itself or leaves it missing.
    wchar_t tmp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, tmp);
    // The letters are spelled as UTF-8 bytes, so the source file's encoding has no say in them.
    // The process id keeps test runs going on at the same time out of each other's folders.
    std::string dir = Utf8(tmp) + "h\xc3\xb6m\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac-" + name + "-" +
                      std::to_string((unsigned long)GetCurrentProcessId());
    return dir;
}

// Neither Quillhop nor the folder above it exists yet, so LocateFolders_Sys has two levels to
// make.
TEST(WindowsFiles, NonAsciiPlayerFolderKeepsItsFiles) {
    std::string home = OddFolder("home") + "\\Quillhop";
    SetEnvironmentVariableW(L"QUILLHOP_HOME", Wide(home).c_str());
    // Starts at -1 so that the 0 checked below must have come from the call.
    int err = -1;
    ZOLTSys::FolderChoice c = ASys.LocateFolders_Sys("quillhop.exe", err);
    // A null value deletes the variable. This comes before the first ASSERT, which would leave the
    // test at once and hand the setting on to the next one.
    SetEnvironmentVariableW(L"QUILLHOP_HOME", nullptr);
    ASSERT_EQ(err, 0) << ZOLTSys::ErrorText(err);
    EXPECT_EQ(c.Files, home);
    ASSERT_TRUE(IsDir(home)) << "the folder and its parent were made under their real names";

    std::string part = home + "/scores.part", dest = home + "/scores.dat";
    // Round 0 moves the file to a name still free, round 1 onto the file from round 0. The number
    // read back, 1001, shows which one survived.
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(ASys.WriteFile_Sys(part.c_str()), 1);
        ASys.WriteInt_Sys(1000 + round);
        ASys.WriteLine_Sys("na\xc3\xafve");
        ASSERT_EQ(ASys.CloseFile_Sys(), 0);
        // The 11 fits the content: 4 bytes for the number, 6 for the word in UTF-8 and 1 for a
        // line end. The last test passes 4 for a number alone.
        ASSERT_EQ(ASys.ReplaceFile_Sys(part.c_str(), dest.c_str(), 11), 0) << "round " << round << ": "
                                                                          << ZOLTSys::ErrorText(ASys.FileError_Sys());
    }
    EXPECT_EQ(ASys.FileExists_Sys(part.c_str()), 0);
    // Windows sees the file under its real name.
    EXPECT_NE(GetFileAttributesW(Wide(home + "\\scores.dat").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(ASys.ReadFile_Sys(dest.c_str()), 1);
    EXPECT_EQ(ASys.ReadInt_Sys(), 1001) << "the second save replaced the first";
    EXPECT_EQ(ASys.ReadLine_Sys(), "na\xc3\xafve");
    ASys.CloseFile_Sys();
    EXPECT_EQ(ASys.RemoveFile_Sys(dest.c_str()), 0);
    EXPECT_EQ(ASys.FileExists_Sys(dest.c_str()), 0);
    EXPECT_EQ(ASys.FileExists_Sys(home.c_str()), 0) << "a folder is no file";
}

TEST(WindowsFiles, AppDataHoldsThePlayersFolder) {
    std::string appdata = OddFolder("appdata");
    CreateDirectoryW(Wide(appdata).c_str(), nullptr);
    // With QUILLHOP_HOME gone, only APPDATA is left to point at the test's folder.
    SetEnvironmentVariableW(L"QUILLHOP_HOME", nullptr);
    SetEnvironmentVariableW(L"APPDATA", Wide(appdata).c_str());
    int err = -1;
    ZOLTSys::FolderChoice c = ASys.LocateFolders_Sys("quillhop.exe", err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(c.Files, appdata + "\\Quillhop");
    EXPECT_TRUE(IsDir(appdata + "\\Quillhop"));
}

TEST(WindowsFiles, FailuresInWindowsWords) {
    std::string missing = OddFolder("missing") + "\\no\\such\\folder";
    std::string file = missing + "\\x.dat";
    EXPECT_EQ(ASys.WriteFile_Sys(file.c_str()), 0);
    std::string why = ZOLTSys::ErrorText(ASys.FileError_Sys());
    EXPECT_FALSE(why.empty());
    // The first letter is left out so that both "Unknown error" and "unknown error" are caught.
    EXPECT_EQ(why.find("nknown error"), std::string::npos) << why;

    // A replacement into a missing folder keeps nothing and says why.
    std::string home = OddFolder("replace");
    CreateDirectoryW(Wide(home).c_str(), nullptr);
    std::string part = home + "\\a.part";
    ASSERT_EQ(ASys.WriteFile_Sys(part.c_str()), 1);
    ASys.WriteInt_Sys(7);
    ASSERT_EQ(ASys.CloseFile_Sys(), 0);
    // Source and target differ in one thing, that the target's folder is missing, so the failure
    // can only come from the move.
    EXPECT_EQ(ASys.ReplaceFile_Sys(part.c_str(), file.c_str(), 4), 2);
    why = ZOLTSys::ErrorText(ASys.FileError_Sys());
    EXPECT_EQ(why.find("nknown error"), std::string::npos) << why;
    // Windows' English message for a missing folder speaks of the path, the one for a missing file
    // of the file, so this word tells the two apart.
    EXPECT_NE(why.find("path"), std::string::npos) << "Windows' words for a missing folder: " << why;
    EXPECT_EQ(ASys.FileExists_Sys(part.c_str()), 1) << "the finished file stays where it was";
}

}  // namespace
