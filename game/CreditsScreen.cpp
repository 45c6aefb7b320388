// CreditsScreen.cpp - the credits overlay: the credit lines roll up through
// the middle with a lens-like stretch and fade over swinging coloured
// lines; corner texts show the play count and the screen sizes.
#include <cmath>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Credit lines
//------------------------------------------------------------------------
// Appends one line (entries 1..1023; further lines are dropped) and starts
// the roll again.
void MyGame::AddCredits(std::string line) {
    CreditScroll = 0;
    CreditPhase = 0;
    if (CreditCount < kCreditLines - 1) {
        CreditCount += 1;
        CreditLines[CreditCount] = line;
    }
}

// Appends the game's own credit list (72 lines).
void MyGame::AddDefaultCredits() {
    static const char* const lines[] = {
        "Another game by",
        "",
        "the Quillhop team",
        "built on ZOLTFrame v0.95",
        "-=-=-",
        "Coded In",
        "C++17 by the Quillhop team",
        "GLFW for the window and input",
        "OpenAL Soft for the sound",
        "lodepng and stb_vorbis for files",
        "-=-=-",
        "Graphics",
        "",
        "Creature, insects and gates",
        "drawn in code by the Quillhop team",
        "",
        "Backdrops from our own generator",
        "",
        "Title logo",
        "by the Quillhop team",
        "",
        "Icons and sparks",
        "by the Quillhop team",
        "-=-=-",
        "Font",
        "",
        "A bitmap font",
        "set pixel by pixel",
        "by the Quillhop team",
        "-=-=-",
        "Audio",
        "",
        "Sound Effects",
        "synthesised in code",
        "by the Quillhop team",
        "",
        "Played through",
        "OpenAL Soft",
        "-=-=-",
        "Music",
        "",
        "\"Justice\"",
        "composed and rendered",
        "by the Quillhop team",
        "-=-=-",
        "Special Thanks",
        "",
        "GLFW",
        "windows, keys and pads",
        "",
        "OpenAL Soft",
        "",
        "lodepng",
        "pictures and screenshots",
        "",
        "stb_vorbis",
        "",
        "Everyone who tested",
        "the early builds",
        "",
        "Every player",
        "who hopped through",
        "the three rows",
        "",
        "Everyone who reads",
        "the source and",
        "makes it better",
        "",
        "And you",
        "for playing",
        "Quillhop",
        "-=-=-",
    };
    for (const char* line : lines) AddCredits(line);
}

//------------------------------------------------------------------------
// [SECTION] Credits screen
//------------------------------------------------------------------------
// Overlay 2, one tick.
void MyGame::Credits() {
    AddPlatBG();
    ResetDraw();

    // Leave on a new press of any confirm/back control or any pointer.
    if (Joy(8) < 0.3f && MenuJoy(10) < 0.3f && Joy(9) < 0.3f && Joy(11) < 0.3f && PlayKey(97) == 0) KeyLatch[15] = 0;
    if ((BackControl(8) || BackControl(9) || MenuJoy(10) > 0.5f || Joy(11) > 0.5f || BackKey(99) != 0 ||
         PlayKey(98) != 0 || BackKey(97) != 0) &&
        KeyLatch[15] == 0) {
        Overlay = 0;
        LockKeys();
        MenuSFX(98);
    }
    for (int i = 0; i < 10; i++) {
        if (TouchDown(i) == 0) {
            TouchLatch[i + 1] = 0;
        } else if (TouchLatch[i + 1] == 0) {
            Overlay = 0;
            LockKeys();
            MenuSFX(98);
        }
    }

    // The roll, three times as fast while a direction is held.
    CreditScroll -= 0.75f;
    if (MenuJoy(0) > 0.5f || MenuJoy(1) > 0.5f || MenuJoy(2) > 0.5f || MenuJoy(3) > 0.5f) CreditScroll -= 1.5f;
    if (CreditScroll < -(CreditCount + 8) * 36.0f) CreditScroll = 0;

    SetSize(1.4f);
    CreditPhase += 10;
    SetLineThickness(2);
    const float k = 0.025f;
    float A = (ScreenW + 64) / 2, B = (ScreenH + 64) / 2;
    for (int i = 0; i < 80; i += 2) {
        float p1 = (30 * i + CreditPhase) * k, p2 = (60 * i + CreditPhase) * k;
        SetDepth(i / 120.0f);
        InkRot(5 * i);
        Line(ScreenW / 2 + A * Sin(p1), ScreenH / 2 + B * Cos(1.6f * p1), ScreenW / 2 + A * Sin(2 * p2),
             ScreenH / 2 + B * Cos(1.3f * p2));
    }

    SetDepth(0.8f);
    for (int n = 1; n <= CreditCount; n++) {
        float y = (n + 4) * 36 + CreditScroll;
        float a = 3 - 0.0225f * std::fabs(y);
        if (a > 1) a = 1;
        if (a <= 0) continue;
        float s = std::fabs(0.01f * y);
        if (s < 0.5f) s = 0.5f;
        float dy = ScreenH / 2 + 2 * y * s;
        SetGradient(190 + 150 * Sin(20.0f * n), 190 + 150 * Sin(20.0f * n + 120), 190 + 150 * Sin(20.0f * n + 240),
                    a, 255 + 150 * Sin(30.0f * n), 255 + 150 * Sin(30.0f * n + 120),
                    255 + 150 * Sin(30.0f * n + 240), a);
        // A line too long for the view (a portrait window) shrinks to fit
        // between 16-unit margins.
        SetSize(1.4f);
        float width = StringWidth(CreditLines[n]), room = ScreenW - 32;
        if (width > room) SetSize(1.4f * room / width);
        Text(ScreenW / 2, dy, CreditLines[n], 1);
    }

    SetDepth(0.9f);
    ResetDraw();
    SetSize(0.75f);
    Text(ScreenW - 24, 24, fstr("Plays %i", PlayCount), 2);
    Text(ScreenW - 24, ScreenH - 48, fstr("Real %ix%i", RealW, RealH), 2);
    Text(ScreenW - 24, ScreenH - 24, fstr("Virtual %ix%i", (int)ScreenW, (int)ScreenH), 2);
}
