// InputGlfw.cpp - reads keyboard, mouse, window and controllers through
// GLFW into the input snapshot (Input.cpp interprets it): the press
// latch's callbacks, typed characters, the gamepad layout, the cursor.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstring>

#include "ZOLTSys.h"

namespace {

// Key codes GLFW knows; asking it about any other code raises an error.
bool IsGlfwKey(int k) {
    return k == 32 || k == 39 || (k >= 44 && k <= 57) || k == 59 || k == 61 ||
           (k >= 65 && k <= 93) || k == 96 || k == 161 || k == 162 || (k >= 256 && k <= 269) ||
           (k >= 280 && k <= 284) || (k >= 290 && k <= 314) || (k >= 320 && k <= 336) ||
           (k >= 340 && k <= 348);
}

// Characters the window's text input delivered since the last reading. The
// character callback follows the keyboard layout, which raw key codes do not.
unsigned PendingText[ZOLTSys::kTextChars] = {0};
int PendingTextCount = 0;

void OnChar(GLFWwindow*, unsigned codepoint) { ASys.QueueText(codepoint); }

}  // namespace

// Puts a recognised gamepad's 15 buttons and 6 axes in the standard layout:
// face 0-3, shoulders 4-5, back 6, start 7, stick clicks 8-9, pad 10-13
// (up, right, down, left), guide 14; axes 0/1 left stick, 2/3 right stick,
// 4/5 triggers. The sticks' y axes report up as positive, as the standard
// layout does, so the default inversion turns "up" negative.
void ZOLTSys::MapGamepad(const unsigned char* buttons, const float* axes, float* outButtons,
                         int* buttonCount, float* outAxes, int* axisCount) {
    static const int kFrom[15] = {
        GLFW_GAMEPAD_BUTTON_A,          GLFW_GAMEPAD_BUTTON_B,
        GLFW_GAMEPAD_BUTTON_X,          GLFW_GAMEPAD_BUTTON_Y,
        GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER,
        GLFW_GAMEPAD_BUTTON_BACK,       GLFW_GAMEPAD_BUTTON_START,
        GLFW_GAMEPAD_BUTTON_LEFT_THUMB, GLFW_GAMEPAD_BUTTON_RIGHT_THUMB,
        GLFW_GAMEPAD_BUTTON_DPAD_UP,    GLFW_GAMEPAD_BUTTON_DPAD_RIGHT,
        GLFW_GAMEPAD_BUTTON_DPAD_DOWN,  GLFW_GAMEPAD_BUTTON_DPAD_LEFT,
        GLFW_GAMEPAD_BUTTON_GUIDE};
    for (int i = 0; i < 15; i++) outButtons[i] = buttons[kFrom[i]] == GLFW_PRESS ? 1.0f : 0.0f;
    *buttonCount = 15;
    outAxes[0] = axes[GLFW_GAMEPAD_AXIS_LEFT_X];
    outAxes[1] = -axes[GLFW_GAMEPAD_AXIS_LEFT_Y];
    outAxes[2] = axes[GLFW_GAMEPAD_AXIS_RIGHT_X];
    outAxes[3] = -axes[GLFW_GAMEPAD_AXIS_RIGHT_Y];
    outAxes[4] = axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER];
    outAxes[5] = axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER];
    *axisCount = 6;
}

namespace {
// The window's press callbacks feed the latch of this platform object.
// Callbacks someone else installed on the same window are still called.
ZOLTSys* gTapOwner = nullptr;
GLFWkeyfun gChainedKey = nullptr;
GLFWmousebuttonfun gChainedMouse = nullptr;

// Key repeat (GLFW_REPEAT) is no change: a held key stays one press.
void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods) {
    if (action == GLFW_PRESS && gTapOwner) gTapOwner->Taps.Press(key);
    if (action == GLFW_RELEASE && gTapOwner) gTapOwner->Taps.Release(key);
    if (gChainedKey) gChainedKey(w, key, scancode, action, mods);
}

void OnMouseButton(GLFWwindow* w, int button, int action, int mods) {
    if ((action == GLFW_PRESS || action == GLFW_RELEASE) && gTapOwner) {
        int down = action == GLFW_PRESS ? 1 : 0;
        if (button == GLFW_MOUSE_BUTTON_LEFT) gTapOwner->Taps.Change(ZOLTSys::kTapMouseLeft, down);
        if (button == GLFW_MOUSE_BUTTON_RIGHT) gTapOwner->Taps.Change(ZOLTSys::kTapMouseRight, down);
    }
    if (gChainedMouse) gChainedMouse(w, button, action, mods);
}

}  // namespace

// Installs the press callbacks on the window. Window creation does it, and
// every device read repeats it (cheap) in case a callback was replaced.
void ZOLTSys::HookInputEvents() {
    if (!window) return;
    gTapOwner = this;
    GLFWkeyfun oldKey = glfwSetKeyCallback(window, OnKey);
    if (oldKey != OnKey) gChainedKey = oldKey;
    GLFWmousebuttonfun oldMouse = glfwSetMouseButtonCallback(window, OnMouseButton);
    if (oldMouse != OnMouseButton) gChainedMouse = oldMouse;
    glfwSetCharCallback(window, OnChar);
}

// Fills the snapshot from GLFW. With no window everything reads up and
// unfocused, and no controller is asked for. Window events arrive only
// when the render step lets GLFW process them, often several per poll on
// a slow frame: the press latch keeps a quick tap from being lost.
void ZOLTSys::ReadInputDevices(InputSnapshot& s) {
    s = InputSnapshot();
    if (!window) return;
    HookInputEvents();
    for (int i = 0; i < PendingTextCount; i++) s.TextChars[i] = PendingText[i];
    s.TextCount = PendingTextCount;
    PendingTextCount = 0;
    for (int k = 0; k < kKeyCodes; k++)
        if (IsGlfwKey(k)) s.Keys[k] = (unsigned char)Taps.Take(k, glfwGetKey(window, k) == GLFW_PRESS);
    s.MouseLeft = Taps.Take(kTapMouseLeft, glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS);
    s.MouseRight = Taps.Take(kTapMouseRight, glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS);
    glfwGetCursorPos(window, &s.CursorX, &s.CursorY);
    s.Focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
    s.CloseRequested = glfwWindowShouldClose(window) != 0;
    if (s.Keys[81]) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (mode) {
            s.MonitorW = mode->width;
            s.MonitorH = mode->height;
        }
    }
    for (int c = 0; c < kPads; c++) {
        int jid = GLFW_JOYSTICK_1 + c;
        if (!glfwJoystickPresent(jid)) continue;
        s.PadPresent[c] = 1;
        const char* name = glfwGetJoystickName(jid);
        snprintf(s.PadName[c], sizeof s.PadName[c], "%s", name ? name : "");
        GLFWgamepadstate state;
        if (glfwJoystickIsGamepad(jid) && glfwGetGamepadState(jid, &state)) {
            MapGamepad(state.buttons, state.axes, s.PadButton[c], &s.PadButtons[c],
                       s.PadAxis[c], &s.PadAxes[c]);
            continue;
        }
        int axisCount = 0, buttonCount = 0;
        const float* axes = glfwGetJoystickAxes(jid, &axisCount);
        const unsigned char* buttons = glfwGetJoystickButtons(jid, &buttonCount);
        if (!axes) axisCount = 0;
        if (!buttons) buttonCount = 0;
        if (axisCount > kPadElements) axisCount = kPadElements;
        if (buttonCount > kPadElements) buttonCount = kPadElements;
        for (int i = 0; i < axisCount; i++) s.PadAxis[c][i] = axes[i];
        for (int i = 0; i < buttonCount; i++) s.PadButton[c][i] = buttons[i] == GLFW_PRESS ? 1.0f : 0.0f;
        s.PadAxes[c] = axisCount;
        s.PadButtons[c] = buttonCount;
    }
}

void ZOLTSys::QueueText(unsigned codepoint) {
    if (PendingTextCount >= kTextChars) return;
    PendingText[PendingTextCount++] = codepoint;
}

// Moves the system cursor 16 pixels past the right edge, at half height.
void ZOLTSys::BumpCursorSys() {
    if (!window) return;
    glfwSetCursorPos(window, CanvasWidth + 16, CanvasHeight / 2);
}
