// Shared set-up of the persistence tests: the real game object with its
// launch defaults, a temp home folder of its own per test, and helpers to
// run the staged save and read or patch the written files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "MyGame.h"
#include "ZOLTSys.h"

class PersistTest : public testing::Test {
protected:
    MyGame& G = ThisGame;
    std::string dir;

    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps runs from other checkouts on this machine
        // out of each other's folders.
        dir = testing::TempDir() + "qh_persist_" + std::to_string(getpid()) + "_" + name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        snprintf(G.home, sizeof G.home, "%s", dir.c_str());
        G.GameNum = kGameNumber;
        snprintf(G.GameTitle, sizeof G.GameTitle, "Quillhop");
        G.TableCount = 3;
        G.GameVersion = 1;
        G.SaveStage = 0;
        G.ServerHost[0] = 0;
        G.ServerPort = 80;
        G.OnlineAvailable = 0;
        std::memset(G.OnlineScore, 0, sizeof G.OnlineScore);
        std::memset(G.OnlineName, 0, sizeof G.OnlineName);
        Defaults();
        G.FlushKeys();
        G.KeyDefaults();
        ASys.DrawTo = 0;
    }

    void TearDown() override {
        G.CloseFile();
        std::filesystem::remove_all(dir);
    }

    // The settings and tables as Launch leaves them before loading.
    void Defaults() {
        for (int& s : G.Settings) s = 0;
        G.Settings[0] = 7;
        G.Settings[1] = 7;
        G.Settings[10] = 1;
        G.Settings[101] = 2;
        std::memset(G.ScoreTable, 0, sizeof G.ScoreTable);
    }

    // A valid identity whose check factors differ from a zeroed one's.
    void SetIdentity() {
        G.Settings[24] = 20260105;
        G.Settings[25] = 134501;
        G.Settings[26] = 4567891;
        G.Settings[27] = MyGame::IdentityCheck(G.Settings[24], G.Settings[25], G.Settings[26]);
    }

    // Requests a save and runs it to its end; returns the updates it took.
    int RunSave() {
        G.Save();
        int n = 0;
        while (G.SaveStage > 0 && n < 1000) {
            ASys.DrawTo = 0;
            G.SaveBit();
            n++;
        }
        return n;
    }

    // Loads with standard output captured (log lines and the identity "A").
    std::string LoadCaptured() {
        testing::internal::CaptureStdout();
        G.Load();
        return testing::internal::GetCapturedStdout();
    }

    std::string Path(const std::string& name) { return dir + "/" + name; }
    std::string ScoreName() { return "Save_11_Quillhop.sav"; }

    std::vector<int32_t> ReadInts(const std::string& name) {
        std::ifstream in(Path(name), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int32_t> v(bytes.size() / 4);
        for (size_t i = 0; i < v.size(); i++) {
            uint32_t u = 0;
            for (int b = 3; b >= 0; b--) u = (u << 8) | (unsigned char)bytes[i * 4 + b];
            v[i] = (int32_t)u;
        }
        return v;
    }

    void WriteInts(const std::string& name, const std::vector<int32_t>& v) {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        for (int32_t x : v) {
            uint32_t u = (uint32_t)x;
            for (int b = 0; b < 4; b++) out.put((char)((u >> (8 * b)) & 255));
        }
    }

    void WriteBytes(const std::string& name, const std::string& bytes) {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // Position in the score file of score entry i (group checks follow
    // each entry with i mod 37 = 1).
    static int ScoreFilePos(int i) {
        int groupsBefore = i >= 2 ? (i - 2) / 37 + 1 : 0;
        return 101 + i + groupsBefore;
    }
};
