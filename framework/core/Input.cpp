// Input.cpp - the engine's input calls: the per-update poll with the
// framework hot keys, fixed keys and controls, bindings and capture, and
// the pointer queries and hit tests. Reads only the tables the platform
// layer fills (ZOLTSys), never a device.
//
// Index
//   [SECTION] The poll and hot keys
//   [SECTION] Keys, controls and controllers
//   [SECTION] Bindings and names
//   [SECTION] Pointers
//   [SECTION] Hit tests and buttons
#include <cstdio>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace {
// Edge latches of F11 and the Q + digit shapes: each press acts once, even
// if the re-created window were to report the keys still down.
int FullscreenLatch = 0;
int ShapeLatch = 0;

// Pointer record p, or nullptr outside 0..9.
const float* Pointer(int p) {
    if (p < 0 || p >= ZOLTSys::kPointers) return nullptr;
    return ASys.Touch[p];
}

// 1 when controller c counts and its button is above 0.5.
int PadButton(int c, int button) {
    if (!ASys.PadCounts(c) || button < 0 || button >= 50) return 0;
    return ASys.Joy[c][button] > 0.5f;
}

// Axis value of controller c, 0 when it does not count.
float PadAxis(int c, int axis) {
    if (!ASys.PadCounts(c) || axis < 0 || axis >= 48) return 0;
    return ASys.Joy[c][50 + axis];
}
}  // namespace

//------------------------------------------------------------------------
// [SECTION] The poll and hot keys
//------------------------------------------------------------------------
// The per-update poll: the update counter, the devices, the hot keys, the
// quit request, focus and the next screenshot's name.
void ZOLTCore::PollInput(int invertY) {
    UpdateCountLive++;
    int now = Mills();
    if (now >= UpdateSec + 1000 || now <= UpdateSec - 1000) {
        UpdateSec = now;
        UpdateCount = UpdateCountLive;
        UpdateCountLive = 0;
    }

    ASys.PollInputB(invertY);

    if (ASys.Keyv[65] == 0) {
        FullscreenLatch = 0;
    } else if (FullscreenLatch == 0) {
        FullscreenLatch = 1;
        FlipFullscreen();
    }

    // Q + 1..7: re-create a plain window of that shape.
    const ZOLTSys::InputSnapshot& s = ASys.Snap;
    int shapeHeld = 0;
    for (int digit = 1; digit <= 7; digit++) {
        if (!s.Keys[81] || !s.Keys[48 + digit]) continue;
        shapeHeld = 1;
        int w = 0, h = 0;
        if (ShapeLatch == 0 && TypingText == 0 && ZOLTSys::WindowShapeSize(digit, s.MonitorW, s.MonitorH, &w, &h) &&
            w > 0 && h > 0) {
            ASys.isFullscreen = 0;
            SetWindow(w, h);
        }
    }
    ShapeLatch = shapeHeld;

    // F10 (Keyv[66]) is acted on by the render pass, right after the swap
    // of each frame drawn while it is held, so the file shows that frame.

    if (ASys.Keyv[68] == 0) {
        F1Latch = 0;
    } else if (F1Latch == 0) {
        F1Latch = 1;
        DebugMode = 1 - DebugMode;
    }
    if (ASys.Keyv[64] == 0) {
        F2Latch = 0;
    } else if (F2Latch == 0) {
        F2Latch = 1;
        ScreenshotMode = 1 - ScreenshotMode;
    }
    if (ASys.Keyv[100] == 1) GameBreak = 1;
    Active = ASys.Keyv[63];
    snprintf(ASys.ScreenshotName, sizeof ASys.ScreenshotName, "%s/Screenshot_%i_%s.png", FilesFolder(),
             GameNum, DateTime_fileb().c_str());
}

//------------------------------------------------------------------------
// [SECTION] Keys, controls and controllers
//------------------------------------------------------------------------
// Fixed virtual key n; with controller mixing on, the standard buttons and
// the left stick of any counting controller press the same keys.
int ZOLTCore::PlayKey(int n) {
    if (n < 0 || n >= 128) return 0;
    int v = ASys.Keyv[n];
    if (MixJoy != 1) return v;
    for (int c = 0; c < ZOLTSys::kPads; c++) {
        if (!ASys.PadCounts(c)) continue;
        bool on = false;
        if (n == 0) on = PadButton(c, 10) || PadAxis(c, 1) < -0.5f;
        else if (n == 3) on = PadButton(c, 13) || PadAxis(c, 0) < -0.5f;
        else if (n == 5) on = PadButton(c, 11) || PadAxis(c, 0) > 0.5f;
        else if (n == 8) on = PadButton(c, 12) || PadAxis(c, 1) > 0.5f;
        else if (n >= 10 && n <= 15) on = PadButton(c, n - 10);
        else if (n == 98) on = PadButton(c, 7);
        else if (n == 99) on = PadButton(c, 6);
        if (on) v = 1;
    }
    return v;
}

int ZOLTCore::PlayKeyAll(int n) { return PlayKey(n); }

// Value of control 0..15 after the last poll (0 outside).
float ZOLTCore::Joy(int control) { return ASys.vKey(control); }

// Raw binding code of control (0..15) in row (0..63); 0 outside.
int ZOLTCore::KeyValue(int control, int row) {
    if (control < 0 || control >= 16 || row < 0 || row >= 64) return 0;
    return ASys.redef[row * 16 + control];
}

// Axis 0 summed over the counting controllers.
float ZOLTCore::StickX() {
    float v = 0;
    for (int c = 0; c < ZOLTSys::kPads; c++) v += PadAxis(c, 0);
    return v;
}

// Axis 1 summed over the counting controllers.
float ZOLTCore::StickY() {
    float v = 0;
    for (int c = 0; c < ZOLTSys::kPads; c++) v += PadAxis(c, 1);
    return v;
}

int ZOLTCore::JoyDown(int button) { return PadButton(0, button); }
int ZOLTCore::JoyDown(int button, int controller) { return PadButton(controller, button); }
float ZOLTCore::JoyAxis(int axis) { return PadAxis(0, axis); }
float ZOLTCore::JoyAxis(int axis, int controller) { return PadAxis(controller, axis); }

//------------------------------------------------------------------------
// [SECTION] Bindings and names
//------------------------------------------------------------------------
// Makes code the newest binding of control.
void ZOLTCore::SetKey(int control, int code) { ASys.DefineKey(control, code); }

// Clears every binding.
void ZOLTCore::FlushKeys() { ASys.ClearKeys(); }

void ZOLTCore::ClearBindings(int control) { ASys.ClearControl(control); }

int ZOLTCore::ControllersPresent() {
    int n = 0;
    for (int c = 0; c < ZOLTSys::kPads; c++)
        if (ASys.Joy[c][99] == 1.0f) n++;
    return n;
}

// Ignores everything held now until it has been released.
void ZOLTCore::LockForGet() { ASys.LockAll(); }

// Newly pressed key or controller button code, or -1.
int ZOLTCore::GetKey() { return ASys.AnyKey(); }

std::string ZOLTCore::KeyName(int code) { return ASys.ButtonName(code); }

int ZOLTCore::TypedCount() { return ASys.TextInCount; }

float ZOLTCore::JoyPad(int control) {
    if (control < 0 || control >= 16) return 0;
    return ASys.JoyPadVal[control];
}

int ZOLTCore::KeyHeld(int code) { return ASys.RawKey(code); }

unsigned ZOLTCore::TypedChar(int i) {
    if (i < 0 || i >= ASys.TextInCount || i >= ZOLTSys::kTextChars) return 0;
    return ASys.TextIn[i];
}

//------------------------------------------------------------------------
// [SECTION] Pointers
//------------------------------------------------------------------------
// Pointer positions are virtual-screen units; pointer 0 is the mouse.
float ZOLTCore::MouseX() { return MouseX(0); }
float ZOLTCore::MouseY() { return MouseY(0); }
float ZOLTCore::MouseX(int p) { const float* t = Pointer(p); return t ? t[1] : 0; }
float ZOLTCore::MouseY(int p) { const float* t = Pointer(p); return t ? t[2] : 0; }
int ZOLTCore::MouseDown() { return MouseDown(0); }
int ZOLTCore::MouseDown(int p) { const float* t = Pointer(p); return t ? (int)t[5] : 0; }
int ZOLTCore::MouseDown_Alt() { return MouseDown_Alt(0); }
int ZOLTCore::MouseDown_Alt(int p) { const float* t = Pointer(p); return t ? (int)t[6] : 0; }
int ZOLTCore::MouseHeld() { return MouseHeld(0); }
int ZOLTCore::MouseHeld(int p) { const float* t = Pointer(p); return t ? (int)t[7] : 0; }
float ZOLTCore::TouchX() { return MouseX(0); }
float ZOLTCore::TouchY() { return MouseY(0); }
float ZOLTCore::TouchX(int p) { return MouseX(p); }
float ZOLTCore::TouchY(int p) { return MouseY(p); }
int ZOLTCore::TouchDown() { return MouseDown(0); }
int ZOLTCore::TouchDown(int p) { return MouseDown(p); }
int ZOLTCore::TouchDown_Alt() { return MouseDown_Alt(0); }
int ZOLTCore::TouchDown_Alt(int p) { return MouseDown_Alt(p); }
int ZOLTCore::TouchHeld() { return MouseHeld(0); }
int ZOLTCore::TouchHeld(int p) { return MouseHeld(p); }

// 1 if any pointer has its primary button down.
int ZOLTCore::mdall() {
    for (int p = 0; p < ZOLTSys::kPointers; p++)
        if (ASys.Touch[p][5] > 0) return 1;
    return 0;
}

// Moves the system cursor just outside the window.
void ZOLTCore::BumpCursor() { ASys.BumpCursorSys(); }

//------------------------------------------------------------------------
// [SECTION] Touch controls
//------------------------------------------------------------------------
void ZOLTCore::TouchPad(int on) {
    ASys.TouchPadOn = on ? 1 : 0;
    ASys.TouchPadW = (float)zscrWide;
    ASys.TouchPadH = (float)zscrHigh;
}

int ZOLTCore::TouchMode() { return ASys.TouchSeen; }

int ZOLTCore::TouchPadButton(int zone, float* x, float* y, float* r) {
    ZOLTSys::TouchPadLayout l = ZOLTSys::TouchPadFor((float)zscrWide, (float)zscrHigh);
    float cx;
    switch (zone) {
    case ZOLTSys::kZoneLeft: cx = l.LeftX; break;
    case ZOLTSys::kZoneRight: cx = l.RightX; break;
    case ZOLTSys::kZoneHop: cx = l.HopX; break;
    default: return 0;
    }
    if (x) *x = cx;
    if (y) *y = l.ButtonY;
    if (r) *r = l.Radius;
    return 1;
}

int ZOLTCore::TouchPadHeld(int zone) {
    if (zone < 0 || zone > 2) return 0;
    return ASys.TouchPadHeld[zone];
}

float ZOLTCore::TouchPadTop() { return ZOLTSys::TouchPadFor((float)zscrWide, (float)zscrHigh).Top; }

//------------------------------------------------------------------------
// [SECTION] Hit tests and buttons
//------------------------------------------------------------------------
// Pointer number (1..10) of the first present pointer inside the rectangle
// with top-left (x, y); edges count as inside. A pointer at (0, 0) or
// above-left of it is absent. 0 if none.
int ZOLTCore::MouseIn(float x, float y, float w, float h) {
    for (int p = 0; p < ZOLTSys::kPointers; p++) {
        const float* t = ASys.Touch[p];
        if (!(t[1] > 0 || t[2] > 0)) continue;
        if (t[1] >= x && t[2] >= y && t[1] <= x + w && t[2] <= y + h) return p + 1;
    }
    return 0;
}

int ZOLTCore::MouseIn_Centered(float x, float y, float w, float h) {
    return MouseIn(x - w / 2, y - h / 2, w, h);
}

// Pointer number (1..10) of the first present pointer within r of (x, y).
int ZOLTCore::MouseIn_Radius(float x, float y, float r) {
    for (int p = 0; p < ZOLTSys::kPointers; p++) {
        const float* t = ASys.Touch[p];
        if (!(t[1] > 0 || t[2] > 0)) continue;
        float dx = t[1] - x, dy = t[2] - y;
        if (dx * dx + dy * dy <= r * r) return p + 1;
    }
    return 0;
}

// Draws frame of image slot centred on (x, y) and returns the number of the
// pointer holding its primary button down on it (every poll while held).
int ZOLTCore::Button(int slot, float x, float y, int frame) {
    if (slot < 0 || slot >= 100) return 0;
    float size = ASys.DrawSet[11] * ViewScale;
    float side = iFramesSquare[slot] * size;
    DrawImg(slot, x, y, frame);
    int n = MouseIn(x - side / 2, y - side / 2, side, side);
    if (n > 0 && ASys.Touch[n - 1][5] > 0) return n;
    return 0;
}
