// HowToPlay.cpp - teaching the controls: which device the player is
// using, the controls hint of the first rounds, and the "How to Play"
// screen (overlay 5) opened from Options.
//
// Notes: every text naming a control comes from ControlsHint, so the words
// for a device (the touch ones in particular) change in one place.
#include <cmath>
#include <vector>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] The device in use
//------------------------------------------------------------------------
// A controller pressing any control makes the hints speak of controllers,
// a key of keys, a finger on a touch screen of touch. A mouse alone plays
// no round, so its presses leave the choice as it was.
void MyGame::NoteInputKind() {
    for (int c = 0; c < 16; c++)
        if (JoyPad(c) > 0.5f) {
            InputKind = kController;
            return;
        }
    for (int c = 0; c < 16; c++)
        if (Joy(c) > 0.5f) {
            InputKind = kKeyboard;
            return;
        }
    if (mdall() && PointerIsFinger()) InputKind = kTouch;
}

namespace {

// "[ Left ]" as the key-name table gives it, without the brackets.
std::string Bare(std::string name) {
    if (name.size() > 4 && name.compare(0, 2, "[ ") == 0 && name.compare(name.size() - 2, 2, " ]") == 0)
        return name.substr(2, name.size() - 4);
    return name;
}

}  // namespace

// Up to two keyboard keys bound to a control, oldest binding first (Space
// ahead of the others: the key most players reach for; keypad keys left
// out), joined with " / ".
static std::string KeysOf(MyGame& g, int control) {
    std::vector<int> codes;
    for (int row = 48; row < 64; row++) {
        int k = g.KeyValue(control, row);
        if (k < 1 || k > 499 || (k >= 320 && k <= 336)) continue;
        if (k == 32) codes.insert(codes.begin(), k);
        else codes.push_back(k);
    }
    std::string s;
    for (size_t i = 0; i < codes.size() && i < 2; i++) s += (i ? " / " : "") + Bare(g.KeyName(codes[i]));
    return s.empty() ? std::string("(not set)") : s;
}

// The first controller button bound to a control, in the game's labels.
static std::string PadButtonOf(MyGame& g, int control) {
    for (int row = 63; row >= 48; row--) {
        int k = g.KeyValue(control, row);
        if (k >= 500 && k <= 899 && k % 100 < 45) return g.fstr("Button %i", k % 100 + 1);
    }
    return "(not set)";
}

std::string MyGame::ControlsHint(int kind, int line) {
    switch (kind) {
    case kController:
        return line == 0 ? std::string("Walk: D-pad or left stick") : "Hop: " + PadButtonOf(*this, 10);
    case kTouch:
        // The on-screen controls' words: the only text to change with them.
        return line == 0 ? std::string("Walk: hold the on-screen arrows") : std::string("Hop: tap the hop button");
    default:
        return line == 0 ? "Walk: " + KeysOf(*this, 3) + "  and  " + KeysOf(*this, 1) : "Hop: " + KeysOf(*this, 10);
    }
}

//------------------------------------------------------------------------
// [SECTION] First-round hint
//------------------------------------------------------------------------
// Each round starts the hint afresh until the player has once walked and
// hopped in a round.
void MyGame::StartControlsHint() {
    HintWalked = HintHopped = 0;
    HintLogged = 0;
    HintAlpha = Settings[kHintDone] == 1 ? 0.0f : 1.0f;
}

// Drawn over the play field, low and centred, away from the score line;
// it fades out over a second once both walking and hopping were seen.
void MyGame::DoControlsHint() {
    if (HintAlpha <= 0 || Mode != 10 || Paused != 0) return;
    if (Player.State == 0) {
        if (Joy(1) > 0.5f || Joy(3) > 0.5f) HintWalked = 1;
        if (Joy(10) > 0.5f) HintHopped = 1;
    }
    if (!HintLogged) {
        static const char* const kinds[3] = {"keyboard", "controller", "touch"};
        Debuglog(fstr("Hint: controls shown (%s)", kinds[InputKind >= 0 && InputKind < 3 ? InputKind : 0]));
        HintLogged = 1;
    }
    if (HintWalked && HintHopped) {
        // Kept by the save that follows the round.
        if (Settings[kHintDone] != 1) {
            Settings[kHintDone] = 1;
            Debuglog("Hint: controls learned");
        }
        HintAlpha -= FrameFactor / 60;
        if (HintAlpha < 0) HintAlpha = 0;
    }
    if (EndState != 0 || HintAlpha <= 0) return;

    std::string lines[2] = {ControlsHint(InputKind, 0), ControlsHint(InputKind, 1)};
    bool done[2] = {HintWalked != 0, HintHopped != 0};
    ResetDraw();
    float size = 0.8f, widest = 0;
    SetSize(size);
    for (const std::string& l : lines) widest = std::fmax(widest, StringWidth(l));
    float room = ScreenW - 48;
    if (widest > room && widest > 0) {
        size *= room / widest;
        widest = room;
    }
    float y = ScreenH * 0.62f;
    SetCol(0, 0, 0, 0.45f * HintAlpha);
    Rect(ScreenW / 2, y + 16, widest + 32, 80);
    for (int i = 0; i < 2; i++) {
        ResetDraw();
        SetSize(size);
        // A step already taken dims; the one still to try stays bright.
        if (done[i])
            SetCol(150, 255, 150, 0.6f * HintAlpha);
        else
            SetCol(255, 240, 160, HintAlpha);
        Text(ScreenW / 2, y + 32 * i, lines[i], 1);
    }
}

//------------------------------------------------------------------------
// [SECTION] How to Play screen
//------------------------------------------------------------------------
// Overlay 5, one tick: what the round is about, the controls of every
// device, and what each speed means, fitted to any window shape. Any back
// or confirm control, or a tap, returns to Options.
void MyGame::HowToPlay() {
    float top = ScreenH > ScreenW ? 96 : 72;
    ScreenHeading("How to Play", "Back: Escape, Backspace or a tap", top);

    if (Joy(8) < 0.3f && MenuJoy(10) < 0.3f && Joy(9) < 0.3f && Joy(11) < 0.3f && PlayKey(97) == 0 &&
        PlayKey(99) == 0)
        KeyLatch[15] = 0;
    bool leave = (BackControl(8) || BackControl(9) || MenuJoy(10) > 0.5f || Joy(11) > 0.5f || BackKey(99) != 0 ||
                  BackKey(97) != 0) &&
                 KeyLatch[15] == 0;
    for (int i = 0; i < 10; i++) {
        if (TouchDown(i) == 0)
            TouchLatch[i + 1] = 0;
        else if (TouchLatch[i + 1] == 0)
            leave = true;
    }
    if (leave) {
        Overlay = 1;
        LockKeys();
        MenuSFX(98);
    }

    struct Line {
        int kind;  // 0 heading, 1 text
        std::string text;
    };
    std::string speeds[3];
    for (int i = 0; i < 3; i++) speeds[i] = ListItem(kSpeedLabels, i) + ": " + ListItem(kSpeedNotes, i);
    const Line lines[] = {
        {0, "The round"},
        {1, "Walk the floor and hop up through the rows."},
        {1, "Catch insects: 5, 20 or 45 points, higher pays more."},
        {1, "One touch of a gate, a shot or a fireball ends it."},
        {0, "Keyboard"},
        {1, ControlsHint(kKeyboard, 0) + "    " + ControlsHint(kKeyboard, 1)},
        {0, "Controller"},
        {1, ControlsHint(kController, 0) + "    " + ControlsHint(kController, 1)},
        {0, "Touch"},
        {1, ControlsHint(kTouch, 0) + "    " + ControlsHint(kTouch, 1)},
        {0, "Pause: Escape, Start, or the pause button"},
        {0, "Speeds"},
        {1, speeds[0]},
        {1, speeds[1]},
        {1, speeds[2]},
    };
    const int count = (int)(sizeof lines / sizeof lines[0]);
    // Rows share the height below the heading; the text shrinks on a
    // short view and to fit the width between 16-unit margins.
    float y0 = top + 40, step = (ScreenH - y0 - 24) / count;
    if (step > 40) step = 40;
    float base = step / 40;
    if (base > 1) base = 1;
    for (int i = 0; i < count; i++) {
        ResetDraw();
        float size = (lines[i].kind == 0 ? 0.8f : 0.7f) * base;
        SetSize(size);
        float width = StringWidth(lines[i].text), room = ScreenW - 32;
        if (width > room && width > 0) SetSize(size * room / width);
        if (lines[i].kind == 0)
            SetGradient(255, 255, 64, 1, 255, 128, 64, 1);
        else
            SetCol(255, 255, 255, 0.9f);
        Text(ScreenW / 2, y0 + step * i, lines[i].text, 1);
    }
}
