// NameEntry.cpp - the name-entry overlay: twelve cells of a 64-symbol
// alphabet edited arcade-style, up/down spinning a reel under the cursor.
//
// Notes: the name lives in Settings[50..55], two 6-bit cells per int (even
// cells in bits 0..5, odd cells in bits 8..13). The cursor is OptionChoice.
#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Name cells
//------------------------------------------------------------------------
// The code 0..63 of name cell i.
int MyGame::NameCell(int i) const {
    if (i < 0 || i > 11) return 0;
    int v = Settings[50 + i / 2];
    return (i % 2 == 0 ? v : v >> 8) & 63;
}

// Writes cell i, keeping the other cell of its pair.
void MyGame::SetNameCell(int i, int code) {
    if (i < 0 || i > 11) return;
    int& v = Settings[50 + i / 2];
    int even = v & 63, odd = (v >> 8) & 63;
    if (i % 2 == 0)
        even = code & 63;
    else
        odd = code & 63;
    v = even | (odd << 8);
}

//------------------------------------------------------------------------
// [SECTION] Name entry screen
//------------------------------------------------------------------------
// Overlay 4, one tick.
void MyGame::EnterYourName() {
    AddPlatBG();
    ResetDraw();
    SetGradient(255, 255, 64, 1, 255, 128, 64, 1);
    SetSize(1.5f);
    Text(ScreenW / 2, 32, "Enter Your Name", 1);
    ResetDraw();

    if (OptionChoice < 0 || OptionChoice > 11) OptionChoice = 0;
    int& cursor = OptionChoice;
    for (int i = 0; i < 12; i++) {
        int c = NameCell(i);
        float x = ScreenW / 2 - 220 + 40 * i, y = ScreenH / 2;
        if (i == cursor)
            SetCol(0, 128, 0, 0.5f);
        else
            SetCol(0, 0, 0, 0.5f);
        Rect(x, y, 36, 64);
        SetCol(255, 255, 255, 1);
        Text(x, y, (char)Char64b(c));
        Alpha(0.7f);
        if (i != cursor) continue;
        for (int j = -4; j <= 4; j++) Text(x, y + 64 * j, (char)Char64b(((c + j) % 64 + 64) % 64));
        if (Joy(0) > 0.3f && KeyLatch[0] <= 0) {
            c = (c + 63) % 64;
            KeyLatch[0] = KeyLatch[2];
            KeyLatch[2] -= 8;
            MenuSFX(99, 0.5f);
        }
        if (Joy(2) > 0.3f && KeyLatch[0] <= 0) {
            c = (c + 1) % 64;
            KeyLatch[0] = KeyLatch[2];
            KeyLatch[2] -= 8;
            MenuSFX(99, 0.6f);
        }
        SetNameCell(i, c);
    }

    // Repeat clock: at once, then after 30, 22, 14, 6 ticks, then every 2.
    if (KeyLatch[0] > 0) KeyLatch[0] -= 1;
    if (KeyLatch[2] <= 1) KeyLatch[2] = 2;
    if (Joy(0) < 0.3f && Joy(2) < 0.3f) {
        KeyLatch[0] = 0;
        KeyLatch[2] = 30;
    }

    if (Joy(1) < 0.3f && Joy(3) < 0.3f) KeyLatch[1] = 0;
    if (Joy(1) > 0.4f && KeyLatch[1] == 0) {
        KeyLatch[1] = 1;
        cursor = (cursor + 1) % 12;
        MenuSFX(98, 1.2f);
    }
    if (Joy(3) > 0.4f && KeyLatch[1] == 0) {
        KeyLatch[1] = 1;
        cursor = (cursor + 11) % 12;
        MenuSFX(98, 0.8f);
    }

    if (Joy(10) < 0.3f && Joy(11) < 0.3f && PlayKey(99) == 0 && PlayKey(98) == 0) KeyLatch[11] = 0;
    // Button 1 advances, carrying the letter along; not while Enter (which
    // also drives button 1) is held, since Enter finishes.
    if (Joy(10) > 0.4f && PlayKey(98) == 0 && KeyLatch[11] == 0 && cursor <= 10) {
        KeyLatch[11] = 1;
        int c = NameCell(cursor);
        cursor += 1;
        SetNameCell(cursor, c);
        MenuSFX(98, 1.5f);
    }
    if (Joy(11) > 0.4f && KeyLatch[11] == 0) {
        SetNameCell(cursor, 0);
        if (cursor > 0) cursor -= 1;
        KeyLatch[11] = 1;
        MenuSFX(98, 0.5f);
    }
    if ((Joy(12) > 0.4f || Joy(13) > 0.4f || PlayKey(99) != 0 || PlayKey(98) != 0) && KeyLatch[11] == 0) {
        cursor = 0;
        Overlay = 1;
        LockKeys();
    }
}
