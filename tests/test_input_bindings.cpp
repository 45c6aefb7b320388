// Bindings (order, uniqueness, one per controller, bounds), key capture
// with locks, and the names of keys and controller elements.
#include <string>
#include <vector>

#include "test_input_fixture.h"

namespace {
// Rows 63 down to 48 of one control, newest first, empty rows skipped.
std::vector<int> Bindings(ZOLTCore& core, int control) {
    std::vector<int> out;
    for (int row = 63; row >= 48; row--)
        if (core.KeyValue(control, row) != 0) out.push_back(core.KeyValue(control, row));
    return out;
}
}  // namespace

// Key codes lie below 350, while a controller element is 500 + 100 * controller + element. So 500
// and 503 both belong to controller 0 and the later one replaces the earlier, whereas 600 belongs
// to controller 1 and may stay beside 503.
TEST_F(InputTest, BindingsKeepOrderUniquenessAndOnePerController) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> sets;   // (control, code) in order
        int control;
        std::vector<int> want;                   // newest first
    } cases[] = {
        {"newest in row 63", {{10, 90}, {10, 88}, {10, 67}, {10, 86}}, 10, {86, 67, 88, 90}},
        {"a code moves to its new control", {{11, 90}, {10, 90}}, 11, {}},
        {"taken code lands on the new control", {{11, 90}, {10, 90}}, 10, {90}},
        {"one binding per controller", {{10, 500}, {10, 503}}, 10, {503}},
        {"different controllers both stay", {{10, 503}, {10, 600}}, 10, {600, 503}},
        {"keys are not limited per device", {{10, 90}, {10, 500}, {10, 88}}, 10, {88, 500, 90}},
        {"rebinding the same code keeps one copy", {{10, 90}, {10, 88}, {10, 90}}, 10, {90, 88}},
    };
    for (const auto& c : cases) {
        // ASys outlives the case and the fixture empties the bindings just once per test, so codes
        // of the previous case would otherwise show up in this one.
        ASys.ClearKeys();
        for (auto [control, code] : c.sets) Core.SetKey(control, code);
        EXPECT_EQ(Bindings(Core, c.control), c.want) << c.what;
    }

    ASys.ClearKeys();
    Core.SetKey(10, 90);
    Core.SetKey(10, 88);
    Core.SetKey(10, 67);
    Core.SetKey(10, 86);
    const int rows[4] = {90, 88, 67, 86};  // rows 60..63
    // Bindings() skips empty rows and would hide a gap. Reading the rows directly shows that each
    // SetKey moved the older codes down by one, which took 90 from row 63 to row 60.
    for (int row = 60; row < 64; row++) EXPECT_EQ(Core.KeyValue(10, row), rows[row - 60]) << row;
}

TEST_F(InputTest, SeventeenBindingsKeepTheNewestSixteen) {
    ASys.ClearKeys();
    // A control has sixteen rows, 48 to 63. Codes 65 to 81 are seventeen, so the last call pushes
    // 65 out and leaves 81 down to 66.
    for (int i = 0; i < 17; i++) Core.SetKey(3, 65 + i);
    std::vector<int> want;
    for (int i = 16; i >= 1; i--) want.push_back(65 + i);
    EXPECT_EQ(Bindings(Core, 3), want);
    // Binding code 0 drops the oldest and leaves row 63 empty.
    Core.SetKey(3, 0);
    // A 0 shifts the rows like any other code: 81 moves to row 62, 66 falls out of row 48 and 67
    // takes its place.
    EXPECT_EQ(Core.KeyValue(3, 63), 0);
    EXPECT_EQ(Core.KeyValue(3, 48), 67);
    EXPECT_EQ(Bindings(Core, 3).size(), 15u);
}

TEST_F(InputTest, OutOfRangeControlsRowsAndCodesAreIgnored) {
    ASys.ClearKeys();
    Core.SetKey(0, 90);
    // Sixteen controls of 64 rows give 1024 entries. Control 0 already holds a code, so a stray
    // shift or removal would show in the comparison.
    int before[1024];
    std::memcpy(before, ASys.redef, sizeof before);
    for (int control : {-1, 16, 1000, -100000}) Core.SetKey(control, 88);
    EXPECT_EQ(std::memcmp(before, ASys.redef, sizeof before), 0);
    for (int control : {0, 15}) EXPECT_EQ(Core.KeyValue(control, -1), 0);
    EXPECT_EQ(Core.KeyValue(0, 64), 0);
    EXPECT_EQ(Core.KeyValue(16, 63), 0);
    EXPECT_EQ(Core.KeyValue(-1, 63), 0);
    EXPECT_EQ(Core.KeyValue(0, 63), 90);
    EXPECT_EQ(Core.Joy(-1), 0);
    EXPECT_EQ(Core.Joy(128), 0);
    EXPECT_EQ(ASys.vKey(0, 8), 0);
    EXPECT_EQ(ASys.vKey(-17, 1), 0);
    // Neither the sum nor the product of two 2^30 values fits a 32-bit int, so this covers index
    // arithmetic that would overflow.
    EXPECT_EQ(ASys.vKey(1 << 30, 1 << 30), 0);
    EXPECT_EQ(ASys.IsBut(128), 0);
    EXPECT_EQ(ASys.IsBut(-1), 0);

    // Codes a damaged settings file may hold: stored, but never read or named.
    for (int code : {950, 1234, 400, 2147483647, -2147483647}) {
        // The codes pile up on control 4, as nothing clears it between rounds, so Joy(4) has to
        // stay 0 with the earlier ones still bound.
        Core.SetKey(4, code);
        ActivePad(0);
        Poll();
        EXPECT_EQ(Core.Joy(4), 0.0f) << code;
        EXPECT_EQ(Core.KeyName(code), "N/A") << code;
    }
}

TEST_F(InputTest, CaptureIgnoresWhatWasHeldWhenLocked) {
    Key(257);                   // Enter held when the capture opens
    Poll();
    Core.LockForGet();
    EXPECT_EQ(Core.GetKey(), -1);
    Poll();
    EXPECT_EQ(Core.GetKey(), -1) << "still the same press";
    // Time alone does not end the lock on Enter: the key has to be seen up by a poll and then
    // pressed again.
    ReleaseKeys();
    Poll();
    EXPECT_EQ(Core.GetKey(), -1);
    Key(257);
    Poll();
    EXPECT_EQ(Core.GetKey(), 257) << "pressed again";

    ReleaseKeys();
    Key(90);
    Key(65);                    // two new keys at once: the lowest wins
    Poll();
    EXPECT_EQ(Core.GetKey(), 65);
}

TEST_F(InputTest, CaptureCatchesControllerButtonsButNotAxes) {
    ActivePad(1);
    Pad(1, 0.9f, 0.9f);         // sticks are axes: never caught
    Poll();
    EXPECT_EQ(Core.GetKey(), -1);
    PadButton(1, 7);
    Poll();
    Core.LockForGet();
    EXPECT_EQ(Core.GetKey(), -1) << "held when locked";
    PadButton(1, 7, false);
    Poll();
    EXPECT_EQ(Core.GetKey(), -1);
    PadButton(1, 7);
    Poll();
    // Controller 1, button 7: 500 + 100 * 1 + 7.
    EXPECT_EQ(Core.GetKey(), 607);

    // A controller that does not count is never caught.
    PadButton(1, 7, false);
    // Controller 2 has its stick pushed in its very first poll, so it was never seen at rest and
    // its button 1, code 701, is not reported.
    Pad(2, 0.9f, 0);
    PadButton(2, 1);
    Poll();
    EXPECT_EQ(Core.GetKey(), -1);
}

TEST_F(InputTest, NamesOfKeysAndControllerElements) {
    ActivePad(0);
    // The rows probe the edges of the ranges: 1 and 349 are still keys, though without a name,
    // while 0 and 350 are not. Elements from 50 up are axes, and controllers are shown counting
    // from 1, so 551 is axis 1 of "Joy 1".
    struct Case { int code; const char* want; } cases[] = {
        {65, "[ A ]"}, {32, "[ Space ]"}, {327, "[ Num 7 ]"}, {39, "[ ' ]"}, {92, "[ \\ ]"},
        {96, "[ ` ]"}, {161, "[ ??? ]"}, {162, "[ ??? ]"}, {257, "[ Return ]"},
        {269, "[ End ]"}, {284, "[ Pause ]"}, {290, "[ F1 ]"}, {314, "[ F25 ]"},
        {330, "[ Num . ]"}, {336, "[ Num = ]"}, {341, "[ Left Ctrl ]"}, {348, "[ Menu ]"},
        {1, "[ ??? ]"}, {349, "[ ??? ]"}, {350, "N/A"}, {499, "N/A"}, {0, "N/A"}, {-3, "N/A"},
        {507, "Joy 1 Button 7"}, {551, "Joy 1 Axis 1"}, {599, "Joy 1 Axis 49"},
        {651, "N/A"},           // controller 1 does not count
        {907, "N/A"},
    };
    for (auto c : cases) EXPECT_EQ(Core.KeyName(c.code), c.want) << c.code;

    ActivePad(1);
    EXPECT_EQ(Core.KeyName(651), "Joy 2 Axis 1");
    // The name depends on the polled state, so the unplugging has to go through a poll before 507
    // loses its name.
    Snap.PadPresent[0] = 0;
    Poll();
    EXPECT_EQ(Core.KeyName(507), "N/A") << "unplugged";
}

// A plain TEST without the fixture: the names must not depend on its set-up or on a poll.
TEST(KeyNames, ReadyWithoutAnyStartUp) {
    EXPECT_EQ(ASys.ButtonName(90), "[ Z ]");
    EXPECT_EQ(ASys.ButtonName(301), "[ F12 ]");
}
