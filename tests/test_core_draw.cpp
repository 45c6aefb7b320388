// Draw records: geometry per kind, the stamped draw state, colour rules,
// blend changes, the list capacity and image slots.
#include <functional>
#include <vector>

#include "core_fixture.h"

using DrawTest = CoreTest;

// Expected positions are measured from the point (400, 300) and heights come out negative:
// Rect(100, 50, 20, 10) gives 100 - 400 = -300, 50 - 300 = -250, 20 and -10. The _UL calls take
// the upper-left corner, so Rect_UL(0, 0, 20, 10) is first moved to its centre at (10, 5), which
// gives -390 and -295. Round shapes take a radius but record a diameter, multiplied by the size:
// radius 5 at size 2 gives 5 * 2 * 2 = 20.
TEST_F(DrawTest, EachAppenderWritesItsKindAndGeometry) {
    // Tri places its corners 120 degrees apart: with 10 by 10 the tip is at (0, -10) and the
    // others at 10 * cos 30 = 8.660254 across and 10 * sin 30 = 5 down. A quarter turn maps (x, y)
    // to (-y, x), so the tip lands on (10, 0). Line becomes a four-cornered shape of kind 2, with
    // half the thickness on either side of the path.
    struct Case {
        const char* name;
        std::function<void(ZOLTCore&)> call;
        int kind;
        std::vector<double> slots;  // slots 1.. in order
    } cases[] = {
        {"Rect", [](ZOLTCore& c) { c.Rect(100, 50, 20, 10); }, 1, {-300, -250, 20, -10}},
        {"Rect square", [](ZOLTCore& c) { c.Rect(400, 300, 6); }, 1, {0, 0, 6, -6}},
        {"Plot", [](ZOLTCore& c) { c.Plot(10, 10); }, 1, {-390, -290, 1, -1}},
        {"Rect_UL", [](ZOLTCore& c) { c.Rect_UL(0, 0, 20, 10); }, 1, {-390, -295, 20, -10}},
        {"Oval", [](ZOLTCore& c) { c.Oval(0, 0, 4, 6); }, 3, {-400, -300, 4, -6}},
        {"Circle radius, size 2", [](ZOLTCore& c) { c.SetSize(2); c.Circle(0, 0, 5); }, 3, {-400, -300, 20, -20}},
        {"Circle_UL", [](ZOLTCore& c) { c.Circle_UL(0, 0, 5); }, 3, {-395, -295, 10, -10}},
        {"Oval_UL", [](ZOLTCore& c) { c.Oval_UL(0, 0, 8, 4); }, 3, {-396, -298, 8, -4}},
        {"SetSize x and y", [](ZOLTCore& c) { c.SetSize(2, 3); c.Oval(400, 300, 10, 10); }, 3, {0, 0, 20, -30}},
        {"Fan", [](ZOLTCore& c) { c.Fan(400, 300, 5); }, 5, {0, 0, 10, -10}},
        {"Quad", [](ZOLTCore& c) { c.Quad(1, 2, 3, 4, 5, 6, 7, 8); }, 2, {-399, -298, -397, -296, -395, -294, -393, -292}},
        {"FullTri", [](ZOLTCore& c) { c.FullTri(400, 290, 410, 310, 390, 310); }, 6, {0, -10, 10, 10, -10, 10}},
        {"Tri", [](ZOLTCore& c) { c.Tri(400, 300, 10, 10); }, 6, {0, -10, 8.660254, 5, -8.660254, 5}},
        {"Tri turned 90", [](ZOLTCore& c) { c.SetRot(90); c.Tri(400, 300, 10, 10); }, 6, {10, 0, -5, 8.660254, -5, -8.660254}},
        {"Tri_Fix centred", [](ZOLTCore& c) { c.Tri_Fix(400, 300, 10, 10, 0.5f); }, 6, {0, -7.5, 8.660254, 7.5, -8.660254, 7.5}},
        {"Line", [](ZOLTCore& c) { c.Line(400, 300, 410, 300); }, 2, {0, 0.5, 10, 0.5, 10, -0.5, 0, -0.5}},
        {"Line thick, upward", [](ZOLTCore& c) { c.SetLineThickness(4); c.Line(400, 300, 400, 290); },
         2, {2, 0, 2, -10, -2, -10, -2, 0}},
    };
    for (auto& c : cases) {
        // Run again by hand for every row, so that the size, turn or thickness set by one row does
        // not reach the next and the list starts empty.
        SetUp();
        c.call(*core);
        // An ASSERT, because the slot checks below read record 0 and mean nothing if no record was
        // appended.
        ASSERT_EQ(ASys.DrawTo, 1) << c.name;
        EXPECT_EQ(Slot(0, 0), c.kind) << c.name;
        for (size_t s = 0; s < c.slots.size(); s++)
            EXPECT_NEAR(Slot(0, (int)s + 1), c.slots[s], 2e-3) << c.name << " slot " << s + 1;
    }
}

// The first colour passed to SetGradient lands in slots 14 to 17 and the second in slots 10 to 13,
// with alpha ahead of red, green and blue in both groups.
TEST_F(DrawTest, RecordCarriesTheDrawStateAndReturnsTheCount) {
    core->SetGradient(10, 20, 30, 0.5f, 40, 50, 60, 1);
    core->SetRot(45);
    core->SetLineThickness(3);
    core->SetDepth(0.2f, 0.7f);
    // The return value is the number of records in the list after the call, so the new record's
    // index is one less.
    EXPECT_EQ(core->Rect(0, 0, 1, 1), 1);
    EXPECT_EQ(core->Oval(0, 0, 1, 1), 2);
    // Alpha is scaled to 0..255, so 0.5 becomes 127.5, and the thickness is stored halved, so 3
    // becomes 1.5.
    const double want[] = {255, 40, 50, 60, 127.5, 10, 20, 30, 45, 1.5};
    for (int i = 0; i < 10; i++) EXPECT_NEAR(Slot(1, 10 + i), want[i], 1e-4) << "slot " << 10 + i;
    EXPECT_NEAR(Slot(1, 21), 0.2, 1e-6);
    EXPECT_NEAR(Slot(1, 22), 0.7, 1e-6);

    // ResetDraw restores the draw state but leaves the list alone, which is why the next Rect is
    // record 2. Both colours return to opaque white, the turn to 0 and the stored half thickness
    // to 0.5.
    core->ResetDraw();
    core->Rect(0, 0, 1, 1);
    for (int s = 10; s <= 17; s++) EXPECT_EQ(Slot(2, s), 255) << "slot " << s;
    EXPECT_EQ(Slot(2, 18), 0);
    EXPECT_EQ(Slot(2, 19), 0.5);
    EXPECT_EQ(Slot(2, 21), 0.5);
}

TEST_F(DrawTest, ColourAlphaAndThicknessAreClamped) {
    // Entries 0 to 9 of DrawSet have the same layout as record slots 10 to 19: entry n is stamped
    // into slot 10 + n.
    float* d = ASys.DrawSet;
    core->SetAlpha(0.5f);
    // With three arguments SetCol keeps the current alpha, so the 0.5 set just before is still
    // there as 127.5 afterwards. Both colour groups receive the same colour.
    core->SetCol(300, -5, 128);
    const float rgb[] = {255, 0, 128};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(d[1 + i], rgb[i]);
        EXPECT_EQ(d[5 + i], rgb[i]);
    }
    EXPECT_EQ(d[0], 127.5f);
    EXPECT_EQ(d[4], 127.5f);

    // The fourth argument replaces the alpha; 2 is cut to 1 before scaling and so gives 255.
    core->SetCol(10, 20, 30, 2);
    EXPECT_EQ(d[0], 255);
    EXPECT_EQ(d[4], 255);
    core->SetAlpha(-1);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[4], 0);

    // A thickness of 0 is raised to a small minimum: the stored half is 0.025, which is a full
    // thickness of 0.05.
    core->SetLineThickness(0);
    EXPECT_FLOAT_EQ(d[9], 0.025f);
    core->Thick(6);
    EXPECT_FLOAT_EQ(d[9], 3);

    // The last argument has a lower bound of 1, so 0.5 is raised, while 8 below passes unchanged.
    core->FadeCLS(0, 0, 0, 0.5f);
    EXPECT_EQ(d[27], 1);
    core->FadeCLS(300, 10, 20, 8);
    EXPECT_EQ(d[24], 255);
    EXPECT_EQ(d[27], 8);
}

TEST_F(DrawTest, InkPalette) {
    // Index 10 comes back to the colour of index 0. Negative numbers do not count backwards
    // through the palette: -3 gives white, not the colour of 7, while -10 gives black like 0.
    struct Case { int n; float r, g, b; } cases[] = {
        {0, 0, 0, 0}, {1, 255, 0, 0}, {2, 255, 128, 0}, {13, 255, 255, 0}, {4, 0, 255, 0}, {5, 0, 255, 255},
        {6, 0, 0, 255}, {7, 180, 0, 255}, {8, 255, 0, 180}, {9, 255, 255, 255}, {10, 0, 0, 0}, {-3, 255, 255, 255},
        {-10, 0, 0, 0},
    };
    for (auto c : cases) {
        // Alpha is zeroed first, so the 255 expected in d[0] can only come from Ink itself.
        core->SetAlpha(0);
        core->Ink(c.n);
        const float* d = ASys.DrawSet;
        EXPECT_EQ(d[1], c.r) << c.n;
        EXPECT_EQ(d[2], c.g) << c.n;
        EXPECT_EQ(d[3], c.b) << c.n;
        EXPECT_EQ(d[5], c.r) << c.n;
        EXPECT_EQ(d[0], 255) << c.n << ": Ink is opaque";
    }
}

TEST_F(DrawTest, HueSectorsAndGreys) {
    // The hue is in degrees and wraps both ways: 360 and 720 equal 0, and -60 equals 300. Hue 30
    // is halfway from red to yellow, so green is 127.5. At saturation 0.5 the lowest channel is 1
    // * (1 - 0.5), again 127.5. A saturation below 0 counts as 0 and gives a grey.
    struct Case { double h, s, v; float r, g, b; } cases[] = {
        {0, 1, 1, 255, 0, 0},      {30, 1, 1, 255, 127.5f, 0}, {60, 1, 1, 255, 255, 0},   {120, 1, 1, 0, 255, 0},
        {180, 1, 1, 0, 255, 255},  {240, 1, 1, 0, 0, 255},     {300, 1, 1, 255, 0, 255},  {360, 1, 1, 255, 0, 0},
        {720, 1, 1, 255, 0, 0},    {-60, 1, 1, 255, 0, 255},   {300, 0.5, 1, 255, 127.5f, 255},
        {90, 0, 0.5, 127.5f, 127.5f, 127.5f}, {90, -1, 1, 255, 255, 255},
    };
    for (auto c : cases) {
        core->InkRot(c.h, c.s, c.v);
        const float* d = ASys.DrawSet;
        EXPECT_NEAR(d[1], c.r, 1e-3) << c.h << "," << c.s;
        EXPECT_NEAR(d[2], c.g, 1e-3) << c.h << "," << c.s;
        EXPECT_NEAR(d[3], c.b, 1e-3) << c.h << "," << c.s;
    }
}

TEST_F(DrawTest, BlendChangesAppendOnlyWhenTheModeChanges) {
    core->SetBlend(1);
    EXPECT_EQ(ASys.DrawTo, 0) << "mode 1 is in force at the start of a frame";
    core->SetBlend(2);
    // The repeated call must add nothing, because mode 2 is already the current mode; the count
    // below would otherwise be 2.
    core->SetBlend(2);
    ASSERT_EQ(ASys.DrawTo, 1);
    EXPECT_EQ(Slot(0, 0), 50);
    EXPECT_EQ(Slot(0, 1), 2);
    EXPECT_EQ(ASys.CurBlend, 2);
    core->SetBlend(3);
    EXPECT_EQ(ASys.DrawTo, 2);

    // The hand-over empties the list and restores mode 1.
    ASys.DrawTo = 0;
    ASys.CurBlend = 1;
    // Mode 2 had a record earlier in this test, but after the hand-over it differs from the
    // current mode again and needs a new one.
    core->SetBlend(2);
    EXPECT_EQ(ASys.DrawTo, 1);
}

TEST_F(DrawTest, ListDropsRecordsBeyondItsCapacity) {
    // Leaves room for exactly one more record, which the Line below takes. Its kind is 2 against 1
    // for the rectangles, so the last record can be told apart afterwards.
    for (int i = 0; i < kDrawListRecords - 1; i++) core->Rect(1, 2, 3, 4);
    EXPECT_EQ(core->Line(0, 0, 5, 5), kDrawListRecords);
    int images = kImageSlots - 1;
    // The slot is marked as loaded so that the image calls are not refused with -1 and get as far
    // as the full list.
    iFrames[images] = 1;
    struct Case { const char* name; std::function<int()> call; } extra[] = {
        {"Rect", [&] { return core->Rect(0, 0, 1); }},
        {"Quad", [&] { return core->Quad(0, 0, 1, 1, 2, 2, 3, 3); }},
        {"Oval", [&] { return core->Oval(0, 0, 1); }},
        {"Fan", [&] { return core->Fan(0, 0, 1); }},
        {"Tri", [&] { return core->Tri(0, 0, 1, 1); }},
        {"DrawImg", [&] { return core->DrawImg(images, 0, 0); }},
        {"QuadImg", [&] { return core->QuadImg(images, 0, 0, 1, 1, 2, 2, 3, 3, 0); }},
        {"DrawBlur", [&] { return core->DrawBlur(images, 0, 0); }},
        {"Blend", [&] { core->SetBlend(3); return ASys.DrawTo; }},
    };
    for (auto& c : extra) {
        // A dropped record returns the unchanged count rather than an error value, so a caller
        // cannot detect the drop from a single return value.
        EXPECT_EQ(c.call(), kDrawListRecords) << c.name;
        EXPECT_EQ(ASys.DrawTo, kDrawListRecords) << c.name;
    }
    // CurBlend has to describe what the list really contains. If a dropped change were noted as
    // current, a later request for that mode would be skipped without any record having set it.
    EXPECT_EQ(ASys.CurBlend, 1) << "a dropped blend change is not in force";
    EXPECT_EQ(Slot(kDrawListRecords - 1, 0), 2) << "the last record kept is the line";
    iFrames[images] = -1;
}

// Valid slot numbers run from 0 to kImageSlots - 1, and a slot whose iFrames entry is -1 counts as
// empty. Either problem makes the image calls return -1 and append nothing.
TEST_F(DrawTest, ImageRecordsNeedALoadedSlot) {
    const int slot = 7;
    iFrames[slot] = -1;
    EXPECT_EQ(core->DrawImg(slot, 10, 10), -1);
    EXPECT_EQ(core->DrawImg(-1, 10, 10), -1);
    EXPECT_EQ(core->DrawImg(kImageSlots, 10, 10), -1);
    EXPECT_EQ(core->DrawBlur(slot, 10, 10), -1);
    EXPECT_EQ(core->QuadImg(slot, 0, 0, 1, 0, 1, 1, 0, 1, 0), -1);
    EXPECT_EQ(ASys.DrawTo, 0);

    iFrames[slot] = 4;
    // The position is relative to (400, 300) as for shapes, so (410, 320) becomes (10, 20). The
    // last argument is recorded twice, in slots 27 and 29.
    EXPECT_EQ(core->DrawImg(slot, 410, 320, 3), 1);
    EXPECT_EQ(Slot(0, 0), 11);
    EXPECT_EQ(Slot(0, 1), 10);
    EXPECT_EQ(Slot(0, 2), 20);
    EXPECT_NEAR(Slot(0, 3), 400, 1e-3);
    EXPECT_NEAR(Slot(0, 4), -400, 1e-3);
    EXPECT_EQ(Slot(0, 27), 3);
    EXPECT_EQ(Slot(0, 28), slot);
    EXPECT_EQ(Slot(0, 29), 3);
    core->DrawBlur(slot, 400, 300, 2);
    EXPECT_EQ(Slot(1, 0), 13);
    EXPECT_EQ(Slot(1, 29), 2);
    // The last argument is 5 although iFrames holds 4 for this slot; it is recorded as given. The
    // corners are stored as x, y pairs from slot 1, so slot 5 is the third corner's x: 401 - 400 =
    // 1.
    core->QuadImg(slot, 400, 300, 401, 300, 401, 301, 400, 301, 5);
    EXPECT_EQ(Slot(2, 0), 12);
    EXPECT_EQ(Slot(2, 5), 1);
    EXPECT_EQ(Slot(2, 29), 5);
    iFrames[slot] = -1;
}

TEST_F(DrawTest, PortraitImagesKeepTheirSize) {
    // With these scales 256 * 1.5625 = 400, so an ordinary image still measures 400, while
    // DrawBuffer records the plain 1 / ViewScale = 256.
    ViewScale = 1.0f / 256.0f;
    ASys.TargetScale = 1.5625f;
    core->ResetDraw();
    iFrames[7] = 1;
    // DrawBuffer takes its picture from slot 102 and is refused like any other image call while
    // that slot is empty.
    iFrames[102] = -1;
    EXPECT_EQ(core->DrawBuffer(), -1);
    EXPECT_EQ(ASys.DrawTo, 0);
    iFrames[102] = 1;
    core->DrawImg(7, 0, 0);
    core->DrawBuffer();
    EXPECT_NEAR(Slot(0, 3), 400, 1e-3);
    EXPECT_NEAR(Slot(0, 4), -400, 1e-3);
    EXPECT_NEAR(Slot(1, 3), 256, 1e-3);
    EXPECT_NEAR(Slot(1, 4), -256, 1e-3);
    EXPECT_EQ(Slot(1, 28), 102);
    iFrames[7] = iFrames[102] = -1;
}

TEST_F(DrawTest, ClearColourCalls) {
    const float* d = ASys.DrawSet;
    // The channels swing around the third argument: 40, then 40 + 34.641 and 40 - 34.641, where
    // 34.641 is 40 * sin 60. The colour is also copied to the second group, starting at entry 24.
    core->SetCLSRot(0, 0, 40);
    EXPECT_NEAR(d[21], 40, 1e-3);
    EXPECT_NEAR(d[22], 74.641f, 1e-2);
    EXPECT_NEAR(d[23], 5.359f, 1e-2);
    EXPECT_EQ(d[24], d[21]);
    EXPECT_EQ(d[27], 1);

    core->CLS(-4, 300, 9);
    EXPECT_EQ(d[21], 0);
    EXPECT_EQ(d[22], 255);
    EXPECT_EQ(d[26], 9);

    // Half of 800 by 600 plus a margin of 8 gives the corners at 408 and 308, so the gradient
    // reaches past the screen edges.
    core->zscrWide = 800;
    core->zscrHigh = 600;
    core->Overscan = 0;
    core->CLSGradient(255, 0, 0, 1, 0, 0, 255, 1);
    ASSERT_EQ(ASys.DrawTo, 1);
    const double corners[] = {408, 308, 408, -308, -408, -308, -408, 308};
    for (int s = 0; s < 8; s++) EXPECT_EQ(Slot(0, 1 + s), corners[s]) << "slot " << 1 + s;
    EXPECT_EQ(Slot(0, 15), 255) << "the first colour (red) is colour B, the top";
    EXPECT_EQ(Slot(0, 13), 255) << "the second colour (blue) is colour A";
    EXPECT_EQ(Slot(0, 11), 0);

    core->Overscan = 0.04f;
    core->CLSGradient(0, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(Slot(1, 1), 528) << "overscan widens the margin to 128";
}
