// RedefineScreen.cpp - the control-redefinition overlay: a controller
// diagram whose parts light up while held, a cursor over its parts, capture
// of the next key or button for a control, a test period and save.
//
// Notes: navigated with the fixed play keys, not the redefinable controls,
// so it works whatever the bindings are. KeyLatch[66] is the capture state:
// 0 idle, 2 capturing, 1 waiting for play key 10 to be released;
// KeyLatch[67] latches the back keys and KeyLatch[68] the Delete key.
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
    if (row == -1) return 0;
    if (row == -2) return 1;
    return row == 2 ? 3 : 1;
}

// The control under the cursor: 0..15, -1 for "Test", -2 for "Save",
// -3 for "Defaults".
int MyGame::RedefTarget(int row, int col) {
    if (row == -2) return col >= 1 ? -3 : -2;
    if (row == -1) return -1;
    if (row < 0 || row > 4) return -1;
    if (col < 0) col = 0;
    if (col > RedefLastCol(row)) col = RedefLastCol(row);
    return kGrid[row][col];
}

// The cursor cell of the diagram part at (px, py) for a diagram centred
// on (cx, cy); false off the parts. The shoulders answer on their tops,
// the only part of them the body leaves visible.
bool MyGame::RedefCellAt(float cx, float cy, float px, float py, int* row, int* col) {
    struct Spot { int row, col; float dx, dy, r; };
    static const Spot spots[] = {
        {0, 0, -153, -100, 24}, {0, 1, 153, -100, 24},
        {1, 0, -150, -40, 22},  {1, 1, 190, -40, 28},
        {2, 0, -190, 0, 22},    {2, 1, -110, 0, 22}, {2, 2, 110, 0, 28}, {2, 3, 190, 0, 28},
        {3, 0, -150, 40, 22},   {3, 1, 150, 40, 28},
        {4, 0, -26, 52, 18},    {4, 1, 26, 52, 18},
    };
    for (const Spot& s : spots) {
        float dx = px - (cx + s.dx), dy = py - (cy + s.dy);
        if (dx * dx + dy * dy > s.r * s.r) continue;
        *row = s.row;
        *col = s.col;
        return true;
    }
    return false;
}

//------------------------------------------------------------------------
// [SECTION] Redefine screen
//------------------------------------------------------------------------
// Saves the bindings and goes back to the options screen.
void MyGame::LeaveRedefine() {
    Overlay = 1;
    Save();
    LockKeys();
    MenuSFX(98);
}

// Overlay 3, one tick.
void MyGame::RedefineKeys() {
    ScreenHeading("Redefine Controls", "Enter: add a key   Delete: clear   Esc: back", 68);
    if (ControllersPresent() == 0) {
        SetCol(255, 160, 160, 1);
        Text(ScreenW / 2, 96, "No controller connected", 1);
    }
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
        // A vertical move onto the Save row lands on Save, not Defaults.
        if (KeyLatch[0] == 0 && PlayKeyAll(0) != 0) {
            KeyLatch[0] = 1;
            RedefRow -= 1;
            if (RedefRow == -2) RedefCol = 0;
        }
        if (KeyLatch[0] == 0 && PlayKeyAll(8) != 0) {
            KeyLatch[0] = 1;
            RedefRow += 1;
            if (RedefRow == -2 || RedefRow > 4) RedefCol = 0;
        }
        if (KeyLatch[0] == 0 && PlayKeyAll(3) != 0) {
            KeyLatch[0] = 1;
            RedefCol -= 1;
        }
        if (KeyLatch[0] == 0 && PlayKeyAll(5) != 0) {
            KeyLatch[0] = 1;
            RedefCol += 1;
        }
        // The pointer: a press on a part or button moves the cursor there;
        // a press on what the cursor is already on acts like play key 10.
        // "Clear" acts on the selected control at once.
        if (AnyPointerDown == 0) TouchLatch[0] = 0;
        bool click = AnyPointerDown != 0 && TouchLatch[0] == 0;
        bool pointerAct = false, clear = false;
        if (click) {
            TouchLatch[0] = 1;
            int row = 0, col = 0;
            if (MouseIn_Centered(cx, cy - 160, 200, 32) != 0) {
                row = -1;
            } else if (MouseIn_Centered(cx, cy - 200, 200, 32) != 0) {
                row = -2;
            } else if (MouseIn_Centered(cx + 180, cy - 216, 112, 32) != 0) {
                row = -2;
                col = 1;
            } else if (target >= 0 && MouseIn_Centered(cx - 180, cy - 216, 112, 32) != 0) {
                clear = true;
                row = RedefRow;
                col = RedefCol;
            } else if (!RedefCellAt(cx, cy, MouseX(), MouseY(), &row, &col)) {
                row = -9;
            }
            if (row != -9 && !clear) {
                if (row == RedefRow && col == RedefCol) {
                    pointerAct = true;
                } else {
                    RedefRow = row;
                    RedefCol = col;
                    target = RedefTarget(row, col);
                    MenuSFX(99, 1);
                }
            }
        }
        if (PlayKeyAll(96) == 0) KeyLatch[68] = 0;
        if (PlayKeyAll(96) != 0 && KeyLatch[68] == 0) {
            KeyLatch[68] = 1;
            if (target >= 0) clear = true;
        }
        if (clear && target >= 0) {
            ClearBindings(target);
            Debuglog(fstr("Bindings: control %i cleared", target));
            MenuSFX(98, 0.5f);
        }

        if ((KeyLatch[0] == 0 && PlayKeyAll(10) != 0) || pointerAct) {
            if (target >= 0) {
                CaptureDelay = 2;
                KeyLatch[66] = 2;
                KeyLatch[0] = 1;
                CaptureTimeout = 359;
            } else if (target == -1) {
                KeyLatch[0] = 1;
                TestTimer = 359;
            } else if (target == -3) {
                // Every binding back to how a fresh install has them.
                KeyLatch[0] = 1;
                FlushKeys();
                KeyDefaults();
                Debuglog("Bindings: defaults restored");
                MenuSFX(98, 1.5f);
            } else {
                LeaveRedefine();
                return;
            }
        }

        // Escape or Backspace saves and goes back, as "Save" does. Not while
        // capturing or testing: both keys can be bound and tried there.
        if (PlayKey(99) == 0 && PlayKey(97) == 0) KeyLatch[67] = 0;
        if ((BackKey(99) != 0 || BackKey(97) != 0) && KeyLatch[67] == 0 && KeyLatch[66] == 0 && TestTimer == 0) {
            LeaveRedefine();
            return;
        }

        ResetDraw();
        const struct { int target; float x, dy, w; const char* text; float r2, g2, b2; } buttons[4] = {
            {-1, 0, -160, 200, "Test", 255, 0, 0},
            {-2, 0, -200, 200, "Save", 255, 128, 0},
            {-3, 180, -216, 112, "Defaults", 255, 128, 0},
            {-4, -180, -216, 112, "Clear", 255, 128, 0},
        };
        for (auto& b : buttons) {
            if (b.target == -4 && target < 0) continue;
            if (target == b.target)
                SetCol(0, 100, 200);
            else
                SetGradient(0, 120, 120, 1, 0, 60, 120, 1);
            Rect(cx + b.x, cy + b.dy, b.w, 32);
            SetGradient(255, 255, 0, 1, b.r2, b.g2, b.b2, 1);
            SetSize(b.w < 200 ? 0.8f : 1.0f);
            Text(cx + b.x, cy + b.dy, b.text, 1);
            SetSize(1);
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
