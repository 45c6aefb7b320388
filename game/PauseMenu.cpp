// PauseMenu.cpp - the pause menu of a running round: quit, resume and
// options icons over a colour-cycling background; the row slides away
// after six seconds without input.
#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Pause menu
//------------------------------------------------------------------------
// Mode 10 while paused, one tick.
void MyGame::PauseMenu() {
    ResetDraw();
    SetCLSRot(Mills() / 32, 0, 40);
    Text(100, 100, "Paused!", 0);
    int row = (int)(ScreenH - 128 + PauseSlide);

    PauseIdle -= 1;
    if (PauseIdle >= -359)
        PauseSlide -= 64;
    else
        PauseSlide += 4;
    if (PauseSlide < 0) PauseSlide = 0;
    if (PauseSlide > 480) PauseSlide = 480;
    if (AnyPointerDown != 0) PauseIdle = 0;

    ResetDraw();
    // Escape and Backspace go back to the round whatever is highlighted;
    // the other controls act on the highlighted icon.
    bool backHeld = PlayKey(99) != 0 || PlayKey(97) != 0;
    if (MenuJoy(10) < 0.3f && Joy(11) < 0.3f && Joy(9) < 0.3f && Joy(8) < 0.3f && !backHeld) KeyLatch[10] = 0;
    bool back = (BackKey(99) != 0 || BackKey(97) != 0) && KeyLatch[10] == 0;
    bool press = (MenuJoy(10) > 0.5f || Joy(11) > 0.5f || Joy(9) > 0.5f || Joy(8) > 0.5f) && KeyLatch[10] == 0 && !backHeld;
    if (back) {
        PauseIdle = 0;
        Paused = 0;
        MenuSFX(98, 1);
        LockKeys();
        return;
    }

    // A button acts when the pointer presses it or when it is highlighted
    // and a confirm control is pressed; acting plays select and locks.
    auto acts = [&](int choice, int hit) {
        if (press && PauseChoice == choice) {
            hit = 1;
            PauseIdle = 0;
        }
        if (hit != 1) return false;
        MenuSFX(98, 1);
        LockKeys();
        return true;
    };

    // Resume shows the sheet's play symbol (frame 2); frame 0, the pause
    // bars, stays the round's own pause button.
    SetSize(PauseChoice == 1 ? 1.5f : 1.0f);
    if (acts(1, Button(50, ScreenW / 2, (float)row, 2))) Paused = 0;

    SetSize(PauseChoice == 0 ? 1.5f : 1.0f);
    if (acts(0, Button(50, ScreenW * 0.25f, (float)row, 1))) {
        Paused = 0;
        EndGame(-1);
    }

    SetSize(PauseChoice == 2 ? 1.5f : 1.0f);
    SpinAngle = (SpinAngle + 1) % 360;
    SetRot((float)-SpinAngle);
    int cog = Button(50, ScreenW * 0.75f, (float)row, 3);
    SetRot((float)SpinAngle);
    DrawImg(50, ScreenW * 0.75f, (float)row, 4);
    if (acts(2, cog)) Overlay = 1;
    SetRot(0);

    if (KeyLatch[1] == 0 && MenuJoy(1) > 0.5f) {
        KeyLatch[1] = 1;
        PauseChoice += 1;
        MenuSFX(99);
        PauseIdle = 0;
    }
    if (KeyLatch[1] == 0 && MenuJoy(3) > 0.5f) {
        KeyLatch[1] = 1;
        PauseChoice -= 1;
        MenuSFX(99);
        PauseIdle = 0;
    }
    if (PauseChoice < 0) PauseChoice = 2;
    if (PauseChoice > 2) PauseChoice = 0;
    if (MenuJoy(3) < 0.3f && MenuJoy(1) < 0.3f) KeyLatch[1] = 0;
}
