// TitleMenu.cpp - the title screen (mode 0) with its two pages, the start
// menu's four round buttons and the speed menu, and the one-tick passage
// back from a finished round (mode 1).
#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Title screen
//------------------------------------------------------------------------
// Mode 0, one tick: backdrop, then the start menu or the speed menu with
// the scoreboard panel; the logo shrinks while the speed menu is open.
void MyGame::DoMenu() {
    Menu_Background();
    if (MenuPage == 0) {
        MenuZoom -= 0.1f;
        if (Settings[23] == 1) MenuZoom -= 5;
        Menu_Start();
        BoardTimer = 0;
        BoardSlide = 0;
        BoardPage = 0;
    }
    if (MenuPage == 1) {
        MenuZoom += 0.1f;
        if (Settings[23] == 1) MenuZoom += 5;
        Menu_Default("Slow|Normal|Fast", "For learning the ropes|Just right|When you feel like a challenge");
        DisplayScoreboard();
    }
}

//------------------------------------------------------------------------
// [SECTION] Start menu
//------------------------------------------------------------------------
namespace {

enum StartButton { kCredits = -2, kQuit = -1, kStart = 0, kOptions = 1 };
constexpr int kPointerCount = 10;

// Left-to-right order of the row, which wraps at both ends.
int LeftOf(int b) { return b == kCredits ? kOptions : b - 1; }
int RightOf(int b) { return b == kOptions ? kCredits : b + 1; }

}  // namespace

// The row in draw order (start, quit, options, credits); a highlighted
// button is drawn larger. Each button takes presses on its drawn circle
// (the disc, or the 64-unit icon cell at its scale) and a thin rim around
// it, never the empty space between buttons.
void MyGame::StartLayout(float screenW, int choice, StartSpot spots[4]) {
    const int order[4] = {kStart, kQuit, kOptions, kCredits};
    for (int i = 0; i < 4; i++) {
        int b = order[i];
        bool hl = choice == b;
        float x = 0, r = hl ? 48.0f : 32.0f;
        switch (b) {
        case kStart: x = screenW / 2; r = hl ? 80.0f : 64.0f; break;
        case kQuit: x = screenW / 2 - 160 < 128 ? 128 : screenW / 2 - 160; break;
        case kOptions: x = screenW - 52; break;
        default: x = 52; break;
        }
        spots[i] = {b, x, r, r + kStartHitRim};
    }
}

int MyGame::StartHit(const StartSpot spots[4], float y, float px, float py) {
    int best = 9;
    float bestD = 0;
    for (int i = 0; i < 4; i++) {
        float dx = px - spots[i].X, dy = py - y, d = dx * dx + dy * dy;
        if (d > spots[i].HitR * spots[i].HitR) continue;
        if (best == 9 || d < bestD) {
            best = spots[i].Button;
            bestD = d;
        }
    }
    return best;
}

// The row of four round buttons: a press or a pointer tap highlights a
// button, a further confirm or tap on the highlighted one activates it.
void MyGame::Menu_Start() {
    if (BackKey(99) == 0) KeyLatch[99] = 0;
    if (BackKey(99) != 0 && KeyLatch[99] == 0) GameBreak = 1;

    bool confirm = BackControl(8) || MenuJoy(10) > 0.5f;
    bool back = Joy(11) > 0.5f;
    if (Settings[13] == 1) {
        back = MenuJoy(10) > 0.5f || BackControl(8);
        confirm = Joy(11) > 0.5f;
    }

    float y = ScreenH - 96;
    ResetDraw();
    // Every pointer press is given to one button for the whole tick, from
    // the row as it stood when the tick began.
    StartSpot spots[4];
    const int choiceAtStart = StartChoice;
    StartLayout(ScreenW, choiceAtStart, spots);
    int pressed[kPointerCount];
    for (int p = 0; p < kPointerCount; p++)
        pressed[p] = TouchDown(p) != 0 ? StartHit(spots, y, TouchX(p), TouchY(p)) : 9;
    for (const StartSpot& spot : spots) {
        int b = spot.Button;
        bool hl = choiceAtStart == b;
        float x = spot.X, r = spot.DrawR, scale = r / 32;
        float a = hl ? 0.75f : 0.5f;
        const char* caption = nullptr;

        // Drawing.
        switch (b) {
        case kStart:
            SetRot(0);
            SetGradient(100, 255, 100, a, 0, 150, 0, a);
            SetDepth(0.25f);
            Circle(x, y, r);
            SetRot(90);
            SetGradient(120, 255, 120, a, 80, 180, 80, a);
            SetDepth(0.5f);
            Tri_Fix(x, y, 0.85f * r, 0.85f * r, 0.25f);
            caption = "Start";
            break;
        case kQuit:
            ResetDraw();
            SetSize(scale);
            SetDepth(0.25f);
            DrawImg(50, x, y, 1);
            break;
        case kOptions:
            if (hl) SpinAngle = (SpinAngle + 1) % 360;
            SetSize(scale);
            SetCol(255, 255, 255, 1);
            SetDepth(0.25f);
            SetRot((float)-SpinAngle);
            DrawImg(50, x, y, 3);
            SetDepth(0.5f);
            SetRot((float)SpinAngle);
            DrawImg(50, x, y, 4);
            caption = "Options";
            break;
        default:
            SetSize(scale);
            SetRot(0);
            SetCol(255, 255, 255, 1);
            SetDepth(0.25f);
            DrawImg(50, x, y, 5);
            caption = "Credits";
            break;
        }
        if (caption) {
            SetRot(0);
            SetCol(255, 255, 255, 1);
            SetSize(a + 0.25f);
            SetDepth(0.75f);
            Text(x, y + r, caption, 1);
        }

        // Input: the controls while the button is highlighted, then a
        // pointer press that the row gave to this button.
        int p = 0;
        for (int k = 0; k < kPointerCount && p == 0; k++)
            if (pressed[k] == b) p = k + 1;
        bool activate = false;
        if (StartChoice == b) {
            if (MenuJoy(3) > 0.5f && KeyLatch[5] == 0) {
                LockKeys();
                StartChoice = LeftOf(b);
                MenuSFX(99, 1);
            }
            if (MenuJoy(1) > 0.5f && KeyLatch[5] == 0) {
                LockKeys();
                StartChoice = RightOf(b);
                MenuSFX(99, 1);
            }
            if (confirm && KeyLatch[10] == 0) activate = true;
        }
        if (p > 0 && TouchLatch[p] == 0) {
            if (StartChoice == b) {
                activate = true;
            } else {
                StartChoice = b;
                LockKeys();
                MenuSFX(99, 1);
            }
        }
        if (!activate) continue;
        switch (b) {
        case kStart:
            MenuPage = 1;
            LockKeys();
            MenuSFX(98, 1);
            break;
        case kQuit: GameBreak = 1; break;
        case kOptions:
            Overlay = 1;
            OptionChoice = 0;
            OptionScroll = 0;
            LockKeys();
            Settings[22] = DebugMode;
            MenuSFX(98);
            break;
        default:
            Overlay = 2;
            LockKeys();
            MenuSFX(98);
            break;
        }
    }

    if (!confirm) KeyLatch[10] = 0;
    if (!back) KeyLatch[11] = 0;
    if (MenuJoy(3) < 0.3f && MenuJoy(1) < 0.3f) KeyLatch[5] = 0;
    for (int i = 0; i < 10; i++)
        if (TouchDown(i) == 0) TouchLatch[i + 1] = 0;
}

//------------------------------------------------------------------------
// [SECTION] Back from a round
//------------------------------------------------------------------------
// Mode 1, one tick: settle the scores, save, stop the music, back to mode 0.
void MyGame::LoadMenu() {
    EndOfRound();
    HandleDefaultScoreboards();
    Save();
    StopMusic();
    MenuSFX(95, 1);
    EndState = 0;
    Mode = 0;
    // Keys held from the round act in the menu only after a release; the
    // list's repeat count too, so a direction held into a gate never moves it.
    LockKeys();
    KeyLatch[5] = 1 << 20;
}
