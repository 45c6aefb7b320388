// Input.cpp - turns the input snapshot (filled by the platform's device
// reader: InputGlfw.cpp, or web/InputWeb.cpp in a browser) into the
// platform's input tables: fixed keys, controller blocks, the sixteen
// control values, the pointer record, bindings, key capture and names.
//
// Notes: everything after ReadInputDevices works from the snapshot only,
// so tests set SnapInjected and feed snapshots without a window. Codes
// from the settings file reach these tables: every code, control and row
// used as an index is checked first.
//
// Index
//   [SECTION] Key names
//   [SECTION] Press latch
//   [SECTION] Interpreting the snapshot
//   [SECTION] Control values
//   [SECTION] Bindings, capture and names
//   [SECTION] Window shapes
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZOLTSys.h"

namespace {

//------------------------------------------------------------------------
// [SECTION] Key names
//------------------------------------------------------------------------
// The display name of every key code 0..349; "???" where unnamed.
struct KeyNameTable {
    const char* Name[ZOLTSys::kKeyCodes];
    KeyNameTable() {
        static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                               "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                               "S", "T", "U", "V", "W", "X", "Y", "Z"};
        static const char* const kNav[] = {"Escape", "Return", "Tab", "Backspace", "Insert",
                                           "Delete", "Right", "Left", "Down", "Up", "Page Up",
                                           "Page Down", "Home", "End"};
        static const char* const kLocks[] = {"Caps Lock", "Scroll Lock", "Num Lock",
                                             "Print Screen", "Pause"};
        static const char* const kF[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9",
                                         "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17",
                                         "F18", "F19", "F20", "F21", "F22", "F23", "F24", "F25"};
        static const char* const kNum[] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                           "Num 5", "Num 6", "Num 7", "Num 8", "Num 9",
                                           "Num .", "Num /", "Num *", "Num -", "Num +",
                                           "Num Enter", "Num ="};
        static const char* const kMods[] = {"Left Shift", "Left Ctrl", "Left Alt", "Left Super",
                                            "Right Shift", "Right Ctrl", "Right Alt",
                                            "Right Super", "Menu"};
        for (auto& n : Name) n = "???";
        Name[32] = "Space";
        Name[39] = "'";
        Name[44] = ",";
        Name[45] = "-";
        Name[46] = ".";
        Name[47] = "/";
        for (int i = 0; i < 10; i++) Name[48 + i] = kDigits[i];
        Name[59] = ";";
        Name[61] = "=";
        for (int i = 0; i < 26; i++) Name[65 + i] = kLetters[i];
        Name[91] = "[";
        Name[92] = "\\";
        Name[93] = "]";
        Name[96] = "`";
        for (int i = 0; i < 14; i++) Name[256 + i] = kNav[i];
        for (int i = 0; i < 5; i++) Name[280 + i] = kLocks[i];
        for (int i = 0; i < 25; i++) Name[290 + i] = kF[i];
        for (int i = 0; i < 17; i++) Name[320 + i] = kNum[i];
        for (int i = 0; i < 9; i++) Name[340 + i] = kMods[i];
    }
};

// Built on first use, so names work before (and without) SysInit.
const KeyNameTable& KeyNames() {
    static const KeyNameTable table;
    return table;
}

// The fixed virtual keys and the key codes that set them.
struct FixedKey {
    int Entry;
    int Codes[5];
};
const FixedKey kFixedKeys[] = {
    {0, {265, 87, 328, 0, 0}},      // up: Up, W, keypad 8
    {3, {263, 65, 324, 0, 0}},      // left: Left, A, keypad 4
    {5, {262, 68, 326, 0, 0}},      // right: Right, D, keypad 6
    {8, {264, 83, 325, 322, 0}},    // down: Down, S, keypad 5, keypad 2
    {10, {90, 74, 32, 257, 327}},   // action 1: Z, J, Space, Enter, keypad 7
    {11, {88, 75, 341, 345, 329}},  // action 2: X, K, both Ctrl, keypad 9
    {12, {67, 76, 340, 344, 0}},    // action 3: C, L, both Shift
    {13, {86, 73, 342, 346, 0}},    // action 4: V, I, both Alt
    {14, {66, 85, 0, 0, 0}},        // action 5: B, U
    {15, {78, 79, 0, 0, 0}},        // action 6: N, O
    {64, {291, 0, 0, 0, 0}},        // F2
    {65, {300, 0, 0, 0, 0}},        // F11
    {66, {299, 0, 0, 0, 0}},        // F10
    {67, {298, 0, 0, 0, 0}},        // F9
    {68, {290, 0, 0, 0, 0}},        // F1
    {96, {261, 0, 0, 0, 0}},        // delete: Delete
    {97, {259, 0, 0, 0, 0}},        // erase/back: Backspace
    {98, {257, 0, 0, 0, 0}},        // confirm: Enter
    {99, {256, 0, 0, 0, 0}},        // back: Escape
    {100, {293, 0, 0, 0, 0}},       // quit: F4 (the close button is added below)
};

// 1 while key code k is down in the snapshot; codes outside 0..349 never are.
int KeyDown(const ZOLTSys::InputSnapshot& s, int k) {
    return k >= 0 && k < ZOLTSys::kKeyCodes && s.Keys[k] != 0;
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Press latch
//------------------------------------------------------------------------
void ZOLTSys::TapLatch::Change(int code, int down) {
    if (code < 0 || code >= kCodes) return;
    int last = Shown[code] ^ (Pending[code] & 1);   // state after the pending changes
    if ((down ? 1 : 0) == last) return;
    if (Pending[code] < kMaxPending) {
        Pending[code]++;
    } else {
        // Full: the newest change undoes the last one kept, so drop both;
        // the state the key ends in stays right.
        Pending[code]--;
    }
}

int ZOLTSys::TapLatch::Take(int code, int downNow) {
    if (code < 0 || code >= kCodes) return downNow ? 1 : 0;
    if (Pending[code] > 0) {
        Pending[code]--;
        Shown[code] ^= 1;
    } else {
        Shown[code] = downNow ? 1 : 0;
    }
    return Shown[code];
}

//------------------------------------------------------------------------
// [SECTION] Interpreting the snapshot
//------------------------------------------------------------------------
// Moves pointer record m to window pixel (x, y) in virtual-screen units,
// its primary button down or not.
void ZOLTSys::SetPointer(float* m, bool down, double x, double y) {
    m[5] = down ? 1.0f : 0.0f;
    m[3] = m[1];
    m[4] = m[2];
    m[7] += 1;
    if (!down) {
        m[7] = 0;
        m[3] = -100;
        m[4] = -100;
    }
    if (CanvasWidth > 0 && CanvasHeight > 0) {
        float perPixel = ViewWidth / (float)CanvasWidth;
        m[1] = (float)((x - CanvasWidth / 2) * OverscanScaleX * perPixel + offx);
        m[2] = (float)((y - CanvasHeight / 2) * OverscanScaleY * perPixel + offy);
    }
    // No movement on the first poll of a press: the jump from wherever the
    // pointer rested is not a drag.
    if (m[3] < 0 || m[7] <= 1) {
        m[8] = 0;
        m[9] = 0;
    } else {
        m[8] = m[1] - m[3];
        m[9] = m[2] - m[4];
    }
}

// Clears the fixed virtual keys 0..126.
void ZOLTSys::FlushKeys() {
    for (int i = 0; i < 127; i++) Keyv[i] = 0;
}

// 1 while controller c is both active and present.
int ZOLTSys::PadCounts(int c) {
    if (c < 0 || c >= kPads) return 0;
    return Joy[c][98] == 1.0f && Joy[c][99] == 1.0f;
}

// The per-update poll: read the devices (unless a snapshot was injected),
// then set keys, pointer, focus, controllers and the control values.
void ZOLTSys::PollInputB(int invertY) {
    if (!SnapInjected) ReadInputDevices(Snap);
    const InputSnapshot& s = Snap;
    FlushKeys();

    // Pointer 0 from the mouse, in virtual-screen units; pointers 1 and up
    // from the further fingers on a touch screen.
    Touch[0][6] = s.MouseRight ? 1.0f : 0.0f;
    SetPointer(Touch[0], s.MouseLeft != 0, s.CursorX, s.CursorY);
    int fingers = s.Fingers < 0 ? 0 : (s.Fingers > kPointers - 1 ? kPointers - 1 : s.Fingers);
    // A pointer without a finger is all zero (absent to the hit tests).
    for (int p = 1; p < kPointers; p++) {
        if (p <= fingers)
            SetPointer(Touch[p], true, s.FingerX[p - 1], s.FingerY[p - 1]);
        else
            for (float& v : Touch[p]) v = 0;
    }

    for (const FixedKey& f : kFixedKeys)
        for (int code : f.Codes)
            if (code && KeyDown(s, code)) Keyv[f.Entry] = 1;
    if (s.CloseRequested) Keyv[100] = 1;
    TextInCount = 0;
    int typed = s.TextCount < 0 ? 0 : (s.TextCount > kTextChars ? kTextChars : s.TextCount);
    for (int i = 0; i < typed; i++) TextIn[TextInCount++] = s.TextChars[i];
    Wireframe = Keyv[67] ? 1 : 0;
    Keyv[63] = s.Focused ? 1 : -1;

    for (int c = 0; c < kPads; c++) {
        float* pad = Joy[c];
        for (int e = 0; e < 98; e++) pad[e] = 0;
        pad[99] = 0;
        if (!s.PadPresent[c]) continue;
        pad[99] = 1;
        int axes = s.PadAxes[c] < 0 ? 0 : (s.PadAxes[c] > kPadElements ? kPadElements : s.PadAxes[c]);
        int buttons = s.PadButtons[c] < 0 ? 0 : (s.PadButtons[c] > kPadElements ? kPadElements : s.PadButtons[c]);
        bool atRest = true;
        for (int a = 0; a < axes; a++) {
            pad[50 + a] = s.PadAxis[c][a];
            if (a < 4 && (pad[50 + a] > 0.3f || pad[50 + a] < -0.3f)) atRest = false;
        }
        if (invertY == 1) {
            pad[51] = -pad[51];
            pad[53] = -pad[53];
        }
        for (int b = 0; b < buttons; b++) {
            pad[b] = s.PadButton[c][b] > 0.5f ? 1.0f : 0.0f;
            if (s.PadButton[c][b] > 0.3f) atRest = false;
        }
        if (atRest && pad[98] == 0) {
            char name[sizeof s.PadName[c] + 1];
            memcpy(name, s.PadName[c], sizeof s.PadName[c]);
            name[sizeof s.PadName[c]] = 0;
            printf("\n\n--=--\nController ID '%s'\n--=--\n\n", name);
            fflush(stdout);
            pad[98] = 1;
        }
        // A controller first seen with a stick pushed or a button held stays
        // silent until it has been at rest once.
        if (pad[98] == 0)
            for (int e = 0; e < 98; e++) pad[e] = 0;
    }
    PollTouchPad(s);
    PollRedef();
    TraceInput();
}

//------------------------------------------------------------------------
// [SECTION] Touch controls
//------------------------------------------------------------------------
// A band along the bottom for the thumbs: its left and right thirds walk,
// its middle hops; the whole field above it hops too, so a tap on or
// above the creature hops while the other thumb walks.
ZOLTSys::TouchPadLayout ZOLTSys::TouchPadFor(float viewW, float viewH) {
    TouchPadLayout l;
    if (!(viewW > 0) || !(viewH > 0)) return l;
    float band = std::fmin(viewH * 0.3f, viewW * 0.45f);
    l.Top = viewH - band;
    l.SplitLeft = viewW * 0.35f;
    l.SplitRight = viewW * 0.65f;
    l.Radius = std::fmin(band * 0.36f, viewW * 0.13f);
    l.ButtonY = viewH - band * 0.5f;
    l.LeftX = viewW * 0.175f;
    l.HopX = viewW * 0.5f;
    l.RightX = viewW * 0.825f;
    l.KeepW = 80;
    l.KeepH = 80;
    return l;
}

int ZOLTSys::TouchZoneAt(const TouchPadLayout& l, float viewW, float viewH, float x, float y) {
    if (!(viewW > 0) || !(viewH > 0) || !(x == x) || !(y == y)) return kZoneNone;
    if (y >= l.Top) {
        if (x < l.SplitLeft) return kZoneLeft;
        if (x > l.SplitRight) return kZoneRight;
        return kZoneHop;
    }
    if (x < l.KeepW && y < l.KeepH) return kZoneNone;
    return kZoneHop;
}

int ZOLTSys::TouchZoneControl(int zone) {
    switch (zone) {
    case kZoneLeft: return 3;
    case kZoneRight: return 1;
    case kZoneHop: return 10;
    default: return -1;
    }
}

// Which zones the fingers hold, and whether the player is on touch now.
void ZOLTSys::PollTouchPad(const InputSnapshot& s) {
    bool other = s.MouseLeft != 0 && !s.PointerIsFinger;
    for (int k = 0; k < kKeyCodes && !other; k++) other = s.Keys[k] != 0;
    for (int c = 0; c < kPads && !other; c++) {
        if (!PadCounts(c)) continue;
        for (int e = 0; e < kPadElements && !other; e++) other = Joy[c][e] > 0.5f;
        for (int a = 0; a < 4 && !other; a++) other = std::fabs(Joy[c][50 + a]) > 0.5f;
    }
    if (s.FingerBegan) TouchSeen = 1;
    else if (other) TouchSeen = 0;

    for (int& n : TouchPadHeld) n = 0;
    if (!TouchPadOn) return;
    TouchPadLayout l = TouchPadFor(TouchPadW, TouchPadH);
    int fingers = s.Fingers < 0 ? 0 : (s.Fingers > kPointers - 1 ? kPointers - 1 : s.Fingers);
    for (int p = s.PointerIsFinger ? 0 : 1; p <= fingers; p++) {
        if (Touch[p][5] == 0) continue;
        int z = TouchZoneAt(l, TouchPadW, TouchPadH, Touch[p][1], Touch[p][2]);
        if (z != kZoneNone) TouchPadHeld[z]++;
    }
}

// Logs "Input: key N down" when fixed key N starts reading down, and "Input:
// key N up after P poll(s)" when it stops; "mouse left" and "mouse right"
// likewise. Off unless QH_INPUT_LOG is 1 (or InputTrace was set).
void ZOLTSys::TraceInput() {
    if (InputTrace < 0) {
        const char* v = getenv("QH_INPUT_LOG");
        InputTrace = v && strcmp(v, "1") == 0 ? 1 : 0;
    }
    if (InputTrace != 1) return;
    static const char* const kZoneNames[3] = {"left", "right", "hop"};
    for (int i = 0; i < 132; i++) {
        if (i == 63) continue;  // focus, not a key
        int down = i < 127 ? Keyv[i] == 1 : (i == 127 ? Touch[0][5] != 0 : (i == 128 ? Touch[0][6] != 0 : TouchPadHeld[i - 129] > 0));
        char name[24];
        if (i < 127)
            snprintf(name, sizeof name, "key %i", i);
        else if (i < 129)
            snprintf(name, sizeof name, "mouse %s", i == 127 ? "left" : "right");
        else
            snprintf(name, sizeof name, "touch %s", kZoneNames[i - 129]);
        if (down) {
            if (TraceHeld[i] == 0) Debuglog(fstrSys("Input: %s down", name));
            if (TraceHeld[i] < 1000000) TraceHeld[i]++;
        } else if (TraceHeld[i] > 0) {
            Debuglog(fstrSys("Input: %s up after %i poll(s)", name, TraceHeld[i]));
            TraceHeld[i] = 0;
        }
    }
}

// Value of fixed virtual key n, 0 outside 0..127.
int ZOLTSys::IsBut(int n) {
    if (n < 0 || n >= 128) return 0;
    return Keyv[n];
}

int ZOLTSys::RawKey(int k) { return KeyDown(Snap, k); }

// Value of control n after the last poll.
float ZOLTSys::vKey(int control) {
    if (control < 0 || control >= 128) return 0;
    return JoyVal[control];
}

// JoyVal[control + 16 * row], 0 outside the table.
float ZOLTSys::vKey(int control, int row) {
    long long i = (long long)control + 16LL * row;
    if (i < 0 || i >= 128) return 0;
    return JoyVal[i];
}

//------------------------------------------------------------------------
// [SECTION] Control values
//------------------------------------------------------------------------
// Turns the bindings, the keys and the counting controllers into JoyVal.
void ZOLTSys::PollRedef() {
    for (int i = 0; i < 16; i++) {
        float keys = 0, v = 0;
        for (int row = 48; row < 64; row++) {
            int k = redef[row * 16 + i];
            if (k >= 1 && k <= 499) {
                if (KeyDown(Snap, k)) keys = 1;
            } else if (k >= 500 && k <= 899 && k % 100 <= 97) {
                int c = k / 100 - 5;
                float x = Joy[c][k % 100];
                if (PadCounts(c) && std::fabs(x) > 0.25f && std::fabs(x) > std::fabs(v)) v = x;
            }
        }
        if (i < 8) {
            for (int c = 0; c < kPads; c++) {
                if (!PadCounts(c)) continue;
                // Left stick drives controls 0-3, the right stick 4-7.
                const float* pad = Joy[c];
                float sx = i < 4 ? pad[50] : pad[52];
                float sy = i < 4 ? pad[51] : pad[53];
                if (std::fabs(sx) <= 0.25f && std::fabs(sy) <= 0.25f) continue;
                float d = 0;
                switch (i % 4) {
                    case 0: d = -sy; break;
                    case 1: d = sx; break;
                    case 2: d = sy; break;
                    case 3: d = -sx; break;
                }
                if (d > v) v = d;
            }
        }
        // A held key reads 1 and outranks any controller value.
        JoyPadVal[i] = v;
        JoyVal[i] = keys > 0 ? keys : v;
    }
    // A finger on a touch-control zone holds its control like a key.
    for (int z = 0; z < 3; z++)
        if (TouchPadHeld[z] > 0) JoyVal[TouchZoneControl(z)] = 1;
}

//------------------------------------------------------------------------
// [SECTION] Bindings, capture and names
//------------------------------------------------------------------------
// Makes code the newest binding of control (0..15; others are ignored).
// A code is bound at most once overall, and a control keeps at most one
// binding per controller.
void ZOLTSys::DefineKey(int control, int code) {
    if (control < 0 || control >= 16) return;
    for (int& entry : redef)
        if (entry == code) entry = 0;
    bool padCode = code / 100 >= 5;
    for (int row = 48; row < 63; row++) {
        int moved = redef[(row + 1) * 16 + control];
        if (padCode && moved / 100 == code / 100) moved = 0;
        redef[row * 16 + control] = moved;
    }
    redef[63 * 16 + control] = code;
}

// Empties the whole binding table.
void ZOLTSys::ClearKeys() {
    memset(redef, 0, sizeof redef);
}

void ZOLTSys::ClearControl(int control) {
    if (control < 0 || control >= 16) return;
    for (int row = 0; row < 64; row++) redef[row * 16 + control] = 0;
}

// Locks every key and button held now until it has been seen released.
void ZOLTSys::LockAll() {
    for (int i = 0; i < 1000; i++) ignorePress[i] = 1;
}

// The lowest newly pressed key or controller button, or -1.
int ZOLTSys::AnyKey() {
    for (int k = 32; k <= 348; k++) {
        if (!KeyDown(Snap, k)) {
            ignorePress[k] = 0;
        } else if (ignorePress[k] == 0) {
            return k;
        }
    }
    for (int c = 0; c < kPads; c++) {
        if (!PadCounts(c)) continue;
        for (int e = 0; e < 50; e++) {
            int code = 500 + 100 * c + e;
            float x = Joy[c][e];
            if (x > -0.25f && x < 0.25f) {
                ignorePress[code] = 0;
            } else if (ignorePress[code] == 0) {
                return code;
            }
        }
    }
    return -1;
}

// Display text of a binding code: "[ A ]", "Joy 1 Button 7", "Joy 2 Axis 1"
// or "N/A" (empty, unknown, or a controller that does not count now).
std::string ZOLTSys::ButtonName(int code) {
    if (code >= 1 && code < kKeyCodes) return std::string("[ ") + KeyNames().Name[code] + " ]";
    if (code >= 500) {
        int c = code / 100 - 5;
        if (!PadCounts(c)) return "N/A";
        int e = code % 100;
        char text[64];
        if (e < 50)
            snprintf(text, sizeof text, "Joy %i Button %i", c + 1, e);
        else
            snprintf(text, sizeof text, "Joy %i Axis %i", c + 1, e - 50);
        return text;
    }
    return "N/A";
}

//------------------------------------------------------------------------
// [SECTION] Window shapes
//------------------------------------------------------------------------
// Window size for Q + digit: the monitor's height less 128, times the
// digit's aspect factor; the widest shape drops 64 more if it would not fit.
int ZOLTSys::WindowShapeSize(int digit, int monitorW, int monitorH, int* w, int* h) {
    static const double kFactor[7] = {1.3333, 1.77777, 0.75, 1.775, 0.5633, 2.16, 0.4618};
    if (digit < 1 || digit > 7) return 0;
    int height = monitorH - 128;
    double factor = kFactor[digit - 1];
    if (digit == 6 && height * factor > monitorW) height -= 64;
    *h = height;
    *w = (int)(height * factor);
    return 1;
}
