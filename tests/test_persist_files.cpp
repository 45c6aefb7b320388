// Settings and score files: sizes and layout, checks, identity, damaged
// and truncated files, the staged save (also killed half-way), default
// bindings and the stored online name.
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "test_persist_fixture.h"

#include <cerrno>

//------------------------------------------------------------------------
// Staged save: duration, sizes, layout
//------------------------------------------------------------------------
TEST_F(PersistTest, SaveTakesSixtyUpdatesAndWritesExactSizes) {
    EXPECT_EQ(RunSave(), 60);
    EXPECT_EQ(std::filesystem::file_size(Path("Settings.sav")), 4496u);
    EXPECT_EQ(std::filesystem::file_size(Path(ScoreName())), 90788u);
    for (auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().extension(), ".sav") << "left over: " << e.path();
}

TEST_F(PersistTest, FileLayout) {
    SetIdentity();
    G.Settings[3] = -5;
    G.Settings[99] = 123456;
    G.Settings[100] = 17;
    G.Settings[199] = -9;
    G.ScoreTable[0] = 11;
    G.ScoreTable[1] = 22;
    G.ScoreTable[2] = 33;
    G.ScoreTable[60] = 4242;
    G.ScoreTable[21999] = 77;
    RunSave();

    std::vector<int32_t> s = ReadInts("Settings.sav");
    ASSERT_EQ(s.size(), 1124u);
    for (int i = 0; i < 100; i++) EXPECT_EQ(s[i], G.Settings[i]) << "entry " << i;
    for (int c = 0; c < 16; c++)
        for (int row = 0; row < 64; row++)
            EXPECT_EQ(s[100 + c * 64 + row], G.KeyValue(c, row)) << "control " << c << " row " << row;
    EXPECT_EQ(s[100 + 0 * 64 + 63], 810);  // newest binding of control 0

    std::vector<int32_t> f = ReadInts(ScoreName());
    ASSERT_EQ(f.size(), 22697u);
    EXPECT_EQ(f[0], 17);
    EXPECT_EQ(f[99], -9);
    EXPECT_EQ(f[101], 11);                    // entry 0
    EXPECT_EQ(f[102], 22);                    // entry 1, then its group check
    EXPECT_EQ(f[104], 33);                    // entry 2
    EXPECT_EQ(f[ScoreFilePos(60)], 4242);
    EXPECT_EQ(f[ScoreFilePos(21999)], 77);
    EXPECT_EQ(ScoreFilePos(21999), 22695);    // the final check is last
}

TEST_F(PersistTest, ScoreFileNameReplacesUnsafeTitleCharacters) {
    struct Case { const char* title; const char* want; } cases[] = {
        {"Quillhop", "Save_11_Quillhop.sav"},
        {"a b\"#$%&+,<>?^`{|}z", "Save_11_a_b_______________z.sav"},
        {"caf\xc3\xa9!", "Save_11_caf!.sav"},
        {"dots.and-dash/x", "Save_11_dots.and-dash/x.sav"},
    };
    for (auto c : cases) {
        snprintf(G.GameTitle, sizeof G.GameTitle, "%s", c.title);
        EXPECT_EQ(G.ScoreFileName(), c.want) << c.title;
    }
}

//------------------------------------------------------------------------
// Loading: round trip, damaged files, identity
//------------------------------------------------------------------------
TEST_F(PersistTest, SaveThenLoadRoundTrips) {
    SetIdentity();
    G.Settings[0] = 3;
    G.Settings[23] = 1;
    G.Settings[50] = 12 | (13 << 8);
    G.Settings[100] = 41;
    G.Settings[101] = 3;
    for (int i = 20; i < 80; i += 3) G.ScoreTable[i] = i * 1000 + 7;
    G.ScoreTable[21000] = -3;  // any value, negative too, is protected
    G.SetKey(10, 81);          // a rebinding survives
    int saved[200];
    std::memcpy(saved, G.Settings, sizeof saved);
    std::vector<int> table(G.ScoreTable, G.ScoreTable + 22000);
    RunSave();

    Defaults();
    G.FlushKeys();
    G.KeyDefaults();
    std::string log = LoadCaptured();
    EXPECT_EQ(log.find("Checksum Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Reset User"), std::string::npos) << log;
    for (int i = 0; i < 100; i++) EXPECT_EQ(G.Settings[i], saved[i]) << "entry " << i;
    EXPECT_EQ(G.Settings[100], 41);
    EXPECT_EQ(G.Settings[101], 3);
    EXPECT_EQ(std::vector<int>(G.ScoreTable, G.ScoreTable + 22000), table);
    EXPECT_EQ(G.KeyValue(10, 63), 81);
    EXPECT_EQ(G.Settings[124], G.Settings[24]);
    EXPECT_EQ(G.Settings[127], MyGame::IdentityCopyCheck(G.Settings[24], G.Settings[25], G.Settings[26]));
    EXPECT_NE(log.find("User ID '"), std::string::npos);
}

// A changed entry anywhere a group check covers clears the tables; the
// last 20 entries are covered only by the final check, which is not read.
TEST_F(PersistTest, ChangedScoreEntryIsDetected) {
    struct Case { int entry; bool detected; } cases[] = {
        {0, true}, {1, true}, {2, true}, {38, true}, {20000, true}, {21979, true}, {21980, false}, {21999, false},
    };
    for (auto c : cases) {
        Defaults();
        SetIdentity();
        G.Settings[100] = 5;
        G.Settings[101] = 3;
        G.ScoreTable[60] = 900;
        RunSave();
        std::vector<int32_t> f = ReadInts(ScoreName());
        f[ScoreFilePos(c.entry)] += 1;
        WriteInts(ScoreName(), f);

        Defaults();
        std::string log = LoadCaptured();
        EXPECT_EQ(log.find("Checksum Error") != std::string::npos, c.detected) << "entry " << c.entry;
        EXPECT_EQ(log.find("Clearing Scoreboard") != std::string::npos, c.detected) << "entry " << c.entry;
        if (c.detected) {
            EXPECT_EQ(G.ScoreTable[60], 0) << "entry " << c.entry;
            EXPECT_EQ(G.Settings[100], 0) << "entry " << c.entry;
            EXPECT_EQ(G.Settings[101], 1) << "entry " << c.entry;
        } else {
            EXPECT_EQ(G.ScoreTable[60], 900) << "entry " << c.entry;
            EXPECT_EQ(G.Settings[101], 3) << "entry " << c.entry;
        }
        size_t first = log.find("Checksum Error");
        if (first != std::string::npos) {
            EXPECT_EQ(log.find("Checksum Error", first + 1), std::string::npos);
        }
    }
}

// An identity that fails its check is zeroed before the scores are read:
// "A" is printed, the scores (checked with other factors) are cleared and
// a new identity is made.
TEST_F(PersistTest, BrokenIdentityIsRenewedAndScoresCleared) {
    SetIdentity();
    G.ScoreTable[20] = 300;
    RunSave();
    std::vector<int32_t> s = ReadInts("Settings.sav");
    s[27] += 1;
    WriteInts("Settings.sav", s);

    Defaults();
    std::string log = LoadCaptured();
    EXPECT_NE(log.find("A"), std::string::npos);
    EXPECT_NE(log.find("Checksum Error"), std::string::npos) << log;
    EXPECT_NE(log.find("Reset User"), std::string::npos) << log;
    EXPECT_EQ(G.ScoreTable[20], 0);
    EXPECT_NE(G.Settings[24], 20260105);
    EXPECT_EQ(G.Settings[27], MyGame::IdentityCheck(G.Settings[24], G.Settings[25], G.Settings[26]));
}

TEST_F(PersistTest, FirstRunMakesAnIdentityWithoutErrors) {
    std::string log = LoadCaptured();
    EXPECT_NE(log.find("No settings yet, using defaults"), std::string::npos) << log;
    EXPECT_NE(log.find("No scores yet"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error Reading File"), std::string::npos) << "absent files are no error: " << log;
    EXPECT_NE(log.find("Reset User"), std::string::npos);
    EXPECT_EQ(log.find("Checksum Error"), std::string::npos);
    EXPECT_NE(G.Settings[24], 0);
    EXPECT_EQ(G.Settings[27], MyGame::IdentityCheck(G.Settings[24], G.Settings[25], G.Settings[26]));
    EXPECT_EQ(G.Settings[0], 7);
    EXPECT_EQ(G.Settings[101], 2);
    std::string id = G.Strip(G.SixDigitString(G.Settings[24], G.Settings[25], G.Settings[26]));
    EXPECT_NE(log.find("User ID '" + id + "'"), std::string::npos) << log;
}

// Short, garbage or hostile settings files keep the defaults for what they
// lack or get wrong; nothing from them is used as an unchecked index.
TEST_F(PersistTest, BadSettingsFilesKeepDefaults) {
    auto ints = [](std::vector<int32_t> v) {
        std::string b;
        for (int32_t x : v)
            for (int k = 0; k < 4; k++) b += (char)(((uint32_t)x >> (8 * k)) & 255);
        return b;
    };
    struct Case { const char* what; std::string bytes; int e0, e1, e10, e20; } cases[] = {
        {"empty", "", 7, 7, 1, 0},
        {"one int", ints({4}), 4, 7, 1, 0},
        {"cut inside an int", ints({4, 5}) + std::string("\x01\x02", 2), 4, 5, 1, 0},
        {"missing markers", ints({-37171, -40000, 0}), 7, 7, 1, 0},
        {"out of range", ints({99, -1, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000}), 7, 7, 1, 0},
        {"garbage", std::string(300, '\xff'), 7, 7, 1, 0},
    };
    for (auto& c : cases) {
        Defaults();
        SetIdentity();
        WriteBytes("Settings.sav", c.bytes);
        LoadCaptured();
        EXPECT_EQ(G.Settings[0], c.e0) << c.what;
        EXPECT_EQ(G.Settings[1], c.e1) << c.what;
        EXPECT_EQ(G.Settings[10], c.e10) << c.what;
        EXPECT_EQ(G.Settings[20], c.e20) << c.what;
        EXPECT_EQ(G.KeyValue(0, 63), 810) << c.what;  // defaults stay bound
    }
}

// A settings file cut anywhere in the bindings block: every control whose
// 64 rows were all in the file gets the stored bindings, every other one
// keeps its defaults; none is left unbound.
TEST_F(PersistTest, SettingsCutInTheBindingsKeepWholeControls) {
    auto table = [&] {
        std::vector<std::vector<int>> t(16);
        for (int c = 0; c < 16; c++)
            for (int row = 0; row < 64; row++) t[c].push_back(G.KeyValue(c, row));
        return t;
    };
    auto defaults = table();
    G.SetKey(10, 81);  // a rebinding, so stored and default rows differ
    G.SetKey(3, 88);   // moved from control 11
    auto stored = table();
    RunSave();
    std::ifstream in(Path("Settings.sav"), std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 4496u);

    for (size_t cut = 400; cut < file.size(); cut++) {
        Defaults();
        G.FlushKeys();
        G.KeyDefaults();
        WriteBytes("Settings.sav", file.substr(0, cut));
        LoadCaptured();
        auto got = table();
        std::set<int> claimed;  // codes the whole controls took back
        for (int c = 0; c < 16; c++) {
            bool whole = cut >= 400 + 256 * (size_t)(c + 1);
            std::vector<int> want = whole ? stored[c] : defaults[c];
            for (int& code : want)
                if (!whole && claimed.count(code)) code = 0;
            if (whole) claimed.insert(stored[c].begin(), stored[c].end());
            ASSERT_EQ(got[c], want) << "file cut at byte " << cut << ": control " << c
                                    << (whole ? " (stored)" : " (defaults)");
        }
    }
}

// A speed taken from the score file chooses a table block: with valid
// checks but an impossible speed, loading falls back to speed 1.
TEST_F(PersistTest, ImpossibleSpeedFromFileBecomesOne) {
    for (int speed : {0, -4, 4, 9999}) {
        Defaults();
        SetIdentity();
        G.Settings[101] = speed;
        RunSave();
        Defaults();
        LoadCaptured();
        EXPECT_EQ(G.Settings[101], 1) << speed;
        EXPECT_EQ(G.TableSpeed(), 1) << speed;
    }
}

TEST_F(PersistTest, GarbageScoreFileIsClearedNotTrusted) {
    SetIdentity();
    std::string junk;
    for (int i = 0; i < 5000; i++) junk += (char)(i * 7919 % 251);
    WriteBytes(ScoreName(), junk);
    std::string log = LoadCaptured();
    EXPECT_NE(log.find("Clearing Scoreboard"), std::string::npos);
    for (int i = 0; i < 22000; i++) ASSERT_EQ(G.ScoreTable[i], 0) << i;
    EXPECT_EQ(G.Settings[101], 1);
}

//------------------------------------------------------------------------
// Interrupted saves
//------------------------------------------------------------------------
TEST_F(PersistTest, NewRequestDuringSaveRestartsIt) {
    G.Save();
    for (int i = 0; i < 40; i++) G.SaveBit();
    G.Save();
    EXPECT_EQ(G.SaveStage, 1);
    int n = 0;
    while (G.SaveStage > 0) {
        G.SaveBit();
        n++;
    }
    EXPECT_EQ(n, 60);
    EXPECT_EQ(std::filesystem::file_size(Path(ScoreName())), 90788u);
}

// Quitting drains the save the way the loop's exit does: what was started
// is finished and loads cleanly.
TEST_F(PersistTest, SaveInterruptedByQuitStillCompletes) {
    SetIdentity();
    G.ScoreTable[40] = 555;
    G.Save();
    for (int i = 0; i < 35; i++) G.SaveBit();
    while (G.SaveStage > 0) G.SaveBit();
    Defaults();
    std::string log = LoadCaptured();
    EXPECT_EQ(log.find("Checksum Error"), std::string::npos);
    EXPECT_EQ(G.ScoreTable[40], 555);
}

// A process killed between any two stages leaves loadable files: the old
// ones, or the new settings once their file was complete.
TEST_F(PersistTest, KilledMidSaveLeavesLoadableFiles) {
    for (int stages : {1, 3, 12, 25, 26, 27, 30, 45, 59, 60}) {
        Defaults();
        SetIdentity();
        G.Settings[0] = 3;
        G.ScoreTable[20] = 500;
        G.ScoreTable[10000] = 123;
        RunSave();

        G.Settings[0] = 9;
        G.ScoreTable[20] = 900;
        fflush(stdout);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            G.Save();
            for (int i = 0; i < stages; i++) G.SaveBit();
            raise(SIGKILL);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << stages;

        Defaults();
        std::string log = LoadCaptured();
        EXPECT_EQ(log.find("Checksum Error"), std::string::npos) << "killed after " << stages;
        bool settingsDone = stages + 1 >= 27;
        bool scoresDone = stages >= 60;
        EXPECT_EQ(G.Settings[0], settingsDone ? 9 : 3) << "killed after " << stages;
        EXPECT_EQ(G.ScoreTable[20], scoresDone ? 900 : 500) << "killed after " << stages;
        EXPECT_EQ(G.ScoreTable[10000], 123) << "killed after " << stages;
        EXPECT_EQ(std::filesystem::file_size(Path(ScoreName())), 90788u);
    }
}

TEST_F(PersistTest, FailedOpenKeepsPreviousFiles) {
    SetIdentity();
    G.ScoreTable[20] = 500;
    RunSave();
    // A folder where the part file would go makes its open fail.
    std::filesystem::create_directory(Path(ScoreName() + ".part"));
    G.ScoreTable[20] = 900;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunSave(), 60);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error Writing File"), std::string::npos);
    Defaults();
    LoadCaptured();
    EXPECT_EQ(G.ScoreTable[20], 500);
}

// A save whose data cannot reach the disk (here: the part file is the
// full device, so the writes fail only at the flush) keeps the previous
// file, leaves no part file and tells the player once per run.
TEST_F(PersistTest, FailedFlushKeepsOldFilesAndShowsTheNoteOnce) {
    SetIdentity();
    G.ScoreTable[20] = 500;
    RunSave();
    G.SaveNoteShown = 0;
    G.SaveNoteTimer = 0;
    std::string part = Path(ScoreName() + ".part");
    std::filesystem::create_symlink("/dev/full", part);
    G.ScoreTable[20] = 900;
    testing::internal::CaptureStdout();
    RunSave();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("previous file kept"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part))) << "part file left behind";
    EXPECT_STREQ(G.SaveNote, "Scores could not be saved: disk full");
    EXPECT_GT(G.SaveNoteTimer, 0);
    EXPECT_EQ(ReadInts(ScoreName())[ScoreFilePos(20)], 500) << "the previous scores are kept";

    // The note is drawn with the save's next steps, then runs out.
    ASys.DrawTo = 0;
    G.FrameFactor = 1;
    G.SaveBit();
    EXPECT_GT(ASys.DrawTo, 0) << "the note queues its box and text";
    G.FrameFactor = 400;
    G.SaveBit();
    ASys.DrawTo = 0;
    G.SaveBit();
    EXPECT_EQ(ASys.DrawTo, 0) << "the note is gone after its time";

    // A second failure is only logged.
    std::filesystem::create_symlink("/dev/full", Path("Settings.sav.part"));
    testing::internal::CaptureStdout();
    RunSave();
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[Settings.sav] not written, previous file kept"), std::string::npos) << log;
    EXPECT_EQ(G.SaveNoteTimer, 0) << "the note shows once per run";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("Settings.sav.part"))));

    Defaults();
    log = LoadCaptured();
    EXPECT_EQ(G.ScoreTable[20], 900) << "the scores of the second save";
    EXPECT_EQ(log.find("Checksum Error"), std::string::npos) << log;
}

// A part file left by a save that was cut short goes at the next start.
// Start-up could not create the player's folder: the note on screen gives
// the same reason as the log line of that start-up.
TEST_F(PersistTest, SaveIntoAFolderThatCouldNotBeMadeGivesTheFolderReason) {
    struct Case { int folderError; const char* want; } cases[] = {
        {EACCES, "Settings could not be saved: folder not writable"},
        {EROFS, "Settings could not be saved: read-only disk"},
    };
    for (const auto& c : cases) {
        snprintf(G.home, sizeof G.home, "%s/never/made", dir.c_str());
        G.FolderError = c.folderError;
        G.SaveNoteShown = 0;
        testing::internal::CaptureStdout();
        RunSave();
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(G.SaveNote, c.want);
    }
    G.FolderError = 0;
    G.SaveNoteShown = 0;
    G.SaveNoteTimer = 0;
}

TEST_F(PersistTest, LeftoverPartFilesGoOnLoad) {
    for (std::string name : {std::string("Settings.sav.part"), ScoreName() + ".part"}) {
        std::ofstream(Path(name)) << "half a save";
        LoadCaptured();
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    }
}

//------------------------------------------------------------------------
// Default bindings and the online name
//------------------------------------------------------------------------
// Each control's bindings, oldest first, as the default order leaves them.
TEST_F(PersistTest, KeyDefaultsOrder) {
    struct Case { int control; std::vector<int> oldestFirst; } cases[] = {
        {0, {265, 328, 87, 510, 610, 710, 810}},
        {1, {262, 326, 68, 511, 611, 711, 811}},
        {2, {264, 325, 83, 512, 612, 712, 812}},
        {3, {263, 324, 65, 513, 613, 713, 813}},
        {4, {}}, {5, {}}, {6, {}}, {7, {}},
        {8, {256, 507, 607, 707, 807}},
        {9, {259, 506, 606, 706, 806}},
        {10, {90, 75, 32, 257, 335, 500, 600, 700, 800}},
        {11, {88, 76, 341, 345, 501, 601, 701, 801}},
        {12, {67, 74, 342, 346, 502, 602, 702, 802}},
        {13, {86, 73, 340, 344, 503, 603, 703, 803}},
        {14, {66, 85, 504, 604, 704, 804}},
        {15, {78, 79, 505, 605, 705, 805}},
    };
    G.FlushKeys();
    G.KeyDefaults();
    for (auto& c : cases) {
        std::vector<int> got;
        for (int row = 0; row < 64; row++)
            if (G.KeyValue(c.control, row) > 0) got.push_back(G.KeyValue(c.control, row));
        EXPECT_EQ(got, c.oldestFirst) << "control " << c.control;
        if (!c.oldestFirst.empty()) {
            EXPECT_EQ(G.KeyValue(c.control, 63), c.oldestFirst.back());
        }
    }
}

TEST_F(PersistTest, ShowNameDecodesSixBitCodes) {
    struct Case { int e50, e51, e55; const char* want; } cases[] = {
        {0, 0, 0, "Enter Your Name"},
        {12 | (13 << 8), 0, 0, "AB          "},
        {0, 0, 0 | (63 << 8), "           z"},
        {64 | 128 | (0x40 << 8), 0, 0, "Enter Your Name"},  // bits outside the codes
        {2 | (11 << 8), 1, 0, "09-         "},
    };
    for (auto c : cases) {
        for (int i = 50; i < 56; i++) G.Settings[i] = 0;
        G.Settings[50] = c.e50;
        G.Settings[51] = c.e51;
        G.Settings[55] = c.e55;
        EXPECT_EQ(G.ShowName(), c.want);
    }
}
