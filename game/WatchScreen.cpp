// WatchScreen.cpp - the watch screen (overlay 6), opened from the
// scoreboard panel: the player's best round and the online top five of a
// speed, any of them played back by the game.
//
// Notes: the player's own best is the kept file Replays/Best_<s>.qhr; an
// online round is fetched from the score service first and kept as
// Replays/Online_<s>_<k>.qhr. Back (Escape, Backspace, the back control or
// the arrow) returns to the speed menu.
#include <cstdio>

#include "MyGame.h"

namespace {

constexpr int kWatchRows = 6;
constexpr float kRowW = 420, kRowH = 44;
const char* const kSpeedNames[4] = {"", "Slow", "Normal", "Fast"};

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Rounds of the screen
//------------------------------------------------------------------------
std::string MyGame::WatchFile(int speed, int row) {
    if (row <= 0) return "Replays/Best_" + std::to_string(speed) + ".qhr";
    return "Replays/Online_" + std::to_string(speed) + "_" + std::to_string(row) + ".qhr";
}

void MyGame::SetWatchNote(const char* text) {
    snprintf(WatchNote, sizeof WatchNote, "%s", text);
    WatchNoteTimer = 240;
}

void MyGame::OpenWatch() {
    Overlay = 6;
    WatchSpeed = TableSpeed();
    WatchRow = 0;
    WatchNote[0] = 0;
    WatchNoteTimer = 0;
    LockKeys();
    KeyLatch[12] = 1;
    MenuSFX(98);
}

void MyGame::WatchChosen(int row) {
    int b = WatchSpeed * 20;
    if (row == 0) {
        std::string file = WatchFile(WatchSpeed, 0);
        if (!FileExists(file)) {
            SetWatchNote("No round of this speed kept yet");
            return;
        }
        StartWatch(file);
        return;
    }
    if (!OnlineAvailable || OnlineScore[b + row - 1] <= 0) {
        SetWatchNote("No online round at that place");
        return;
    }
    if (UploadState != 0 || DownloadState != 0 || OnlinePending) {
        SetWatchNote("Busy with the score server, try again");
        return;
    }
    SetWatchNote("Fetching the round...");
    QueueReplayDownload(WatchSpeed, row);
}

//------------------------------------------------------------------------
// [SECTION] Watch screen
//------------------------------------------------------------------------
// Overlay 6, one tick: input first (what happened this tick), then the
// drawing of the screen as it now stands.
void MyGame::WatchScreen() {
    if (WatchSpeed < 1 || WatchSpeed > 3) WatchSpeed = 1;
    if (WatchRow < 0 || WatchRow >= kWatchRows) WatchRow = 0;
    const float cx = ScreenW / 2, top = 150;
    float gap = (ScreenH - top - 48) / (kWatchRows - 0.5f);
    if (gap > 56) gap = 56;
    if (gap < kRowH + 2) gap = kRowH + 2;
    const float speedY = 104;

    // Input: directions (no repeat), confirm, back, pointer presses.
    bool up = MenuJoy(0) > 0.5f, down = MenuJoy(2) > 0.5f, left = MenuJoy(3) > 0.5f, right = MenuJoy(1) > 0.5f;
    if (!up && !down && !left && !right && MenuJoy(0) < 0.3f && MenuJoy(1) < 0.3f && MenuJoy(2) < 0.3f &&
        MenuJoy(3) < 0.3f)
        KeyLatch[5] = 0;
    if (KeyLatch[5] == 0 && (up || down || left || right)) {
        KeyLatch[5] = 1;
        if (up) WatchRow = (WatchRow + kWatchRows - 1) % kWatchRows;
        if (down) WatchRow = (WatchRow + 1) % kWatchRows;
        if (left) WatchSpeed = WatchSpeed == 1 ? 3 : WatchSpeed - 1;
        if (right) WatchSpeed = WatchSpeed == 3 ? 1 : WatchSpeed + 1;
        MenuSFX(99, 1);
    }
    bool confirm = MenuJoy(10) > 0.5f;
    if (!confirm) KeyLatch[10] = 0;
    bool back = Joy(11) > 0.5f || BackControl(8) || BackControl(9) || BackKey(99) != 0 || BackKey(97) != 0;
    if (!back) KeyLatch[11] = 0;
    if (AnyPointerDown == 0) TouchLatch[0] = 0;

    bool leave = back && KeyLatch[11] == 0;
    int chosen = -1;
    if (confirm && KeyLatch[10] == 0) {
        KeyLatch[10] = 1;
        chosen = WatchRow;
    }
    if (AnyPointerDown != 0 && TouchLatch[0] == 0) {
        TouchLatch[0] = 1;
        if (MouseIn_Centered(32, 32, 64, 64) != 0) leave = true;
        if (MouseIn_Centered(cx - 130, speedY, 48, 48) != 0) WatchSpeed = WatchSpeed == 1 ? 3 : WatchSpeed - 1;
        if (MouseIn_Centered(cx + 130, speedY, 48, 48) != 0) WatchSpeed = WatchSpeed == 3 ? 1 : WatchSpeed + 1;
        for (int i = 0; i < kWatchRows; i++)
            if (MouseIn_Centered(cx, top + i * gap, kRowW, kRowH) != 0) {
                WatchRow = i;
                chosen = i;
            }
    }
    if (leave) {
        Overlay = 0;
        LockKeys();
        MenuSFX(98);
    }
    if (!leave && chosen >= 0) {
        MenuSFX(98);
        WatchChosen(chosen);
    }
    if (WatchNoteTimer > 0) WatchNoteTimer -= FrameFactor;

    // Drawing.
    ScreenHeading("Watch a Round", "Choose a round and watch it played back", 64);
    ResetDraw();
    SetSize(1);
    SetCol(255, 255, 255, 1);
    Text(cx, speedY, kSpeedNames[WatchSpeed], 1);
    SetCol(255, 255, 255, 0.6f);
    SetRot(270);
    Tri(cx - 130, speedY, 24, 16);
    SetRot(90);
    Tri(cx + 130, speedY, 24, 16);

    int b = WatchSpeed * 20;
    bool ownKept = FileExists(WatchFile(WatchSpeed, 0)) != 0;
    for (int i = 0; i < kWatchRows; i++) {
        float y = top + i * gap;
        bool on = i == WatchRow;
        bool can = i == 0 ? ownKept : OnlineAvailable && OnlineScore[b + i - 1] > 0;
        float hue = i == 0 ? 120.0f : 40.0f;
        ResetDraw();
        InkRot(hue, 0.5, 0.5);
        Alpha(on ? 0.7f : 0.3f);
        Rect(cx, y, kRowW, kRowH);
        if (can) {
            // The play mark of a round that can be watched.
            SetRot(90);
            InkRot(hue, 0.5, 1);
            Alpha(on ? 1 : 0.6f);
            Tri(cx - kRowW / 2 + 22, y, 20, 14);
        }
        SetRot(0);
        SetSize(0.75f);
        SetCol(255, 255, 255, can ? 1 : 0.45f);
        if (i == 0) {
            Text(cx - kRowW / 2 + 44, y, "Your best", 0);
            Text(cx + kRowW / 2 - 12, y, fstr("%08d", ScoreTable[b]), 2);
        } else {
            const char* name = OnlineAvailable ? OnlineName[b + i - 1] : "-";
            Text(cx - kRowW / 2 + 44, y, fstr("%s %.12s", nth(i), name), 0);
            Text(cx + kRowW / 2 - 12, y, fstr("%08d", OnlineAvailable ? OnlineScore[b + i - 1] : 0), 2);
        }
    }
    if (WatchNoteTimer > 0 && WatchNote[0]) {
        ResetDraw();
        SetSize(0.7f);
        SetCol(255, 220, 150, WatchNoteTimer < 30 ? WatchNoteTimer / 30 : 1);
        Text(cx, top + kWatchRows * gap - 8, WatchNote, 1);
    }

    // Back arrow, as on the speed menu.
    ResetDraw();
    SetSize(2);
    SetCol(255, 200, 200, 0.75f);
    DrawImg(52, 32, 32, 0);
}

//------------------------------------------------------------------------
// [SECTION] Watch button of the scoreboard panel
//------------------------------------------------------------------------
// Under the panel's resting place (it does not slide with the pages).
void MyGame::WatchButtonSpot(float* x, float* y) const {
    *x = ScreenW + 90 - 8 - 180;
    float below = ScreenH / 2 + 180 + 30;
    *y = below < ScreenH - 26 ? below : ScreenH - 26;
}

//------------------------------------------------------------------------
// [SECTION] Playback
//------------------------------------------------------------------------
// The playback ends on the title screen (mode 0); a round watched from
// this screen comes back to it, over the speed menu.
void MyGame::ReturnToWatch() {
    if (!WatchReturn || Mode != 0 || Overlay != 0) return;
    WatchReturn = 0;
    MenuPage = 1;
    Overlay = 6;
    LockKeys();
}

bool MyGame::StartWatch(const std::string& file) {
    WatchReturn = 1;
    if (WatchReplay(file)) {
        WatchNote[0] = 0;
        return true;
    }
    WatchReturn = 0;
    SetWatchNote("That round cannot be played back");
    return false;
}
