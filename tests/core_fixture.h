// Shared set-up for the engine service tests: one engine object (it is
// large, so it lives on the heap) and a landscape 800 x 600 draw state.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

class CoreTest : public ::testing::Test {
protected:
    std::unique_ptr<ZOLTCore> core = std::make_unique<ZOLTCore>();

    void SetUp() override {
        core->GameNum = 11;
        ViewScale = 2.0f / 800.0f;
        ASys.TargetScale = 1;
        rw2 = 400;
        rh2 = 300;
        ASys.DrawTo = 0;
        ASys.CurBlend = 1;
        core->ResetDraw();
    }

    // Slot s of record i of the draw list.
    static double Slot(int i, int s) { return ASys.Draw[i * kDrawSlots + s]; }
};
