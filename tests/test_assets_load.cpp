// The committed assets through the real loaders: every sheet has the frame
// count and texture the game relies on, and every frame the game draws has
// ink in it; every sound the game plays loads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MyGame.h"
#include "ZOLTSys.h"

#ifndef QH_DATA_PARENT
#error "QH_DATA_PARENT must name the folder that holds Data"
#endif

namespace {

// Opaque pixels inside frame f of an image slot (sheets or single images).
int InkInFrame(int slot, int f) {
    const std::vector<unsigned char>& px = Image[slot];
    int side = iSize[slot];
    int size = iFramesSquare[slot];
    long x0 = 0, y0 = 0;
    if (iFrames[slot] > 1) {
        int cell = size + 8;
        x0 = (long)(f % iFramesW[slot]) * cell + 4;
        y0 = (long)(f / iFramesW[slot]) * cell + 4;
    }
    int ink = 0;
    for (long y = y0; y < y0 + size && y < side; y++)
        for (long x = x0; x < x0 + size && x < side; x++)
            if (px[(size_t)(y * side + x) * 4 + 3] > 16) ink++;
    return ink;
}

class AssetLoad : public testing::Test {
protected:
    void SetUp() override {
        snprintf(ThisGame.home, sizeof ThisGame.home, "%s", QH_DATA_PARENT);
        ThisGame.GameNum = kGameNumber;
    }
};

}  // namespace

TEST_F(AssetLoad, SheetsHaveTheirFramesAndTheDrawnFramesHaveInk) {
    struct Sheet {
        int slot;
        const char* name;
        int size, frames, side;
        std::vector<int> drawn;  // frames the game draws
    } sheets[] = {
        {51, "entplain", 32, 100, 512, {1, 16, 33, 46, 65, 94}},  // ! 0 A N a ~
        {60, "ZOLTLogo", 32, 625, 1024, {312}},                    // the badge centre
        {50, "icons", 64, 12, 512, {0, 1, 3, 4, 5, 8}},
        {55, "particles", 32, 144, 512, {0, 11, 84, 131}},
        {52, "options", 32, 12, 256, {0, 1, 2, 3, 6, 7, 8, 10, 11}},
        {53, "menu_back", 512, 1, 512, {0}},
        {54, "logo", 1024, 1, 1024, {0}},
        {0, "gfx", 32, 32, 512, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 18, 19, 20, 21, 23, 24, 25}},
    };
    for (const Sheet& s : sheets) {
        if (s.slot == 51)
            ThisGame.LoadFont(s.slot, s.name);
        else
            ThisGame.LoadImg(s.slot, s.name, s.size);
        ASSERT_EQ(iFrames[s.slot], s.frames) << s.name;
        EXPECT_EQ(iFramesSquare[s.slot], s.size) << s.name;
        EXPECT_EQ(iSize[s.slot], s.side) << s.name;
        EXPECT_EQ(Image[s.slot].size(), (size_t)s.side * s.side * 4) << s.name;
        for (int f : s.drawn) EXPECT_GT(InkInFrame(s.slot, f), 20) << s.name << " frame " << f;
    }
    // The space glyph is blank: text relies on it.
    EXPECT_EQ(InkInFrame(51, 0), 0);
}

TEST_F(AssetLoad, EverySoundTheGamePlaysLoads) {
    testing::internal::CaptureStdout();
    for (int n : {95, 1, 99, 98, 2, 3, 4, 5, 6}) ThisGame.LoadSFX(n);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    for (int n : {95, 1, 99, 98, 2, 3, 4, 5, 6})
        EXPECT_NE(log.find(ThisGame.fstr("Load SFX   : %i", n)), std::string::npos) << n;
}
