// RedefineScreen.cpp - the control-redefinition overlay: a controller
// diagram whose parts light up while held, a cursor over its parts, capture
// of the next key or button for a control, a test period and save.
//
// Notes: navigated with the fixed play keys, not the redefinable controls,
// so it works whatever the bindings are. KeyLatch[66] is the capture state:
// 0 idle, 2 capturing, 1 waiting for play key 10 to be released.
#include <cstdio>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Cursor grid
//------------------------------------------------------------------------
namespace {

const int kGrid[5][4] = {
    {14, 15, 0, 0},   // shoulders
    {0, 13, 0, 0},    // up, button 4
    {3, 1, 12, 11},   // left, right, button 3, button 2
    {2, 10, 0, 0},    // down, button 1
    {9, 8, 0, 0},     // back/select, start
};

const char* ControlName(int control) {
    switch (control) {
    case 0: return "Up";
    case 1: return "Right";
    case 2: return "Down";
    case 3: return "Left";
    case 8: return "Start";
    case 9: return "Back/Select";
    case 10: return "Button 1";
    case 11: return "Button 2";
    case 12: return "Button 3";
    case 13: return "Button 4";
    case 14: return "Left Shoulder";
    case 15: return "Right Shoulder";
    default: return "";
    }
}

}  // namespace

// The last column of a cursor row.
int MyGame::RedefLastCol(int row) {
    if (row < 0) return 0;
    return row == 2 ? 3 : 1;
}

// The control under the cursor: 0..15, -1 for "Test", -2 for "Save".
int MyGame::RedefTarget(int row, int col) {
    if (row == -2) return -2;
    if (row == -1) return -1;
    if (row < 0 || row > 4) return -1;
    if (col < 0) col = 0;
    if (col > RedefLastCol(row)) col = RedefLastCol(row);
    return kGrid[row][col];
}

//------------------------------------------------------------------------
// [SECTION] Redefine screen
//------------------------------------------------------------------------
// Overlay 3, one tick.
void MyGame::RedefineKeys() {
    AddPlatBG();
    ResetDraw();

    if (RedefRow < -2) RedefRow = 4;
    if (RedefRow > 4) RedefRow = -2;
    if (RedefCol < 0) RedefCol = 0;
    if (RedefCol > RedefLastCol(RedefRow)) RedefCol = RedefLastCol(RedefRow);
    int target = RedefTarget(RedefRow, RedefCol);

    // The diagram. Shoulders first: the body and grips cover all but their tops.
    float cx = ScreenW / 2, cy = ScreenH - 112;
    auto held = [&](int c) { return Joy(c) > 0.5f; };
    for (int side = 0; side < 2; side++) {
        int c = side == 0 ? 14 : 15;
        float r = target == c ? 102.0f : held(c) ? 100.0f : 96.0f;
        if (target == c)
            SetCol(40, 120, 200);
        else
            SetCol(140, 140, 140);
        Circle(cx + (side == 0 ? -153 : 153), cy - 16, r);
    }
    SetCol(170, 170, 170);
    Rect(cx, cy - 5, 290, 190);
    Circle(cx - 150, cy, 100);
    Circle(cx + 150, cy, 100);
    SetCol(40, 40, 40);
    Rect(cx - 150, cy, 40);
    const struct { int control; float dx, dy; } pad[4] = {{0, 0, -40}, {1, 40, 0}, {2, 0, 40}, {3, -40, 0}};
    for (auto& d : pad) {
        if (target == d.control)
            SetCol(40, 140, 200);
        else
            SetCol(40, 40, 40);
        Rect(cx - 150 + d.dx, cy + d.dy, held(d.control) ? 50.0f : 40.0f);
    }
    const struct { int control; float dx, dy; int plain[3], lit[3], label[3]; const char* text; } face[4] = {
        {10, 0, 40, {0, 40, 0}, {0, 140, 0}, {0, 60, 0}, "1"},
        {11, 40, 0, {40, 0, 0}, {140, 0, 0}, {60, 0, 0}, "2"},
        {12, -40, 0, {40, 40, 0}, {140, 140, 0}, {60, 60, 0}, "3"},
        {13, 0, -40, {0, 40, 40}, {0, 140, 140}, {0, 60, 60}, "4"},
    };
    for (auto& f : face) {
        float bx = cx + 150 + f.dx, by = cy + f.dy;
        const int* c = target == f.control ? f.lit : f.plain;
        SetCol(c[0], c[1], c[2]);
        Circle(bx, by, held(f.control) ? 32.0f : 24.0f);
        if (target == f.control)
            SetCol(40, 140, 200);
        else
            SetCol(f.label[0], f.label[1], f.label[2]);
        Text(bx - 2, by + 2, f.text, 1);
    }
    for (int side = 0; side < 2; side++) {
        int c = side == 0 ? 8 : 9;
        float w = held(c) ? 32.0f : 24.0f;
        if (target == c)
            SetCol(40, 140, 200);
        else
            SetCol(40, 40, 40);
        SetRot(side == 0 ? 90.0f : -90.0f);
        Tri(cx + (side == 0 ? 26 : -26), cy + 52, w, w * 2 / 3);
    }
    SetRot(0);

    if (KeyLatch[66] == 1 && PlayKeyAll(10) == 0) KeyLatch[66] = 0;

    // Capture: the first two ticks lock whatever is held (the press that
    // started the capture); then the first newly pressed code is bound.
    if (KeyLatch[66] == 2) {
        int code = GetKey();
        CaptureDelay -= 1;
        if (CaptureDelay >= 0) LockForGet();
        if (code > 0 && CaptureDelay < 0 && target >= 0) {
            KeyLatch[66] = 0;
            printf("Button Caught %i\n", code);
            fflush(stdout);
            SetKey(target, code);
        }
        CaptureTimeout -= 1;
        if (CaptureTimeout < 0) KeyLatch[66] = 0;
        ResetDraw();
        SetSize(2);
        Text(ScreenW / 2, ScreenH / 2 - 48, "Hit button for", 1);
        Text(ScreenW / 2, ScreenH / 2 + 48, ControlName(target), 1);
    }
    if (KeyLatch[66] == 0) CaptureTimeout = 0;

    if (KeyLatch[66] == 0 && TestTimer == 0 && CaptureTimeout == 0) {
        if (PlayKeyAll(0) == 0 && PlayKeyAll(3) == 0 && PlayKeyAll(5) == 0 && PlayKeyAll(8) == 0 &&
            PlayKeyAll(10) == 0)
            KeyLatch[0] = 0;
        if (KeyLatch[0] == 0 && PlayKeyAll(0) != 0) {
            KeyLatch[0] = 1;
            RedefRow -= 1;
        }
        if (KeyLatch[0] == 0 && PlayKeyAll(8) != 0) {
            KeyLatch[0] = 1;
            RedefRow += 1;
        }
        if (KeyLatch[0] == 0 && PlayKeyAll(3) != 0) {
            KeyLatch[0] = 1;
            RedefCol -= 1;
        }
        if (KeyLatch[0] == 0 && PlayKeyAll(5) != 0) {
            KeyLatch[0] = 1;
            RedefCol += 1;
        }
        if (KeyLatch[0] == 0 && PlayKeyAll(10) != 0) {
            if (target >= 0) {
                CaptureDelay = 2;
                KeyLatch[66] = 2;
                KeyLatch[0] = 1;
                CaptureTimeout = 359;
            } else if (target == -1) {
                KeyLatch[0] = 1;
                TestTimer = 359;
            } else {
                Overlay = 1;
                Save();
                LockKeys();
            }
        }
        ResetDraw();
        const struct { int target; float dy; const char* text; float r2, g2, b2; } buttons[2] = {
            {-1, -160, "Test", 255, 0, 0},
            {-2, -200, "Save", 255, 128, 0},
        };
        for (auto& b : buttons) {
            if (target == b.target)
                SetCol(0, 100, 200);
            else
                SetGradient(0, 120, 120, 1, 0, 60, 120, 1);
            Rect(cx, cy + b.dy, 200, 32);
            SetGradient(255, 255, 0, 1, b.r2, b.g2, b.b2, 1);
            Text(cx, cy + b.dy, b.text, 1);
        }
    }

    // The control's bindings, newest lowest.
    ResetDraw();
    SetSize(0.8f);
    if (target >= 0) {
        float y = cy - 128;
        for (int k = 63; k >= 0; k--) {
            int code = KeyValue(target, k);
            if (code <= 0) continue;
            std::string name = KeyName(code);
            if (name == "N/A") continue;
            Text(8, y, name, 0);
            y -= 24;
        }
    }

    // Countdowns of the test period and the capture: seconds and a dot
    // circling once per second.
    TestTimer -= 1;
    for (int timer : {TestTimer, CaptureTimeout}) {
        if (timer <= 0) continue;
        ResetDraw();
        SetSize(2);
        int n = timer / 60;
        if (n < 0) n = 0;
        float w = (timer % 60) * 6.0f;
        SetCol(100, 255, 100);
        Circle(ScreenW / 2 + 48 * Sin(w), ScreenH / 2 - 48 * Cos(w), 6);
        SetCol(255, 100, 100);
        Text(ScreenW / 2, ScreenH / 2, n, 1);
    }
    if (TestTimer < 0) TestTimer = 0;
    if (CaptureTimeout < 0) CaptureTimeout = 0;

    // Stick monitors for controls 0..3 and 4..7.
    ResetDraw();
    SetCol(255, 255, 255, 0.15f);
    for (float sx : {cx - 160, cx + 160}) {
        Circle(sx, cy - 160, 32);
        Rect(sx, cy - 160, 64, 64);
    }
    SetCol(255, 100, 100);
    Rect(cx - 160 + 32 * (Joy(1) - Joy(3)), cy - 160 + 32 * (Joy(2) - Joy(0)), 6, 6);
    Rect(cx + 160 + 32 * (Joy(5) - Joy(7)), cy - 160 + 32 * (Joy(6) - Joy(4)), 6, 6);
    SetRot(0);
}
