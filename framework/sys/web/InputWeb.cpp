// InputWeb.cpp - reads the page's keyboard, mouse, touch, gamepads, focus
// and visibility into the input snapshot (Input.cpp interprets it).
//
// Notes: keys are heard on the canvas only, so the page's own keys (arrows
// scrolling, Space, Backspace going back) are stopped exactly while the
// canvas has the focus; keys the browser keeps for itself (F5, F11, F12,
// Ctrl or Cmd with a letter) are left alone. The first key press, click
// or tap also starts the audio, as browsers allow sound only after one.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>

#include "ZOLTSys.h"

namespace {

const char* const kCanvas = "#canvas";

// KeyboardEvent.code names and the key codes the input tables use.
struct CodeName {
    const char* Name;
    int Code;
};
const CodeName kCodes[] = {
    {"Space", 32}, {"Quote", 39}, {"Comma", 44}, {"Minus", 45}, {"Period", 46}, {"Slash", 47},
    {"Semicolon", 59}, {"Equal", 61}, {"BracketLeft", 91}, {"Backslash", 92}, {"BracketRight", 93},
    {"Backquote", 96}, {"IntlBackslash", 162}, {"Escape", 256}, {"Enter", 257}, {"Tab", 258},
    {"Backspace", 259}, {"Insert", 260}, {"Delete", 261}, {"ArrowRight", 262}, {"ArrowLeft", 263},
    {"ArrowDown", 264}, {"ArrowUp", 265}, {"PageUp", 266}, {"PageDown", 267}, {"Home", 268},
    {"End", 269}, {"CapsLock", 280}, {"ScrollLock", 281}, {"NumLock", 282}, {"PrintScreen", 283},
    {"Pause", 284}, {"NumpadDecimal", 330}, {"NumpadDivide", 331}, {"NumpadMultiply", 332},
    {"NumpadSubtract", 333}, {"NumpadAdd", 334}, {"NumpadEnter", 335}, {"NumpadEqual", 336},
    {"ShiftLeft", 340}, {"ControlLeft", 341}, {"AltLeft", 342}, {"MetaLeft", 343},
    {"ShiftRight", 344}, {"ControlRight", 345}, {"AltRight", 346}, {"MetaRight", 347},
    {"ContextMenu", 348},
};

// The key code of a KeyboardEvent.code, or -1.
int KeyCode(const char* code) {
    size_t n = strlen(code);
    if (n == 4 && strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z') return code[3];
    if (n == 6 && strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9') return code[5];
    if (n == 7 && strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9') return 320 + code[6] - '0';
    if ((n == 2 || n == 3) && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        int f = code[1] - '0';
        if (n == 3) {
            if (code[2] < '0' || code[2] > '9') return -1;
            f = f * 10 + code[2] - '0';
        }
        if (f >= 1 && f <= 25) return 289 + f;
    }
    for (const CodeName& c : kCodes)
        if (strcmp(code, c.Name) == 0) return c.Code;
    return -1;
}

// The one code point of a KeyboardEvent.key naming a character, or 0 for
// named keys ("Enter", "ArrowUp").
unsigned TypedChar(const char* key) {
    const unsigned char* k = (const unsigned char*)key;
    unsigned cp;
    int more;
    if (k[0] < 0x80) {
        cp = k[0];
        more = 0;
    } else if ((k[0] & 0xE0) == 0xC0) {
        cp = k[0] & 0x1F;
        more = 1;
    } else if ((k[0] & 0xF0) == 0xE0) {
        cp = k[0] & 0x0F;
        more = 2;
    } else if ((k[0] & 0xF8) == 0xF0) {
        cp = k[0] & 0x07;
        more = 3;
    } else {
        return 0;
    }
    for (int i = 1; i <= more; i++) {
        if ((k[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (k[i] & 0x3F);
    }
    if (k[more + 1] != 0 || cp < 32 || cp == 127) return 0;
    return cp;
}

unsigned char KeyHeld[ZOLTSys::kKeyCodes] = {0};
int MouseHeld[2] = {0, 0};
double PointerX = 0, PointerY = 0;   // CSS pixels from the canvas's top-left
long TouchId = -1;                   // the finger acting as the mouse
int PointerFinger = 0;               // 1: pointer 0 is a finger, not the mouse
int FingerBegan = 0;                 // a finger touched since the last reading
int ExtraCount = 0;                  // further fingers down (see OnTouch)
int PageFocused = 1, PageVisible = 1;
bool AudioAsked = false;

unsigned PendingText[ZOLTSys::kTextChars] = {0};
int PendingTextCount = 0;

// The player's first gesture: the browser now allows the audio to start.
void FirstGesture() {
    if (AudioAsked) return;
    AudioAsked = true;
    ASys.StartAudioLate();
}

void ReleaseAll() {
    for (int k = 0; k < ZOLTSys::kKeyCodes; k++)
        if (KeyHeld[k]) ASys.Taps.Release(k);
    memset(KeyHeld, 0, sizeof KeyHeld);
    if (MouseHeld[0]) ASys.Taps.Release(ZOLTSys::kTapMouseLeft);
    if (MouseHeld[1]) ASys.Taps.Release(ZOLTSys::kTapMouseRight);
    MouseHeld[0] = MouseHeld[1] = 0;
    TouchId = -1;
    ExtraCount = 0;
}

// Keys the browser keeps: reloading, full screen, developer tools, and
// its Ctrl/Cmd shortcuts (close tab, new tab, address bar).
bool BrowserKey(const EmscriptenKeyboardEvent* e) {
    if (strcmp(e->code, "F5") == 0 || strcmp(e->code, "F11") == 0 || strcmp(e->code, "F12") == 0) return true;
    return (e->ctrlKey || e->metaKey) && strncmp(e->code, "Control", 7) != 0 && strncmp(e->code, "Meta", 4) != 0;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    int code = KeyCode(e->code);
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        FirstGesture();
        // Key repeat is no change: a held key stays one press.
        if (code >= 0) {
            if (!e->repeat) ASys.Taps.Press(code);
            KeyHeld[code] = 1;
        }
        unsigned ch = (e->ctrlKey || e->metaKey) ? 0 : TypedChar(e->key);
        if (ch) ASys.QueueText(ch);
    } else if (code >= 0) {
        ASys.Taps.Release(code);
        KeyHeld[code] = 0;
    }
    return BrowserKey(e) ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    PointerX = e->targetX;
    PointerY = e->targetY;
    int b = e->button == 0 ? 0 : (e->button == 2 ? 1 : -1);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        FirstGesture();
        PointerFinger = 0;
        if (b >= 0) {
            MouseHeld[b] = 1;
            ASys.Taps.Press(b == 0 ? ZOLTSys::kTapMouseLeft : ZOLTSys::kTapMouseRight);
        }
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && b >= 0) {
        MouseHeld[b] = 0;
        ASys.Taps.Release(b == 0 ? ZOLTSys::kTapMouseLeft : ZOLTSys::kTapMouseRight);
    }
    return type == EMSCRIPTEN_EVENT_MOUSEMOVE ? EM_FALSE : EM_TRUE;
}

// A release anywhere on the page ends a press that began on the canvas.
EM_BOOL OnMouseUpAnywhere(int, const EmscriptenMouseEvent* e, void*) {
    int b = e->button == 0 ? 0 : (e->button == 2 ? 1 : -1);
    if (b >= 0 && MouseHeld[b]) {
        MouseHeld[b] = 0;
        ASys.Taps.Release(b == 0 ? ZOLTSys::kTapMouseLeft : ZOLTSys::kTapMouseRight);
    }
    return EM_FALSE;
}

// The first finger down acts as the mouse's left button and cursor; the
// others, while down, are the further pointers.
struct Finger {
    long Id;
    double X, Y;
};
Finger Extra[ZOLTSys::kPointers - 1];

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
        FirstGesture();
        FingerBegan = 1;
    }
    bool ends = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    for (int i = 0; i < e->numTouches && i < 32; i++) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && TouchId < 0) {
            TouchId = t.identifier;
            PointerFinger = 1;
            MouseHeld[0] = 1;
            ASys.Taps.Press(ZOLTSys::kTapMouseLeft);
        }
        if (t.identifier == TouchId) {
            PointerX = t.targetX;
            PointerY = t.targetY;
            if (ends) {
                MouseHeld[0] = 0;
                ASys.Taps.Release(ZOLTSys::kTapMouseLeft);
                TouchId = -1;
            }
            continue;
        }
        int at = 0;
        while (at < ExtraCount && Extra[at].Id != t.identifier) at++;
        if (ends) {
            if (at < ExtraCount) Extra[at] = Extra[--ExtraCount];
            continue;
        }
        if (at == ExtraCount) {
            if (type != EMSCRIPTEN_EVENT_TOUCHSTART || ExtraCount == ZOLTSys::kPointers - 1) continue;
            ExtraCount++;
        }
        Extra[at] = {t.identifier, (double)t.targetX, (double)t.targetY};
    }
    return EM_TRUE;   // no emulated mouse events, no scrolling or zooming
}

// Logs when the page starts or stops counting as focused.
void NoteFocus(int focused, int visible) {
    int before = PageFocused && PageVisible;
    PageFocused = focused;
    PageVisible = visible;
    int now = PageFocused && PageVisible;
    if (now == before) return;
    if (!now) ReleaseAll();
    ASys.Debuglog(now ? "Page: in front again" : (visible ? "Page: lost the focus" : "Page: hidden"));
}

// Keys released while the canvas had no focus never reach it: let go of
// everything when it loses the focus.
EM_BOOL OnCanvasBlur(int, const EmscriptenFocusEvent*, void*) {
    ReleaseAll();
    return EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
    NoteFocus(type == EMSCRIPTEN_EVENT_FOCUS, PageVisible);
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    NoteFocus(PageFocused, e->hidden ? 0 : 1);
    return EM_FALSE;
}

// Puts a gamepad of the browser's standard mapping in the layout of the
// desktop's gamepads: face 0-3, shoulders 4-5, back 6, start 7, stick
// clicks 8-9, pad 10-13 (up, right, down, left), guide 14; axes 0/1 left
// stick (up positive), 2/3 right stick, 4/5 triggers (-1 released .. 1).
void MapStandardPad(const EmscriptenGamepadEvent& g, ZOLTSys::InputSnapshot& s, int c) {
    static const int kFrom[15] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 15, 13, 14, 16};
    for (int i = 0; i < 15; i++) s.PadButton[c][i] = kFrom[i] < g.numButtons && g.digitalButton[kFrom[i]] ? 1.0f : 0.0f;
    s.PadButtons[c] = 15;
    float ax[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < g.numAxes; i++) ax[i] = (float)g.axis[i];
    s.PadAxis[c][0] = ax[0];
    s.PadAxis[c][1] = -ax[1];
    s.PadAxis[c][2] = ax[2];
    s.PadAxis[c][3] = -ax[3];
    s.PadAxis[c][4] = g.numButtons > 6 ? (float)(2 * g.analogButton[6] - 1) : -1.0f;
    s.PadAxis[c][5] = g.numButtons > 7 ? (float)(2 * g.analogButton[7] - 1) : -1.0f;
    s.PadAxes[c] = 6;
}

void ReadPads(ZOLTSys::InputSnapshot& s) {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    int n = emscripten_get_num_gamepads();
    for (int i = 0, c = 0; i < n && c < ZOLTSys::kPads; i++) {
        EmscriptenGamepadEvent g;
        if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
        s.PadPresent[c] = 1;
        snprintf(s.PadName[c], sizeof s.PadName[c], "%s", g.id);
        if (strcmp(g.mapping, "standard") == 0) {
            MapStandardPad(g, s, c);
        } else {
            int axes = g.numAxes < ZOLTSys::kPadElements ? g.numAxes : ZOLTSys::kPadElements;
            int buttons = g.numButtons < ZOLTSys::kPadElements ? g.numButtons : ZOLTSys::kPadElements;
            for (int a = 0; a < axes; a++) s.PadAxis[c][a] = (float)g.axis[a];
            for (int b = 0; b < buttons; b++) s.PadButton[c][b] = g.digitalButton[b] ? 1.0f : 0.0f;
            s.PadAxes[c] = axes < 0 ? 0 : axes;
            s.PadButtons[c] = buttons < 0 ? 0 : buttons;
        }
        c++;
    }
}

}  // namespace

// Installs the page's event callbacks (once; the canvas lives as long as
// the page).
void ZOLTSys::HookInputEvents() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    emscripten_set_keydown_callback(kCanvas, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(kCanvas, nullptr, EM_TRUE, OnKey);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouseUpAnywhere);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_blur_callback(kCanvas, nullptr, EM_TRUE, OnCanvasBlur);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnFocus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnFocus);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
    EmscriptenVisibilityChangeEvent v;
    if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) PageVisible = v.hidden ? 0 : 1;
    PageFocused = EM_ASM_INT({ return document.hasFocus() ? 1 : 0; });
}

// Fills the snapshot from what the page's events left. Presses and
// releases between two readings each show, one per reading (the latch).
void ZOLTSys::ReadInputDevices(InputSnapshot& s) {
    s = InputSnapshot();
    if (!window) return;
    for (int i = 0; i < PendingTextCount; i++) s.TextChars[i] = PendingText[i];
    s.TextCount = PendingTextCount;
    PendingTextCount = 0;
    for (int k = 0; k < kKeyCodes; k++) s.Keys[k] = (unsigned char)Taps.Take(k, KeyHeld[k]);
    s.MouseLeft = Taps.Take(kTapMouseLeft, MouseHeld[0]);
    s.MouseRight = Taps.Take(kTapMouseRight, MouseHeld[1]);
    // CSS pixels to drawing-buffer pixels.
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    double sx = cssW > 0 ? CanvasWidth / cssW : 1, sy = cssH > 0 ? CanvasHeight / cssH : 1;
    s.CursorX = PointerX * sx;
    s.CursorY = PointerY * sy;
    s.PointerIsFinger = PointerFinger;
    s.FingerBegan = FingerBegan;
    FingerBegan = 0;
    s.Fingers = ExtraCount;
    for (int i = 0; i < ExtraCount; i++) {
        s.FingerX[i] = Extra[i].X * sx;
        s.FingerY[i] = Extra[i].Y * sy;
    }
    // A hidden tab or another window in front pauses like an unfocused window.
    s.Focused = PageFocused && PageVisible;
    s.CloseRequested = 0;
    ReadPads(s);
}

void ZOLTSys::QueueText(unsigned codepoint) {
    if (PendingTextCount >= kTextChars) return;
    PendingText[PendingTextCount++] = codepoint;
}

// A page cannot move the system cursor.
void ZOLTSys::BumpCursorSys() {}
