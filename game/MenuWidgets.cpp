// MenuWidgets.cpp - the pieces every menu screen shares: the menu sound
// hook, the vertical choice list, the option-list entries and the animated
// backdrop with the logo.
//
// Notes: screens are immediate-mode. Each widget reads this tick's input,
// changes the fields it owns and queues its drawing in the same call.
// A press acts once: the code that acts sets its latch (KeyLatch/TouchLatch)
// and clears it only when its controls are released again.
#include <cmath>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Helpers
//------------------------------------------------------------------------
namespace {

// Entry i (from 0) of a '|'-separated list, blanks around it removed.
std::string ListEntry(const std::string& labels, int i) {
    size_t start = 0;
    for (int k = 0; k < i; k++) {
        size_t bar = labels.find('|', start);
        if (bar == std::string::npos) return std::string();
        start = bar + 1;
    }
    size_t end = labels.find('|', start);
    std::string s = labels.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

int ListCount(const std::string& labels) {
    int n = 1;
    for (char c : labels)
        if (c == '|') n++;
    return n;
}

}  // namespace

std::string MyGame::ListItem(const std::string& list, int i) { return ListEntry(list, i); }

// Records the requested menu sound, then plays it at a random pitch.
void MyGame::MenuSFX(int n) {
    LastSfx = n;
    LastSfxPitch = -1;
    SfxCount++;
    PlaySFX(n);
}

// Records the requested menu sound, then plays it at pitch p.
void MyGame::MenuSFX(int n, float pitch) {
    LastSfx = n;
    LastSfxPitch = pitch;
    SfxCount++;
    PlaySFX(n, pitch);
}

//------------------------------------------------------------------------
// [SECTION] Screen changes
//------------------------------------------------------------------------
const char* MyGame::ScreenName() const {
    switch (Overlay) {
    case 1: return "options";
    case 2: return "credits";
    case 3: return "redefine";
    case 4: return "name";
    case 5: return "howto";
    case 6: return "watch";
    default: break;
    }
    if (Mode == 0) return MenuPage == 1 ? "speed" : "title";
    // From the hit that ends a round until the menu is back.
    if ((Mode == 10 && EndState != 0) || Mode == 1) return "over";
    if (Mode == 10) return Paused ? "pause" : "round";
    if (Mode == kWatchMode) return "replay";
    return "setup";
}

// Writes "Screen: <name>" when the screen differs from the last one logged,
// and "Choice: <name> <n>" when the highlighted item of a screen changes
// (the start button, speed, option entry, redefine target, name cell or
// pause icon), so a driver can wait for each step instead of sleeping.
// The menu background with a screen's title and a one-line hint under it;
// the hint's size stays in force for what the caller draws next.
void MyGame::ScreenHeading(const char* title, const char* hint, float hintY) {
    AddPlatBG();
    ResetDraw();
    SetGradient(255, 255, 64, 1, 255, 128, 64, 1);
    SetSize(1.5f);
    Text(ScreenW / 2, 32, title, 1);
    ResetDraw();
    SetSize(0.7f);
    Text(ScreenW / 2, hintY, hint, 1);
}

void MyGame::LogScreenChange() {
    const char* now = ScreenName();
    int choice = 0;
    switch (Overlay) {
    case 1: choice = OptionChoice; break;
    case 3: choice = RedefTarget(RedefRow, RedefCol); break;
    case 4: choice = OptionChoice; break;
    case 6: choice = WatchSpeed * 10 + WatchRow; break;
    case 2: break;
    default:
        if (Mode == 0) choice = MenuPage == 1 ? SpeedChoice : StartChoice;
        if (Mode == 10 && Paused) choice = PauseChoice;
        break;
    }
    if (LoggedScreen != now) {
        LoggedScreen = now;
        LoggedChoice = choice;
        BackQuiet = 0;
        Debuglog(fstr("Screen: %s", now));
        return;
    }
    if (LoggedChoice == choice) return;
    LoggedChoice = choice;
    Debuglog(fstr("Choice: %s %i", now, choice));
}

//------------------------------------------------------------------------
// [SECTION] Navigation and back keys
//------------------------------------------------------------------------
float MyGame::MenuJoy(int control) {
    float v = Joy(control);
    int key = 0, pad = 0;
    switch (control) {
    case 0: key = 265; break;  // Up
    case 1: key = 262; break;  // Right
    case 2: key = 264; break;  // Down
    case 3: key = 263; break;  // Left
    case 10: key = 257; pad = 335; break;  // Enter, keypad Enter
    default: break;
    }
    if ((key && KeyHeld(key)) || (pad && KeyHeld(pad))) v = 1;
    return v;
}

// Once per tick, before the screens: notes whether a back press that
// starts now follows a quiet spell on this screen (LogScreenChange starts
// the spell again whenever the screen changes).
void MyGame::TrackBackKeys() {
    bool down = PlayKey(97) != 0 || PlayKey(99) != 0;
    if (down && !BackWasDown) BackFresh = BackQuiet >= kBackSettle;
    if (!down) BackFresh = 0;
    float before = BackQuiet;
    BackQuiet = down ? 0 : BackQuiet + FrameFactor;
    if (BackQuiet > 1000) BackQuiet = 1000;
    BackWasDown = down;
    // Drivers of the game wait for this line before a back press.
    if (before < kBackSettle && BackQuiet >= kBackSettle) Debuglog("Back keys ready");
}

int MyGame::BackKey(int n) { return BackFresh ? PlayKey(n) : 0; }

bool MyGame::BackControl(int control) {
    bool backKeyHeld = PlayKey(97) != 0 || PlayKey(99) != 0;
    return Joy(control) > 0.5f && (BackFresh || !backKeyHeld);
}

//------------------------------------------------------------------------
// [SECTION] Choice list
//------------------------------------------------------------------------
// The vertical wrap-around list of the speed menu, one tick: auto-repeat on
// the directions, select-then-confirm by pointer, confirm starts a round.
void MyGame::Menu_Default(std::string labels, std::string descriptions) {
    int n = ListCount(labels);
    const int speedBefore = SpeedChoice;
    float sp = 46, by = ScreenH - 128, ts = 1, lx = 0;
    if (AnyPointerDown == 0) TouchLatch[0] = 0;
    float ty = by - (SpeedChoice - 1) * sp;
    if (ScreenH > ScreenW) {
        // Portrait: larger rows lower down; the target keeps the landscape
        // spacing and moves up by 64 so the middle entry meets the base line.
        by = ScreenH - 180;
        sp = 58;
        ts = 1.2f;
        ty -= 64;
        // The narrow view holds the list and the scoreboard panel side by
        // side only with the list moved left.
        lx = -64;
    }
    MenuListY -= (MenuListY - ty) / 4;

    bool confirmed = false;
    ResetDraw();
    for (int i = 0; i < n; i++) {
        SetSize(ts);
        float tx = 100 + lx;
        float y = MenuListY + i * sp;
        float h = i == 0 ? 220 : i == 1 ? 120 : i == 2 ? 0 : (i + 4) * 50;
        float d = std::fabs(by - y);
        float f = 1;
        if (d > 1.2f * sp) f = 1 - (d - 1.2f * sp) / (1.2f * sp);
        if (d >= 2.4f * sp) continue;

        InkRot(h, 0.5, 0.5);
        Alpha((SpeedChoice == i + 1 ? 0.7f : 0.3f) * f);
        Rect(228 + lx, y, 256, 32);

        if (MouseIn_Centered(228 + lx, y, 256, 32) != 0 && AnyPointerDown != 0 && TouchLatch[0] == 0) {
            if (SpeedChoice != i + 1) {
                TouchLatch[0] = 1;
                MenuSFX(98);
                SpeedChoice = i + 1;
                BoardTimer = 0;
                BoardPage = 0;
            }
            if (SpeedChoice == i + 1 && TouchLatch[0] == 0) {
                TouchLatch[0] = 1;
                confirmed = true;
            }
        }

        SetRot(90);
        InkRot(h, 0.5, 1);
        Alpha(0.3f * f);
        Tri(116 + lx, y, 32, 16);
        if (SpeedChoice == i + 1) {
            tx += 32;
            SetSize(ts * 1.3f);
        }
        SetRot(0);
        InkRot(h, 0.8, 1.5);
        Alpha(f);
        Text(tx, y, ListEntry(labels, i), 0);
    }

    // What the selected entry means, under the list, fitted between the
    // list's left edge and the scoreboard panel.
    std::string note = ListEntry(descriptions, SpeedChoice - 1);
    if (!note.empty()) {
        ResetDraw();
        float room = ScreenW - 180 - 16 - (100 + lx) - 8, size = ScreenH > ScreenW ? 0.75f : 0.65f;
        SetSize(size);
        float width = StringWidth(note);
        if (width > room && width > 0) SetSize(size * room / width);
        SetCol(255, 255, 255, 0.85f);
        Text(100 + lx, by + 1.5f * sp + 22, note, 0);
    }

    if (MenuJoy(10) < 0.3f && Joy(8) < 0.3f) KeyLatch[10] = 0;
    if ((MenuJoy(10) > 0.5f || Joy(8) > 0.5f) && PlayKey(99) == 0 && KeyLatch[10] == 0) {
        LockKeys();
        confirmed = true;
    }

    // Auto-repeat: the first step at once, then after 24, 18, 12, 6 ticks,
    // then every 3 ticks while a direction stays held.
    KeyLatch[5] -= 1;
    if (KeyLatch[6] <= 2) KeyLatch[6] = 3;
    if (KeyLatch[5] < 0) KeyLatch[5] = 0;
    if (MenuJoy(0) < 0.25f && MenuJoy(1) < 0.25f && MenuJoy(2) < 0.25f && MenuJoy(3) < 0.25f) {
        KeyLatch[5] = 0;
        KeyLatch[6] = 24;
    }
    if ((MenuJoy(0) > 0.5f || MenuJoy(3) > 0.5f) && KeyLatch[5] == 0) {
        KeyLatch[5] = KeyLatch[6];
        KeyLatch[6] -= 6;
        SpeedChoice -= 1;
        MenuSFX(99, 1.2f);
        BoardTimer = 0;
        BoardPage = 0;
    }
    if ((MenuJoy(2) > 0.5f || MenuJoy(1) > 0.5f) && KeyLatch[5] == 0) {
        KeyLatch[5] = KeyLatch[6];
        KeyLatch[6] -= 6;
        SpeedChoice += 1;
        MenuSFX(99, 0.8f);
        BoardTimer = 0;
        BoardPage = 0;
    }
    if (SpeedChoice < 1) SpeedChoice = n;
    if (SpeedChoice > n) SpeedChoice = 1;
    // The speed lives in the score file: keep a new choice even if the
    // player quits before playing.
    if (SpeedChoice != speedBefore) Save();

    if (confirmed) {
        // The round takes nothing from the press that started it.
        LockKeys();
        MenuSFX(98);
        Mode = 11;
        RoundSpeed = SpeedChoice;
        PointerStart = 1;
        if (MenuJoy(10) > 0.5f || Joy(8) > 0.5f) {
            PointerStart = 0;
            BumpCursor();
        }
    }

    // Back arrow, then the back controls.
    ResetDraw();
    SetSize(2);
    SetCol(255, 200, 200, 0.75f);
    DrawImg(52, 32, 32, 0);
    if (MouseIn_Centered(32, 32, 64, 64) != 0 && AnyPointerDown != 0 && TouchLatch[0] == 0) {
        MenuPage = 0;
        LockKeys();
        MenuSFX(98);
    }
    // Escape and Backspace go back whatever the bindings are.
    bool back = Joy(11) > 0.5f || BackControl(8) || BackKey(99) != 0 || BackKey(97) != 0;
    if (!back) KeyLatch[11] = 0;
    if (back && KeyLatch[11] == 0) {
        MenuPage = 0;
        LockKeys();
        MenuSFX(98);
    }
}

//------------------------------------------------------------------------
// [SECTION] Option list entries
//------------------------------------------------------------------------
// Appends a section heading (not selectable).
void MyGame::AddOptionLabel(std::string text) {
    int x = (int)(ScreenW / 2);
    int y = OptionY + OptionScroll;
    OptionY += 28;
    if (y >= -127 && y < ScreenH + 128) {
        SetSize(0.7f);
        Text((float)(x - 224), (float)y, text, 0);
        SetSize(1);
    }
    OptionY += 28;
}

namespace {

// What the shared part of an option entry found this tick.
struct EntryFrame {
    bool sel, visible;
    int x, y;
    int act;
};

}  // namespace

// The shared frame of a toggle or slider: scroll-into-view, shadow, border,
// bar, icon, label. Returns the frame; the value display comes next.
static EntryFrame OptionFrame(MyGame& g, int icon, const std::string& label) {
    EntryFrame e;
    e.sel = g.OptionChoice == g.OptionCount;
    e.x = (int)(g.ScreenW / 2);
    e.y = g.OptionY + g.OptionScroll;
    e.visible = e.y >= -127 && e.y < g.ScreenH + 128;
    e.act = 0;
    if (g.OptionCount >= 0 && g.OptionCount < MyGame::kOptionEntries) g.OptionEntryY[g.OptionCount] = g.OptionY;
    // While a pointer drags the list (KeyLatch[2] = -1) the list goes where
    // it is dragged; the selection follows the view instead.
    bool dragging = g.KeyLatch[2] == -1;
    if (e.sel && !dragging && e.y <= 79) g.OptionScroll += 16;
    if (e.sel && !dragging && e.y > g.ScreenH - 80) g.OptionScroll -= 16;
    if (!e.visible) return e;

    g.SetCol(0, 0, 0, 0.5f);
    g.Rect((float)(e.x + 1), (float)(e.y + 1), 404, 36);
    int grow = 0;
    double v = 0.15;
    if (e.sel) {
        e.x -= 8;
        e.y -= 8;
        grow = 6;
        v = 0.35;
    }
    e.act = g.MouseIn_Centered((float)e.x, (float)e.y, 400, 32) != 0 && g.TouchDown() != 0;
    g.InkRot(g.OptionY);
    g.Alpha(0.5f);
    g.Rect((float)e.x, (float)e.y, (float)(404 + grow), (float)(36 + grow));
    g.InkRot(g.OptionY, 1, v);
    g.Alpha(0.5f);
    g.Rect((float)e.x, (float)e.y, 400, 32);
    g.SetCol(255, 255, 255, 1);
    g.DrawImg(52, (float)(e.x - 182), (float)e.y, icon);
    g.SetSize(0.7f);
    g.Text((float)(e.x - 196), (float)(e.y - 28), label, 0);
    g.SetSize(1);
    return e;
}

// Pointer selection and the release rule shared by toggles and sliders.
static void OptionSelectAndRelease(MyGame& g, const EntryFrame& e) {
    if (!e.sel && e.act && g.KeyLatch[2] == 0) {
        g.KeyLatch[2] = 1;
        g.OptionChoice = g.OptionCount;
        g.MenuSFX(99, 1.5f);
    }
    if (g.MenuJoy(10) <= 0.5f && g.PlayKeyAll(98) == 0 && g.Joy(11) < 0.3f && g.MouseDown() == 0) g.KeyLatch[2] = 0;
}

// Appends an on/off entry bound to Settings[setting] (-1: an action entry).
// Returns 1 in the tick it is activated, else -1.
int MyGame::AddToggleOption(int setting, int icon, std::string label, std::string offText, std::string onText) {
    int* value = setting >= 0 && setting < 200 ? &Settings[setting] : nullptr;
    EntryFrame e = OptionFrame(*this, icon, label);
    if (e.visible) {
        if (!value || *value == 0)
            Text((float)e.x, (float)e.y, offText, 1);
        else if (*value == 1)
            Text((float)e.x, (float)e.y, onText, 1);
    }
    OptionSelectAndRelease(*this, e);
    int result = -1;
    if (e.sel && (MenuJoy(10) > 0.5f || PlayKeyAll(98) != 0 || Joy(11) > 0.5f || e.act) && KeyLatch[2] == 0) {
        KeyLatch[2] = 1;
        KeyLatch[5] = 1;
        if (value) *value = 1 - *value;
        MenuSFX(98);
        result = 1;
    }
    OptionY += 86;
    OptionCount += 1;
    return result;
}

// Appends a slider entry bound to Settings[setting] with values 0..max.
// A pointer held on the selected slider sweeps its value. Returns -1.
int MyGame::AddLinearOption(int setting, int icon, std::string label, int max) {
    int scratch = 0;
    int* value = setting >= 0 && setting < 200 ? &Settings[setting] : &scratch;
    if (max < 0) max = 0;
    EntryFrame e = OptionFrame(*this, icon, label);
    if (e.visible) {
        // A press on the selected slider stays with it (KeyLatch[2] = 2), so
        // the options screen does not drag the list under it and the sweep
        // goes on while the same press moves along the row.
        bool sweep = e.act && e.sel && (KeyLatch[2] == 0 || KeyLatch[2] == 2);
        float st = 320.0f / (max + 1);
        for (int k = 0; k <= max; k++) {
            float xk = e.x - 160 + st * (k + 1);
            Text(xk, (float)e.y, ".", 1);
            if (MouseIn_Centered(xk, (float)e.y, st, 32) != 0 && sweep) {
                if (*value != k) MenuSFX(99, 1);
                *value = k;
            }
            if (*value == k) Text(xk, (float)e.y, "|", 1);
        }
        if (sweep) KeyLatch[2] = 2;
    }
    if (e.sel && (MenuJoy(10) > 0.5f || PlayKeyAll(98) != 0 || Joy(11) > 0.5f) && KeyLatch[2] == 0) {
        *value = *value > 0 ? 0 : max;
        KeyLatch[2] = 1;
        MenuSFX(99, 1);
    }
    if (e.sel && MenuJoy(3) > 0.5f && KeyLatch[5] == 0 && *value > 0) {
        *value -= 1;
        KeyLatch[5] = 1;
        MenuSFX(99, 1);
    }
    if (e.sel && MenuJoy(1) > 0.5f && KeyLatch[5] == 0 && *value < max) {
        *value += 1;
        KeyLatch[5] = 1;
        MenuSFX(99, 1);
    }
    OptionSelectAndRelease(*this, e);
    OptionY += 86;
    OptionCount += 1;
    return -1;
}

// After a drag step: keeps at least one entry in view, and moves the
// selection to the entry nearest the view when the selected one left it.
void MyGame::FollowDrag() {
    int count = OptionCount < kOptionEntries ? OptionCount : kOptionEntries;
    if (count <= 0) return;
    int lowest = (int)(ScreenH / 2) - OptionEntryY[0];
    int highest = (int)(ScreenH / 2) - OptionEntryY[count - 1];
    if (OptionScroll > lowest) OptionScroll = lowest;
    if (OptionScroll < highest) OptionScroll = highest;
    const int top = 80, bottom = (int)ScreenH - 80;
    auto outside = [&](int k) {
        int y = OptionEntryY[k] + OptionScroll;
        return y < top ? top - y : y > bottom ? y - bottom : 0;
    };
    if (OptionChoice < 0 || OptionChoice >= count || outside(OptionChoice) == 0) return;
    int best = OptionChoice;
    for (int k = 0; k < count; k++)
        if (outside(k) < outside(best)) best = k;
    OptionChoice = best;
}

//------------------------------------------------------------------------
// [SECTION] Backdrop
//------------------------------------------------------------------------
// The cycling clear colour, the background picture and the zooming logo.
void MyGame::Menu_Background() {
    float t = Mills() * 0.02f;
    FadeCLS(40 + 40 * Sin(t), 40 + 40 * Sin(t + 120), 40 + 40 * Sin(t + 240), 8);
    ResetDraw();
    ResetDraw();
    SetCol(255, 255, 255, 0.5f);
    SetSize(2.25f);
    DrawImg(53, ScreenW / 2, ScreenH / 2, 0);
    if (MenuZoom < 1) MenuZoom = 1;
    if (MenuZoom > 2) MenuZoom = 2;
    float a = (ScreenW - 32) / 1024;
    if (a * 512 > ScreenH - 196) a = (ScreenH - 196) / 512;
    float ls = a / MenuZoom;
    SetSize(ls);
    SetRot(0);
    DrawImg(54, ScreenW / 2, ls * 256 + 16, 0);
    ResetDraw();
}
