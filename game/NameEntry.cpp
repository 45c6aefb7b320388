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

// The cell code a typed character stands for, -1 when the alphabet has
// no such symbol.
int MyGame::NameCodeFor(unsigned codepoint) {
    if (codepoint == ' ') return 0;
    if (codepoint < 33 || codepoint > 126) return -1;
    int code = Int64((char)codepoint);
    return code > 0 && Char64b(code) == (int)codepoint ? code : -1;
}

// Whether every cell is a space.
bool MyGame::NameBlank() const {
    for (int i = 0; i < 12; i++)
        if (NameCell(i) != 0) return false;
    return true;
}

//------------------------------------------------------------------------
// [SECTION] Name entry screen
//------------------------------------------------------------------------
namespace {

// Keys of this screen read by their codes: the keyboard types the name, so
// the bindings that letters, Shift or Ctrl drive must not act here.
constexpr int kKeyRight = 262, kKeyLeft = 263, kKeyDown = 264, kKeyUp = 265, kKeyPadEnter = 335;

}  // namespace

// Leaves for the options screen with its selection on "Back".
void MyGame::LeaveNameEntry() {
    std::string name = NameBlank() ? std::string() : ShowName();
    Debuglog(fstr("Name: [%s]", name.substr(0, name.find_last_not_of(' ') + 1).c_str()));
    OptionChoice = 0;
    Overlay = 1;
    LockKeys();
    MenuSFX(98);
}

// Overlay 4, one tick: typing, then the controller's reel, the cursor keys,
// the pointer, then the finish and back keys.
void MyGame::EnterYourName() {
    ScreenHeading("Enter Your Name", "Type your name, Enter when done", 72);
    ResetDraw();

    if (OptionChoice < 0 || OptionChoice > 11) OptionChoice = 0;
    int& cursor = OptionChoice;
    const float y = ScreenH / 2;
    const float reelTop = 104, reelBottom = ScreenH - 88;
    const float doneX = ScreenW / 2, doneY = ScreenH - 44;

    // Typed characters fill the cell under the cursor and move on.
    // Once the last cell has been typed into, further characters are
    // dropped until the cursor moves or a symbol is erased.
    bool typed = false;
    if (cursor != 11) NameTypedEnd = 0;
    for (int t = 0; t < TypedCount(); t++) {
        int code = NameCodeFor(TypedChar(t));
        if (code < 0 || NameTypedEnd) continue;
        SetNameCell(cursor, code);
        if (cursor < 11)
            cursor += 1;
        else
            NameTypedEnd = 1;
        typed = true;
    }
    if (typed) MenuSFX(99, 1.2f);

    float up = JoyPad(0) > 0.3f || KeyHeld(kKeyUp) ? 1.0f : 0.0f;
    float down = JoyPad(2) > 0.3f || KeyHeld(kKeyDown) ? 1.0f : 0.0f;
    float right = JoyPad(1) > 0.4f || KeyHeld(kKeyRight) ? 1.0f : 0.0f;
    float left = JoyPad(3) > 0.4f || KeyHeld(kKeyLeft) ? 1.0f : 0.0f;
    bool advance = JoyPad(10) > 0.4f, erase = JoyPad(11) > 0.4f;
    bool finish = JoyPad(12) > 0.4f || JoyPad(13) > 0.4f || PlayKey(98) != 0 || KeyHeld(kKeyPadEnter);
    bool escape = PlayKey(99) != 0, backspace = PlayKey(97) != 0;

    // The pointer: a press on a cell moves the cursor there, on a symbol of
    // the reel puts that symbol in the cell, on "Done" finishes.
    if (AnyPointerDown == 0) TouchLatch[0] = 0;
    bool click = AnyPointerDown != 0 && TouchLatch[0] == 0;

    for (int i = 0; i < 12; i++) {
        int c = NameCell(i);
        float x = ScreenW / 2 - 220 + 40 * i;
        if (i == cursor)
            SetCol(0, 128, 0, 0.5f);
        else
            SetCol(0, 0, 0, 0.5f);
        Rect(x, y, 36, 64);
        SetCol(255, 255, 255, 1);
        DrawSymbol(x, y, c);
        if (click && MouseIn_Centered(x, y, 36, 64) != 0 && i != cursor) {
            TouchLatch[0] = 1;
            click = false;
            cursor = i;
            MenuSFX(98, 1.2f);
        }
    }
    {
        int c = NameCell(cursor);
        float x = ScreenW / 2 - 220 + 40 * cursor;
        // The reel stays between the hint and the "Done" button.
        Alpha(0.7f);
        for (int j = -4; j <= 4; j++) {
            float ry = y + 64 * j;
            if (j == 0 || ry - 32 < reelTop || ry + 32 > reelBottom) continue;
            int code = ((c + j) % 64 + 64) % 64;
            DrawSymbol(x, ry, code);
            if (click && MouseIn_Centered(x, ry, 36, 64) != 0) {
                TouchLatch[0] = 1;
                click = false;
                c = code;
                MenuSFX(99, 0.5f);
            }
        }
        if (up > 0 && KeyLatch[0] <= 0) {
            c = (c + 63) % 64;
            KeyLatch[0] = KeyLatch[2];
            KeyLatch[2] -= 8;
            MenuSFX(99, 0.5f);
        }
        if (down > 0 && KeyLatch[0] <= 0) {
            c = (c + 1) % 64;
            KeyLatch[0] = KeyLatch[2];
            KeyLatch[2] -= 8;
            MenuSFX(99, 0.6f);
        }
        SetNameCell(cursor, c);
    }
    ResetDraw();
    SetGradient(0, 120, 120, 1, 0, 60, 120, 1);
    Rect(doneX, doneY, 160, 40);
    SetGradient(255, 255, 0, 1, 255, 128, 0, 1);
    Text(doneX, doneY, "Done", 1);
    ResetDraw();
    if (click && MouseIn_Centered(doneX, doneY, 160, 40) != 0) {
        TouchLatch[0] = 1;
        LeaveNameEntry();
        return;
    }
    if (click) TouchLatch[0] = 1;

    // Repeat clock: at once, then after 30, 22, 14, 6 ticks, then every 2.
    if (KeyLatch[0] > 0) KeyLatch[0] -= 1;
    if (KeyLatch[2] <= 1) KeyLatch[2] = 2;
    if (up == 0 && down == 0) {
        KeyLatch[0] = 0;
        KeyLatch[2] = 30;
    }

    if (right == 0 && left == 0) KeyLatch[1] = 0;
    if (right > 0 && KeyLatch[1] == 0) {
        KeyLatch[1] = 1;
        cursor = (cursor + 1) % 12;
        MenuSFX(98, 1.2f);
    }
    if (left > 0 && KeyLatch[1] == 0) {
        KeyLatch[1] = 1;
        cursor = (cursor + 11) % 12;
        MenuSFX(98, 0.8f);
    }

    if (!advance && !erase && !finish && !escape && !backspace) KeyLatch[11] = 0;
    if (KeyLatch[11] != 0) return;
    if (advance && cursor <= 10) {
        // Button 1 advances, carrying the letter along.
        KeyLatch[11] = 1;
        int c = NameCell(cursor);
        cursor += 1;
        SetNameCell(cursor, c);
        MenuSFX(98, 1.5f);
    } else if (erase) {
        NameTypedEnd = 0;
        SetNameCell(cursor, 0);
        if (cursor > 0) cursor -= 1;
        KeyLatch[11] = 1;
        MenuSFX(98, 0.5f);
    } else if (backspace && NameBlank()) {
        // Nothing left to erase: a fresh Backspace goes back like
        // everywhere else (one of a burst that cleared the name does not).
        if (BackKey(97)) LeaveNameEntry();
    } else if (backspace) {
        // Erases the symbol before the cursor and closes the gap, as a text
        // field does. On a filled last cell the cursor stands past the end
        // of the name, so the symbol under it goes.
        KeyLatch[11] = 1;
        NameTypedEnd = 0;
        if (cursor == 11 && NameCell(11) != 0) {
            SetNameCell(11, 0);
        } else if (cursor > 0) {
            for (int i = cursor - 1; i < 11; i++) SetNameCell(i, NameCell(i + 1));
            SetNameCell(11, 0);
            cursor -= 1;
        }
        MenuSFX(98, 0.5f);
    } else if (finish || BackKey(99)) {
        LeaveNameEntry();
    }
}

// A name symbol with its ink centred on (x, y). The string form of Text
// centres by advance width, which for these glyphs centres the ink.
void MyGame::DrawSymbol(float x, float y, int code) {
    char c = (char)Char64b(code);
    if (c == ' ') return;
    Text(x, y, std::string(1, c), 1);
}
