// Shared set-up of the input tests: an engine object and a platform object
// fed with injected device snapshots instead of GLFW.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

inline ZOLTCore& InputCore() {
    static ZOLTCore* core = new ZOLTCore();  // large object: keep it off the stack
    return *core;
}

class InputTest : public testing::Test {
protected:
    ZOLTCore& Core = InputCore();
    ZOLTSys::InputSnapshot& Snap = ASys.Snap;

    void SetUp() override {
        ASys.SnapInjected = 1;
        ASys.Snap = ZOLTSys::InputSnapshot();
        ASys.Snap.Focused = 1;
        std::memset(ASys.Keyv, 0, sizeof ASys.Keyv);
        std::memset(ASys.Joy, 0, sizeof ASys.Joy);
        std::memset(ASys.redef, 0, sizeof ASys.redef);
        std::memset(ASys.JoyVal, 0, sizeof ASys.JoyVal);
        std::memset(ASys.ignorePress, 0, sizeof ASys.ignorePress);
        std::memset(ASys.Touch, 0, sizeof ASys.Touch);
        ASys.Wireframe = 0;
        ASys.CanvasWidth = 800;
        ASys.CanvasHeight = 600;
        ASys.ViewWidth = 800;
        ASys.offx = 400;
        ASys.offy = 300;
        OverscanScaleX = OverscanScaleY = 1;
        Core.MixJoy = 1;
        Core.DebugMode = 0;
        Core.ScreenshotMode = 0;
        Core.F1Latch = Core.F2Latch = 0;
        Core.GameBreak = 0;
    }
    void TearDown() override { ASys.SnapInjected = 0; }

    void Poll(int invertY = 1) { Core.PollInput(invertY); }
    void Key(int code, bool down = true) { Snap.Keys[code] = down ? 1 : 0; }
    void ReleaseKeys() { std::memset(Snap.Keys, 0, sizeof Snap.Keys); }
    // Plugs in controller c with four stick axes (x, y, rx, ry) and no button held.
    void Pad(int c, float x = 0, float y = 0, float rx = 0, float ry = 0) {
        Snap.PadPresent[c] = 1;
        Snap.PadAxes[c] = 6;
        Snap.PadButtons[c] = 15;
        Snap.PadAxis[c][0] = x;
        Snap.PadAxis[c][1] = y;
        Snap.PadAxis[c][2] = rx;
        Snap.PadAxis[c][3] = ry;
        std::snprintf(Snap.PadName[c], sizeof Snap.PadName[c], "Test Pad %d", c);
    }
    void PadButton(int c, int b, bool down = true) { Snap.PadButton[c][b] = down ? 1.0f : 0.0f; }
    // Plugs in controller c at rest and polls once, so it counts from now on.
    void ActivePad(int c) {
        Pad(c);
        testing::internal::CaptureStdout();
        Poll();
        testing::internal::GetCapturedStdout();
    }
};
