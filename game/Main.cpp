// Main.cpp - launch, the fixed-step loop, the update and render steps,
// the mode dispatcher and the end-of-play caption.
#include <cstdio>
#include <cstring>
#include <string>

#include "MyGame.h"
#include "ZOLTSys.h"

MyGame ThisGame;

//------------------------------------------------------------------------
// [SECTION] Launch and loop
//------------------------------------------------------------------------
// One loop pass, for hosts that drive the loop themselves.
void Heartbeat() { ThisGame.KeepAlive(); }

// The launch sequence: folders, framework, defaults, files, loop.
void MyGame::Launch(const char* path) {
    // Data comes from the executable's real folder (or a prefix install's
    // share folder); the player's files from a writable portable copy, the
    // user's data folder, or QUILLHOP_HOME.
    std::string why;
    int folderErr = FindFolders(path ? path : ".", why);
    FolderError = folderErr;
    if (!DataOverride.empty()) snprintf(home, sizeof home, "%s", DataOverride.c_str());
    CatchQuitSignals();

    HoldWindowBack();   // first seen in the shape the player left it in
    Begin(kGameNumber, "Quillhop");
    if (ASys.InitFailed) {
        Terminate();
        ExitStatus = 1;
        return;
    }
    Debuglog(fstr("Data folder [%s]", home));
    Debuglog(fstr("Player files in [%s] (%s)", FilesFolder(), why.c_str()));
    if (folderErr)
        Debuglog(fstr("Player files folder cannot be created: %s", FileErrorText(folderErr).c_str()));
    LoadWindowIcon("appicon");
    GameVersion = 1;
    TableCount = 3;
    LoadServerConfig();  // score server and scramble keyword (never logged)
    Smooth(0);
    for (int i = 0; i < 200; i++) Settings[i] = 0;
    Settings[0] = 7;
    Settings[1] = 7;
    Settings[10] = 1;
    Settings[101] = 2;
    KeyDefaults();
    OnlineAvailable = 0;  // before Load: its score exchange may set it
    Load();
    AddDefaultCredits();
    DebugMode = Settings[22];
    LoadTo = 1;
    Mode = 0;
    Overlay = 0;
    RoundSpeed = 0;
    MenuPage = 0;
    MenuZoom = 1.0f;
    FlushGame();
    NextUpdate = 0;
    NextRender = 0;
    BoardTimer = 0;
    BoardPage = 0;
    BoardSlide = 0;
    Save();
    GameLoop();
}

// Runs loop passes until a quit is requested (quit key, window close, a
// quit signal or a window that is gone for good), then finishes any save.
// The platform drives the passes: back to back on the desktop, once per
// display frame in a browser.
void MyGame::GameLoop() {
    GameBreak = 0;
    RunLoop([] { return ThisGame.LoopPass(); }, [] { ThisGame.EndLoop(); });
}

// One pass and the quit checks; false once the loop is to end.
bool MyGame::LoopPass() {
    KeepAlive();
    if (QuitSignalled()) {
        Debuglog(fstr("Quit signal %d", QuitSignalled()));
        GameBreak = 1;
    }
    if (ASys.WindowLost) {
        // Whatever changed is kept before the process ends.
        Save();
        GameBreak = 1;
    }
    return GameBreak == 0;
}

// After the last pass: finish any save, close down.
void MyGame::EndLoop() {
    // Options, redefine and name entry change settings as the player goes
    // and save them only on the way back; any other way out (close button,
    // F4, a quit signal) saves them here instead.
    if (Overlay == 1 || Overlay == 3 || Overlay == 4) {
        Debuglog(fstr("Quit with the %s screen open: saving its changes", ScreenName()));
        Save();
    }
    // A shape or full-screen change alone requests no save: keep it now.
    if (NoteWindowShape()) Save();
    while (SaveStage > 0) SaveBit();
    Terminate();
    if (ASys.WindowLost) {
        fprintf(stderr, "%s: the window could not be re-created (%s); settings and scores were saved\n", GameTitle,
                ASys.WindowError().c_str());
        fflush(stderr);
        ExitStatus = 1;
    }
}

// One loop pass: at most one update and one render, on 16 ms timers while
// focused, a frozen 150 ms cadence while not.
void MyGame::KeepAlive() {
    SFXVol = Settings[0] / 10.0f;
    MusicVol = Settings[1] / 10.0f;
    Overscan = Settings[20] / 50.0f;
    RenderSize = Settings[40] >= 0 && Settings[40] <= 2 ? Settings[40] : 0;
    if (Active == 1) {
        if (Mills() >= NextUpdate) {
            NextUpdate = Mills() + 16;
            Update();
        }
        if (Mills() < NextUpdate - 10000) {
            NextUpdate = Mills() + 16;
            Update();
        }
        if (Mills() >= NextRender) {
            NextRender = Mills() + 16;
            Render();
        }
        if (Mills() < NextRender - 10000) {
            NextRender = Mills() + 16;
            Render();
        }
        if (Paused == 0) MusicHandler();
        // Sleep until the earlier timer falls due instead of spinning on
        // the clock: an idle screen must not burn a core. Mills() counts
        // whole milliseconds, so a wait of due - Mills() never wakes before
        // the timer's millisecond. The four queued music buffers last far
        // longer than one wait.
        int due = NextUpdate < NextRender ? NextUpdate : NextRender;
        int wait = due - Mills();
        if (wait > 16) wait = 16;
        if (wait > 0 && GameBreak == 0) Rest(wait);
        return;
    }
    if (Mills() > NextUpdate) {
        NextUpdate += 150;
        PollInput(Settings[10]);
    }
    if (Mills() < NextUpdate - 10000) {
        NextUpdate = Mills() + 150;
        PollInput(Settings[10]);
    }
    if (Mills() > NextRender) {
        NextRender += 150;
        Render();
    }
    if (Mills() < NextRender - 10000) {
        NextRender = Mills() + 150;
        Render();
    }
    PauseForFocus();
    Rest(150);
}

// A round running when the window loses the focus goes to the pause menu
// at once (one update draws it), so the player who comes back finds the
// round waiting for them rather than running.
void MyGame::PauseForFocus() {
    if (Mode != 10 || Paused != 0 || EndState != 0 || Overlay != 0 || LoadTo > 0) return;
    Paused = 1;
    PauseChoice = 1;
    PauseIdle = 0;
    LockKeys();
    Debuglog("Focus lost: round paused");
    Update();
}

// Settings 30 and 31 hold the windowed size in pixels and 32 full screen
// (1); 0 in all three, as in files from before they were kept, is the
// plain 800 x 600 window.
void MyGame::ShowStartWindow() {
    RestoreWindow(Settings[30], Settings[31], Settings[32]);
    ShowWindow();
    LoadingScreen();
    BufferGame();
    Render();
}

bool MyGame::NoteWindowShape() {
    int w = 0, h = 0, full = 0;
    if (!WindowShape(&w, &h, &full)) return false;
    bool changed = Settings[30] != w || Settings[31] != h || Settings[32] != full;
    Settings[30] = w;
    Settings[31] = h;
    Settings[32] = full;
    return changed;
}

// Frame-time factor for a tick of ms milliseconds (clamped to 5..128).
float MyGame::FrameFactorFor(float ms) {
    if (ms > 128) ms = 128;
    if (ms < 5) ms = 5;
    return ms / 16.666666666666668f;
}

// The update step: factor, poll, loader or modes, save slice, caption.
void MyGame::Update() {
    AnyPointerDown = mdall();
    PrevTick = ThisTick;
    ThisTick = Mills();
    int ms = ThisTick - PrevTick;
    FrameFactor = FrameFactorFor((float)ms);
    MoveX = Joy(1) - Joy(3);
    MoveY = Joy(2) - Joy(0);
    // While a name is typed its letters and digits are text, not hot keys.
    TypingText = Overlay == 4 ? 1 : 0;
    // Fingers on the touch controls read as the round's controls.
    TouchPad(TouchPadWanted() ? 1 : 0);
    PollInput(Settings[10]);
    NoteInputKind();
    ResetDraw();
    if (LoadTo > 0) {
        Loader();
        BufferGame();
        return;
    }
    if (!WatchOnStart.empty() && Mode == 0 && Overlay == 0) {
        std::string name = WatchOnStart;
        WatchOnStart.clear();
        if (!WatchReplay(name) && QuitAfterWatch) {
            ExitStatus = 2;
            GameBreak = 1;
        }
    }
    // Every update that begins in mode 10 belongs to the round and is
    // recorded with what it read: its length, the view and the controls.
    bool roundTick = Mode == 10;
    float w = ScreenW, h = ScreenH;
    int endBefore = EndState;
    GameTickRan = 0;
    LoopTarget();
    if (roundTick) RecordTick(ms, w, h, endBefore);
    if (!StartupTold) {
        StartupTold = 1;
        StartupDone();
    }
    PollOnlineScores();
    PollReplayNet();
    ReturnToWatch();
    SaveBit();
    // A replay being watched runs its own caption clock.
    if (Mode != kWatchMode && AdvanceCaption()) Mode = 1;
    if (EndTimer > 0) DrawEndCaption();
    if (NewBestTimer > 0) DrawNewBest();
    BufferGame();
}

// The caption counts up while it runs (the menu is due after 120 frame
// units) and, once the menu is back, shrinks away three times as fast.
bool MyGame::AdvanceCaption() {
    if (EndState != 0) {
        EndTimer += FrameFactor;
        return EndTimer > 120;
    }
    if (EndTimer > 0) {
        EndTimer -= 3 * FrameFactor;
        if (EndTimer < 0) EndTimer = 0;
    }
    return false;
}

// The render step: draws the last handed-over frame.
void MyGame::Render() { RenderGame(ScreenW, ScreenH); }

// Mode and overlay dispatch, then the particle system.
void MyGame::LoopTarget() {
    TrackBackKeys();
    // A replay's tick moves the particles itself, as the round did.
    bool watching = Mode == kWatchMode;
    if (Overlay == 0) {
        switch (Mode) {
        case 0: DoMenu(); break;
        case 1: LoadMenu(); break;
        case 10:
            if (Paused == 0) {
                DoGame();
                Ingame();
                DoControlsHint();
            } else if (Paused == 1) {
                PauseMenu();
            }
            break;
        case 11:
            LoadGame();
            StartControlsHint();
            break;
        case kWatchMode: DoWatch(); break;
        default: break;
        }
    }
    // Each overlay has its own test so one opened earlier in this tick
    // also runs in this tick.
    if (Overlay == 1) Options();
    if (Overlay == 2) Credits();
    if (Overlay == 3) RedefineKeys();
    if (Overlay == 4) EnterYourName();
    if (Overlay == 5) HowToPlay();
    if (Overlay == 6) WatchScreen();
    LogScreenChange();
    if (!watching) DoParticles();
}

// Blocks every control and pointer until released. A pointer held now
// reads as up from here on until it is let go, so whatever screen comes
// next takes nothing from the press that called it up.
void MyGame::LockKeys() {
    for (int i = 0; i < 100; i++) {
        KeyLatch[i] = 1;
        TouchLatch[i] = 1;
    }
    HoldOverPointers();
    AnyPointerDown = mdall();
}

//------------------------------------------------------------------------
// [SECTION] End-of-play caption
//------------------------------------------------------------------------
// The caption's first (which = 0) or second word for a kind.
const char* MyGame::EndWord(int kind, int which) {
    static const char* const words[][2] = {
        {"Quit", "Game"}, {"Level", "Complete"}, {"Well", "Done"}, {"Time", "Up"},
        {"World", "Complete"}, {"Birdie", "Saved"}, {"Game", "Over"},
    };
    int row = 6;
    switch (kind) {
    case -1: row = 0; break;
    case 2: row = 1; break;
    case 3: row = 2; break;
    case 4: row = 3; break;
    case 5: row = 4; break;
    case 6: row = 5; break;
    default: break;
    }
    return words[row][which ? 1 : 0];
}

// Spinning squares and two sliding words, drawn over the frame.
void MyGame::DrawEndCaption() {
    float cx = ScreenW / 2, cy = ScreenH / 2;
    ResetDraw();
    float s = 2 * EndTimer;
    if (s > 120) s = 120;
    float r = 3 * EndTimer;
    float a = EndTimer / 80 + 0.1f;
    if (a > 0.4f) a = 0.4f;
    bool calm = Settings[23] == 1;
    if (calm) {
        s = 240;
        r = 360;
        a = 0.4f;
    }
    const char* first = EndWord(EndKind, 0);
    const char* second = EndWord(EndKind, 1);
    // Only while the round ends: once the menu is back (the caption still
    // fading out) its keys are live again.
    if (EndState != 0) {
        LockKeys();
        KeyLatch[5] = 50;
    }

    float spin = EndState != 0 ? r : 360 - r;
    SetCol(128, 128, 0, a);
    SetRot(spin);
    Rect(cx, cy, 12 * s);
    SetCol(128, 64, 0, a);
    SetRot(-spin);
    Rect(cx, cy, 10 * s);
    SetCol(0, 0, 0, a);
    SetRot(0);
    Rect(cx, cy, 8 * s);

    ResetDraw();
    SetSize(1.5f);
    float o = (EndTimer - 20) * 32;
    if (o > 0 || calm) o = 0;
    Text(0.4f * ScreenW - o, cy - 24, first, 1);
    Text(0.6f * ScreenW + o, cy + 24, second, 1);
}
