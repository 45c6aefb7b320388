// Shared set-up of the menu-screen tests: the real game object on an
// 800 x 600 view, control values, play keys and the mouse pointer set
// directly as the input poll would leave them, no window, no sound device.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MyGame.h"
#include "game_test_state.h"
#include "ZOLTSys.h"

// The eight window shapes a player can pick: 800 x 600 and Q + 1..7 on
// a 1280 x 1024 monitor, each with the virtual screen the renderer gives it.
struct ShapeView {
    std::string name;
    int w, h;
    float sw, sh;
};
inline std::vector<ShapeView> WindowShapes() {
    std::vector<ShapeView> shapes;
    for (int digit = 0; digit <= 7; digit++) {
        int w = 800, h = 600;
        if (digit > 0) ZOLTSys::WindowShapeSize(digit, 1280, 1024, &w, &h);
        float ratio = (float)w / (float)h;
        ZOLTCore::ViewFit first = ZOLTCore::FitView(800, ratio);
        ZOLTCore::ViewFit v = ZOLTCore::FitView(first.nextWidth, ratio);
        shapes.push_back({digit ? "Q+" + std::to_string(digit) : std::string("800x600"), w, h, v.w, v.h});
    }
    return shapes;
}

class FrontTest : public testing::Test {
protected:
    MyGame& G = ThisGame;

    void SetUp() override {
        // Saves land in a scratch folder; no online name, so no exchange.
        ResetGameTestState(G);
        G.GameBreak = 0;
        for (int i = 0; i < 200; i++) G.Settings[i] = 0;
        G.Settings[0] = 7;
        G.Settings[1] = 7;
        G.Settings[10] = 1;
        G.Settings[101] = 2;
        std::memset(G.TouchLatch, 0, sizeof G.TouchLatch);
        G.MenuPage = 0;
        G.MenuZoom = 1;
        G.OptionChoice = G.OptionScroll = 0;
        G.StartChoice = 0;
        G.SfxCount = 0;
        G.LastSfx = -1;
        ASys.SnapInjected = 0;
        std::memset(ASys.JoyVal, 0, sizeof ASys.JoyVal);
        std::memset(ASys.JoyPadVal, 0, sizeof ASys.JoyPadVal);
        std::memset(ASys.Keyv, 0, sizeof ASys.Keyv);
        std::memset(ASys.Joy, 0, sizeof ASys.Joy);
        std::memset(ASys.Touch, 0, sizeof ASys.Touch);
        ASys.Snap = ZOLTSys::InputSnapshot();
        ASys.TextInCount = 0;
        G.ScreenW = 800;
        G.ScreenH = 600;
        ASys.DrawTo = 0;
        G.SeedRnd(99);
        SettledScreens = true;
        G.BackQuiet = 0;
        G.BackWasDown = G.BackFresh = 0;
        G.TypingText = 0;
    }
    void TearDown() override {
        ASys.SnapInjected = 0;
        ASys.Snap = ZOLTSys::InputSnapshot();
        ASys.TextInCount = 0;
        G.ScreenW = 800;
        G.ScreenH = 600;
        std::memset(ASys.JoyPadVal, 0, sizeof ASys.JoyPadVal);
        std::memset(ASys.JoyVal, 0, sizeof ASys.JoyVal);
        std::memset(ASys.Keyv, 0, sizeof ASys.Keyv);
        std::memset(ASys.Touch, 0, sizeof ASys.Touch);
    }

    // Control n (0..15) at value v; play key n down or up.
    void Control(int n, float v) { ASys.JoyVal[n] = v; }
    // Control n pressed on a controller: it shows in both tables.
    void Pad(int n, float v) {
        ASys.JoyVal[n] = v;
        ASys.JoyPadVal[n] = v;
    }
    // Raw key code k down or up, as the snapshot holds it.
    void Key(int k, bool down) { ASys.Snap.Keys[k] = down ? 1 : 0; }
    // Characters typed since the last poll.
    void Typed(const char32_t* text) {
        ASys.TextInCount = 0;
        for (; *text && ASys.TextInCount < ZOLTSys::kTextChars; text++) ASys.TextIn[ASys.TextInCount++] = *text;
    }
    void PlayKey(int n, bool down) { ASys.Keyv[n] = down ? 1 : 0; }
    void ReleaseAll() {
        std::memset(ASys.JoyVal, 0, sizeof ASys.JoyVal);
        std::memset(ASys.JoyPadVal, 0, sizeof ASys.JoyPadVal);
        ASys.Snap = ZOLTSys::InputSnapshot();
        ASys.TextInCount = 0;
        std::memset(ASys.Keyv, 0, sizeof ASys.Keyv);
        ASys.Touch[0][5] = 0;
    }
    // The mouse at (x, y) in virtual units, its button down or up.
    void Mouse(float x, float y, bool down) {
        ASys.Touch[0][1] = x;
        ASys.Touch[0][2] = y;
        ASys.Touch[0][5] = down ? 1.0f : 0.0f;
    }

    // A back key (Escape, Backspace) counts only after a quiet spell on the
    // screen showing. Unless a test checks that rule (and clears this),
    // every tick runs as if the screen had been up, back keys quiet, for
    // long enough; the press latches still apply.
    bool SettledScreens = true;
    void Settle() {
        G.LoggedScreen = G.ScreenName();
        G.BackQuiet = 1000;
    }

    // One tick of the mode dispatcher, as the update step runs it.
    void Tick() {
        if (SettledScreens) Settle();
        ASys.DrawTo = 0;
        G.AnyPointerDown = G.mdall();
        G.LoopTarget();
        ASys.DrawTo = 0;
        ASys.TextInCount = 0;  // typed characters last one poll
    }
    void Ticks(int n) {
        for (int i = 0; i < n; i++) Tick();
    }
    // Releases everything for one tick, so latches clear.
    void ReleaseTick() {
        ReleaseAll();
        Tick();
    }
};
