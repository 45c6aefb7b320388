// OptionsScreen.cpp - the options overlay: a scrollable list of headings,
// sliders, toggles and actions over the tiled backdrop; leaving it saves.
#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Options screen
//------------------------------------------------------------------------
// Overlay 1, one tick: the list, up/down selection (no wrap), the back
// control, and dragging the list with a pointer.
void MyGame::Options() {
    AddPlatBG();
    ResetDraw();
    OptionY = 64;
    OptionCount = 0;
    OptionsList();
    ResetDraw();
    // An entry that opened another screen owns OptionChoice from here on
    // (name entry keeps its cursor there).
    if (Overlay != 1) return;

    if (MenuJoy(0) < 0.3f && MenuJoy(2) < 0.3f) KeyLatch[0] = 0;
    if (MenuJoy(3) < 0.3f && MenuJoy(1) < 0.3f) KeyLatch[5] = 0;
    if (MenuJoy(0) > 0.5f && KeyLatch[0] == 0) {
        KeyLatch[0] = 1;
        OptionChoice -= 1;
        MenuSFX(99, 1.5f);
    }
    if (MenuJoy(2) > 0.5f && KeyLatch[0] == 0) {
        KeyLatch[0] = 1;
        OptionChoice += 1;
        MenuSFX(99, 1.5f);
    }
    if (OptionChoice > OptionCount - 1) OptionChoice = OptionCount - 1;
    if (OptionChoice < 0) OptionChoice = 0;

    // Back/select leaves with a save, a sound and a score exchange.
    // Backspace leaves this way too, whatever the bindings are.
    bool back = BackControl(9) || BackKey(97) != 0;
    if (!back) KeyLatch[15] = 0;
    if (back && KeyLatch[15] == 0) {
        Overlay = 0;
        LockKeys();
        Save();
        MenuSFX(98);
        SendScores(0);
    }
    for (int i = 0; i < 10; i++)
        if (TouchDown(i) == 0) TouchLatch[i + 1] = 0;

    // A press that no entry took drags the list (KeyLatch[2] = -1 while
    // dragging, so no entry reacts until everything is released).
    if (AnyPointerDown != 0 && KeyLatch[2] <= 0) {
        if (KeyLatch[2] == 0) {
            DragAnchorY = (int)MouseY();
            KeyLatch[2] = -1;
        }
        OptionScroll = (int)(MouseY() - DragAnchorY + OptionScroll);
        DragAnchorY = (int)MouseY();
        FollowDrag();
    }
}

// Builds the entries in order and applies each activated entry's effect
// before the later entries are built.
void MyGame::OptionsList() {
    // Escape leaves on a new press only: one held over from the screen
    // that returned here (name entry, redefine) must not leave this one too.
    if (BackKey(99) == 0) KeyLatch[99] = 0;
    if (BackKey(99) != 0 && KeyLatch[99] == 0) {
        Overlay = 0;
        LockKeys();
        Save();
    }
    if (AddToggleOption(-1, 0, "Back", "Return", "Return") >= 0) {
        Overlay = 0;
        LockKeys();
        Save();
    }
    AddOptionLabel("Sound");
    AddLinearOption(0, 1, "SFX Volume", 10);
    AddLinearOption(1, 2, "Music Volume", 10);
    AddOptionLabel("Player");
    // Shown centred on the entry: trailing blanks would push it left.
    std::string name = ShowName();
    size_t end = name.find_last_not_of(' ');
    name = end == std::string::npos ? std::string("Enter Your Name") : name.substr(0, end + 1);
    if (AddToggleOption(-1, 10, "Online Name", name, name) >= 0) {
        Overlay = 4;
        LockKeys();
        // The cursor starts after the name, so typing appends and
        // Backspace erases, as in any text field.
        OptionChoice = 0;
        for (int i = 0; i < 12; i++)
            if (NameCell(i) != 0) OptionChoice = i < 11 ? i + 1 : 11;
    }
    AddOptionLabel("Screen");
    // In a page the host owns full screen and the drawing size.
    bool window = WindowChoices() != 0;
    if (window && AddToggleOption(-1, 3, "Fullscreen [F11]", "Switch", "Switch") >= 0) {
        FlipFullscreen();
        LockKeys();
    }
    AddToggleOption(23, 11, "Motion Reduction", "Normal", "Less Motion");
    AddLinearOption(20, 3, "Overscan", 10);
    AddOptionLabel("Input");
    if (AddToggleOption(-1, 7, "Controller", "Define", "Define") >= 0) {
        Overlay = 3;
        RedefRow = -1;
        RedefCol = 0;
        LockKeys();
    }
    AddToggleOption(10, 8, "Invert Thumbstick Y", "Normal", "Inverted");
    AddOptionLabel("System");
    if (AddToggleOption(22, 6, "Debug Stats [F1]", "Off", "On") >= 0) DebugMode = Settings[22];
    // The size the game is drawn at: each activation moves to the next
    // choice (automatic, always the window's pixels, always drawn smaller
    // and enlarged by a whole factor).
    static const char* const kRenderSizes[3] = {"Auto", "Window", "Scaled"};
    int size = Settings[40] >= 0 && Settings[40] <= 2 ? Settings[40] : 0;
    if (window && AddToggleOption(-1, 3, "Render Size", kRenderSizes[size], kRenderSizes[size]) >= 0)
        Settings[40] = (size + 1) % 3;

    // Corner marks show how far the overscan setting pulls the picture in.
    ResetDraw();
    Rect(0, 0, 8, 8);
    Rect(0, ScreenH, 8, 8);
    Rect(ScreenW, 0, 8, 8);
    Rect(ScreenW, ScreenH, 8, 8);
}
