// Scoreboards.cpp - the local score tables per speed, the rotating
// scoreboard panel of the title menu and the in-round score line.
#include <cmath>
#include <cstring>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Tables
//------------------------------------------------------------------------
// The speed whose tables are used; a value that could index outside the
// tables counts as speed 1.
int MyGame::TableSpeed() {
    int s = Settings[101];
    int most = TableCount < 4 ? TableCount : 4;
    if (s < 1 || s > most) return 1;
    return s;
}

// Enters the round's score into the current speed's top five (strictly
// greater ranks higher; an equal score goes below) and last five. A new
// local best is submitted once both tables hold the score.
void MyGame::HandleDefaultScoreboards() {
    int b = TableSpeed() * 20;
    int s = (int)Score;
    int k = -1;
    for (int j = 0; j < 5; j++)
        if (s > ScoreTable[b + j]) {
            k = j;
            break;
        }
    if (k >= 0) {
        for (int j = 4; j > k; j--) ScoreTable[b + j] = ScoreTable[b + j - 1];
        ScoreTable[b + k] = s;
    }
    for (int j = 9; j > 5; j--) ScoreTable[b + j] = ScoreTable[b + j - 1];
    ScoreTable[b + 5] = s;
    if (k == 0) {
        int place = 0;
        OnlineMineBefore = OnlineAvailable ? OnlineMine(TableSpeed(), &place) : 0;
        OnlineMineSpeed = TableSpeed();
        SendScores(0);
        QueueReplayUpload(TableSpeed());
    }
}

//------------------------------------------------------------------------
// [SECTION] Scoreboard panel
//------------------------------------------------------------------------
// Advances and draws the panel: "Top 5", "Last 5" and (after an online
// reply) "Top Online", 300 frames each, sliding in and out at the right.
void MyGame::DisplayScoreboard() {
    BoardTimer++;
    if (BoardTimer < 0 || BoardTimer > 300) {
        BoardTimer = 0;
        BoardPage++;
    }
    if (BoardTimer <= 29) BoardSlide -= 16;
    if (BoardTimer > 270) BoardSlide += 16;
    if (BoardSlide < -180) BoardSlide = -180;
    if (BoardSlide > 64) BoardSlide = 64;

    const float wp = 180;
    int p = Settings[23] == 1 ? (int)(ScreenW + wp / 2 - 8 - wp) : (int)(ScreenW + wp / 2 - 8 + BoardSlide);
    float h = ScreenH;

    ResetDraw();
    SetCol(0, 0, 0, 0.5f);
    Rect((float)p, h / 2, 180, 360);
    ResetDraw();
    SetCol(255, 255, 255, 1);
    SetSize(1);

    if (BoardPage > 2 || BoardPage < 0) BoardPage = 0;
    if (BoardPage == 2 && OnlineAvailable == 0) BoardPage = 0;

    int b = TableSpeed() * 20;
    // The wobble swings left of the resting place only: the scores rest
    // flush with the card's right edge and must not cross it.
    float wobX = Sin(Mills() * 0.25f) * 4 - 4, wobY = -Cos(Mills() * 0.4f) * 3;
    static const char* const titles[3] = {"Top 5", "Last 5", "Top Online"};
    Text((float)p, h / 2 - 170, titles[BoardPage], 1);
    if (BoardPage == 2 && !OnlinePageShown) {
        OnlinePageShown = 1;
        Debuglog(fstr("Scores: [panel] Top Online shown, first %s %d", OnlineName[b], OnlineScore[b]));
    }
    if (BoardPage == 2) SetSize(0.75f);
    for (int k = 0; k < 5; k++) {
        float nameY = h / 2 - 139.5f + 67 * k;
        float scoreY = nameY + 30;
        if (BoardPage == 2) {
            bool mine = OnlineScore[b + k] == ScoreTable[b] && OnlineScore[b] > 0;
            float dx = mine ? wobX : 0, dy = mine ? wobY : 0;
            Text(p - 90 + 8 + dx, nameY + dy, fstr("%.15s", OnlineName[b + k]), 0);
            Text(p + 90 + dx, scoreY + dy, fstr("%08d", OnlineScore[b + k]), 2);
        } else if (BoardPage == 1) {
            Text((float)p + 90, scoreY, fstr("%08d", ScoreTable[b + 5 + k]), 2);
        } else {
            bool latest = ScoreTable[b + k] == ScoreTable[b + 5] && ScoreTable[b + 5] > 0;
            float dx = latest ? wobX : 0, dy = latest ? wobY : 0;
            Text(p + 90 + dx, scoreY + dy, fstr("%08d", ScoreTable[b + k]), 2);
        }
    }

    // The watch button: control 12 or a press on it opens the watch screen
    // (that press does not turn the page).
    float wx, wy;
    WatchButtonSpot(&wx, &wy);
    bool onWatch = AnyPointerDown && MouseIn_Radius(wx, wy, 26) != 0;
    ResetDraw();
    SetGradient(100, 255, 100, onWatch ? 0.75f : 0.5f, 0, 150, 0, onWatch ? 0.75f : 0.5f);
    Circle(wx, wy, 20);
    SetRot(90);
    SetGradient(120, 255, 120, 0.75f, 80, 180, 80, 0.75f);
    Tri_Fix(wx, wy, 17, 17, 0.25f);
    ResetDraw();
    SetSize(0.6f);
    SetCol(255, 255, 255, 0.9f);
    Text(wx - 28, wy, fstr("Watch %s", WatchKeyName().c_str()), 2);
    if (Joy(12) < 0.3f) KeyLatch[12] = 0;
    if ((Joy(12) > 0.5f && KeyLatch[12] == 0) || (onWatch && TouchLatch[0] == 0)) {
        OpenWatch();
        return;
    }

    // Page advance: a pointer press or control 13, once per press.
    if (AnyPointerDown && !onWatch) {
        KeyLatch[13] = 1;
        BoardTimer = 270;
    }
    if (Joy(13) < 0.3f && !AnyPointerDown) KeyLatch[13] = 0;
    if (Joy(13) > 0.5f && KeyLatch[13] == 0) {
        KeyLatch[13] = 1;
        BoardTimer = 270;
    }
}

// The oldest key bound to control 12 (its first default, C), as "[ C ]";
// "" with none.
std::string MyGame::WatchKeyName() {
    for (int row = 48; row <= 63; row++) {
        int code = KeyValue(12, row);
        if (code > 0 && code < 500) return KeyName(code);
    }
    return std::string();
}

//------------------------------------------------------------------------
// [SECTION] In-round score line
//------------------------------------------------------------------------
// Index of the entry to beat next in a best-five list: the lowest entry
// not yet beaten, 0 once all are.
static int NextTarget(float score, const int* top) {
    int r = 4;
    for (int k = 4; k >= 0; k--)
        if (score > top[k]) r = k - 1;
    return r < 0 ? 0 : r;
}

// True for an online slot the server left unfilled: no score and a name
// with nothing to show.
static bool EmptyOnlineSlot(const char* name, int score) {
    if (score != 0) return false;
    for (int i = 0; i < 16 && name[i]; i++)
        if (name[i] != ' ') return false;
    return true;
}

// The chasing score and the next local (and online) score to beat.
void MyGame::DefaultScoreDisplay(int mode) {
    (void)mode;  // always 0 in this game
    ResetDraw();
    SetSize(1);
    SetCol(150, 255, 150, 0.8f);
    if (std::fabs(ShownScore - Score) < 1) {
        ShownScore = Score;
    } else {
        ShownScore -= (ShownScore - Score) / 6;
        if (std::fabs(ShownScore - Score) < 2) ShownScore = Score;
    }
    if (!ScreenshotMode) Text(ScreenW / 2, 20, fstr("%08d", (int)ShownScore), 1);

    SetSize(0.5f);
    int b = TableSpeed() * 20;
    int r = NextTarget(Score, &ScoreTable[b]);
    SetCol(150, 220, 255, 0.8f);
    if (!ScreenshotMode) Text(ScreenW / 2 + 180, 16, fstr("%s %08d", nth(r + 1), ScoreTable[b + r]), 1);

    // An empty online slot (a table with fewer than five scores) is no
    // target: nothing is shown rather than a nameless zero.
    if (OnlineAvailable == 1) {
        int o = NextTarget(Score, &OnlineScore[b]);
        SetCol(255, 220, 150, 0.8f);
        if (!ScreenshotMode && !EmptyOnlineSlot(OnlineName[b + o], OnlineScore[b + o]))
            Text(ScreenW / 2 - 128, 16, fstr("%.15s %08d", OnlineName[b + o], OnlineScore[b + o]), 2);
    }
}

//------------------------------------------------------------------------
// [SECTION] New bests
//------------------------------------------------------------------------
// The player's score in the online table of a speed, found by the online
// name (0 when the name is not there), and its place 1..5 (0: absent).
int MyGame::OnlineMine(int speed, int* place) {
    *place = 0;
    std::string me = ShowName();
    size_t end = me.find_last_not_of(' ');
    if (end == std::string::npos || me == "Enter Your Name" || speed < 1 || speed > 4) return 0;
    me = me.substr(0, end + 1);
    for (int k = 0; k < 5; k++) {
        const char* raw = OnlineName[speed * 20 + k];
        std::string name(raw, strnlen(raw, sizeof OnlineName[0]));
        size_t last = name.find_last_not_of(' ');
        name = last == std::string::npos ? std::string() : name.substr(0, last + 1);
        if (name == me) {
            *place = k + 1;
            return OnlineScore[speed * 20 + k];
        }
    }
    return 0;
}

// When a round ends: a score above the best of its speed (which it is
// about to replace) gets the caption and the fanfare.
void MyGame::CheckNewBest() {
    if (Mode != 10) return;
    int s = (int)Score, best = ScoreTable[TableSpeed() * 20];
    if (s <= 0 || s <= best) return;
    NewBestScore = s;
    NewBestOnline = 0;
    NewBestTimer = 1;
    MenuSFX(7, 1);
    Debuglog(fstr("New best: %d on %s (was %d)", s, ListItem(kSpeedLabels, TableSpeed() - 1).c_str(), best));
}

// When a reply comes to the exchange that sent a new local best: the
// player's own entry in that speed's online table went up.
void MyGame::CheckNewOnlineBest() {
    if (OnlineMineBefore < 0) return;
    int before = OnlineMineBefore, place = 0;
    OnlineMineBefore = -1;
    if (!OnlineAvailable) return;
    int now = OnlineMine(OnlineMineSpeed, &place);
    if (now <= before) return;
    NewBestScore = now;
    NewBestOnline = 1;
    NewBestPlace = place;
    NewBestTimer = 1;
    MenuSFX(7, 1.25f);
    Debuglog(fstr("New online best: %d, %s on %s", now, nth(place), ListItem(kSpeedLabels, OnlineMineSpeed - 1).c_str()));
}

// The caption under the end-of-play words for five seconds: the title and
// the score itself, so it never stands in for the score line.
void MyGame::DrawNewBest() {
    const float show = 300;
    NewBestTimer += FrameFactor;
    if (NewBestTimer > show) {
        NewBestTimer = 0;
        return;
    }
    float a = NewBestTimer < 15 ? NewBestTimer / 15 : NewBestTimer > show - 30 ? (show - NewBestTimer) / 30 : 1;
    float pulse = Settings[23] == 1 ? 1 : 1 + 0.06f * Sin(NewBestTimer * 12);
    float cx = ScreenW / 2, y = ScreenH / 2 + 76;
    std::string title = NewBestOnline ? "New online best!" : "New best!";
    std::string detail = NewBestOnline ? fstr("%08d, %s place online", NewBestScore, nth(NewBestPlace))
                                       : fstr("%08d on %s", NewBestScore, ListItem(kSpeedLabels, TableSpeed() - 1).c_str());
    ResetDraw();
    SetSize(1.2f);
    float w = StringWidth(title) + 48;
    SetCol(0, 0, 0, 0.5f * a);
    Rect(cx, y + 14, w, 72);
    ResetDraw();
    SetSize(1.2f * pulse);
    SetGradient(255, 255, 120, a, 255, 160, 40, a);
    Text(cx, y, title, 1);
    ResetDraw();
    SetSize(0.7f);
    SetCol(255, 255, 255, a);
    Text(cx, y + 32, detail, 1);
}
