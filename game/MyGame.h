// MyGame - the game "Quillhop": one class holding every game field.
//
// Every screen is one method that queues its drawing and reads its input
// once per tick; state that outlives a tick lives here in fixed-size
// fields. Nothing of the game state is allocated on the heap.
//
// Index (one source file per area)
//   [SECTION] Shell, loop and loader   (Main.cpp, Loader.cpp)
//   [SECTION] Gameplay                 (Field.cpp, Player.cpp, Rows.cpp, Insects.cpp, Particles.cpp)
//   [SECTION] Replays                  (ReplayRun.cpp; the file format in Replay.cpp)
//   [SECTION] Persistence and scores   (SaveFiles.cpp, Scoreboards.cpp, OnlineScores.cpp)
//   [SECTION] Front end                (MenuWidgets.cpp, TitleMenu.cpp, OptionsScreen.cpp,
//                                       RedefineScreen.cpp, NameEntry.cpp, CreditsScreen.cpp, PauseMenu.cpp)
#pragma once

#include <string>
#include <vector>

#include "Replay.h"
#include "ZOLTCore.h"

// Deployment constants of this game (see Data/<n>/server.cfg for the
// online exchange's settings).
constexpr int kGameNumber = 11;

class MyGame : public ZOLTCore {
public:
    //--------------------------------------------------------------------
    // [SECTION] Shell, loop and loader
    //--------------------------------------------------------------------
    float ScreenW = 800, ScreenH = 600;
    int Settings[200] = {0};
    int KeyLatch[100] = {0};
    int TouchLatch[100] = {0};
    float FrameFactor = 1;
    int PrevTick = 0, ThisTick = 0;
    int AnyPointerDown = 0;
    float MoveX = 0, MoveY = 0;
    int Mode = 0;
    int Overlay = 0;
    int Paused = 0;
    int EndState = 0, EndKind = 0;
    float EndTimer = 0;

    void Launch(const char* path);
    void GameLoop();
    bool LoopPass();
    void EndLoop();
    void KeepAlive();
    void PauseForFocus();
    void Update();
    void Render();
    void LoopTarget();
    void LockKeys();
    // Applies one tick's clamped frame-time factor for a tick of ms milliseconds.
    static float FrameFactorFor(float ms);
    // Draws the end-of-play caption on top of the frame.
    void DrawEndCaption();
    // Runs the caption's clock for one tick; true once it has run its
    // course (the round is over and the menu is due).
    bool AdvanceCaption();
    // The caption's two words for a caption kind.
    static const char* EndWord(int kind, int which);

    void Loader();
    void LoadingScreen();
    // Restores the saved window shape, shows the window and puts the
    // loading picture in it (the start-up score exchange waits behind it).
    void ShowStartWindow();
    // Copies the window's shape into Settings 30..32; true when it changed.
    bool NoteWindowShape();

    //--------------------------------------------------------------------
    // [SECTION] Gameplay
    //--------------------------------------------------------------------
    int RoundSpeed = 0;
    // Rounds started; lives in the settings block so the score file keeps it.
    int& PlayCount = Settings[100];
    float Score = 0;
    float ShownScore = 0;
    // Highlighted pause-menu item: 0 quit, 1 resume, 2 options.
    int PauseChoice = 0;

    // The creature. State: 0 playing, 1 caught at a gate, 2 struck.
    struct PlayerRecord {
        float X, Y, HopAngle, Facing, WalkFrame, Footing, State, DoneTimer;
    };
    PlayerRecord Player = {};
    float RowCount = 0;
    float GateTimer = 0, ActiveGate = 0, GateWarned = 0, ShotSlot = 0;
    float LauncherTimer = 0, NextVolley = 0, VolleySlot = 0, SpiralDir = 0;
    float LastScreenW = 0, LastScreenH = 0;

    // Pools: ten floats per element, an element is free while field 0 is 0.
    // The object table is kept as three arrays (rows, gate shots, fireballs).
    static constexpr int kInsectSlots = 10;
    static constexpr int kRowSlots = 3;
    static constexpr int kShotSlots = 16;
    static constexpr int kFireballSlots = 50;
    static constexpr int kParticleSlots = 256;
    enum InsectField { InKind, InX, InY, InTargetX, InTargetY, InPhase, InPhaseSpeed, InLife, InHue = 9 };
    enum RowField { RowInUse, RowAngle, RowSpeed, RowPlatX };
    enum ShotField { ShotFrame, ShotX, ShotY, ShotVX, ShotVY, ShotRot, ShotSpin, ShotAge = 8 };
    enum FireballField { FbInUse, FbX, FbY, FbVX, FbVY };
    // A pop-up (type 99) keeps the number it shows in PtFrame.
    enum ParticleField { PtType, PtX, PtY, PtVX, PtVY, PtRot, PtSpin, PtOpacity, PtHue, PtFrame };
    float Insects[kInsectSlots][10] = {};
    float Rows[kRowSlots][10] = {};
    float Shots[kShotSlots][10] = {};
    float Fireballs[kFireballSlots][10] = {};
    float Particles[kParticleSlots][10] = {};

    // The controls the round reads this tick (right, left, hop), in the
    // steps a replay records them in. DoGame reads them from the devices,
    // unless a replay supplies them (InFromReplay).
    float InRight = 0, InLeft = 0, InHop = 0;
    int InFromReplay = 0;
    // 1 once DoGame ran in this update (0 while paused or under an overlay).
    int GameTickRan = 0;

    void FlushGame();
    void LoadGame();
    // The round's set-up after the clearing: creature, gates, rows, music.
    void SetUpRound();
    void DoGame();
    void Ingame();
    // Touch controls: on while a round is in play, drawn for touch players.
    bool TouchPadWanted() const;
    void DrawTouchPad();
    bool PlayerTraceOn();
    int PlayerTrace = -1;     // QH_PLAYER_LOG: -1 not read yet
    float TracedX = 0;        // x last written by the trace
    void EndGame(int kind);
    void Buzzy(float x, float y, int kind);
    void Gimme(int points, float x, float y);
    void Gimme(int points, float x, float y, float hue);
    void ThrowParticle(float x, float y, float hue, int colourRow, int type, float angle, float speed);
    void DoParticles();
    void MakePlatBG();
    void AddPlatBG();
    // Steps of the game tick, in the order DoGame runs them.
    float RowGap() const { return ScreenH / (RowCount + 1); }
    float RowY(int row) const { return (row + 1) * RowGap(); }
    void DrawBackdrop();
    void DoLauncher();
    void DoInsects();
    void DoPlayer();
    // Runs the gate clock; returns the blink flag of the active gate.
    int DoGateClock();
    void DoRows(int blink);
    void LaunchShot(float x, float y, float vx);
    void DoShots();
    void DoFireballs();
    void DoRoundEnd();

    //--------------------------------------------------------------------
    // [SECTION] Replays
    //--------------------------------------------------------------------
    // Every round is recorded from its set-up on: the generator state and
    // view it starts from, then per update tick its length, view and the
    // controls read. A round that beats the local best of its speed is
    // kept as Replays/Best_<S>.qhr, written by the staged save.
    static constexpr int kWatchMode = 12;   // Mode while a replay plays
    replay::Writer Recorder;
    uint32_t RoundTicks = 0;
    // Replays waiting for the staged save: the round just played as
    // Replays/Last_<S>.qhr and, after a new best, Replays/Best_<S>.qhr.
    struct PendingReplay {
        std::string Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<PendingReplay> ReplayPending;
    static std::string BestReplayName(int speed);
    static std::string LastReplayName(int speed);
    // The header of a round starting now (generator state, view, speed).
    replay::Header RoundHeader();
    // Adds this update's tick to the recording (update ticks in mode 10).
    void RecordTick(int ms, float w, float h, int endStateBefore);
    // Logs the round's end and keeps its replay when it is a new best.
    void EndOfRound();

    // Playback: the replay's bytes, its reader and the state it restores.
    std::vector<uint8_t> PlaybackBytes;
    replay::Reader Playback;
    std::string PlaybackName;
    int PlaybackDone = 0;
    // Sets the round up as the replay recorded it; false (Why set) for a
    // file that cannot be played.
    bool StartReplay(const uint8_t* data, size_t size, std::string& why);
    // One recorded tick: 0 more to come, 1 the round is over at its last
    // tick, -1 refused (why says what).
    int StepReplay(std::string& why);
    struct ReplayVerdict {
        bool Ok = false;
        std::string Why;
        uint32_t Score = 0, Ticks = 0;
        replay::Header Head;
    };
    // Plays the file through without drawing anything the checks need:
    // bounds, tick lengths, then the round, which must end at its last
    // tick with the score it claims.
    ReplayVerdict VerifyReplay(const uint8_t* data, size_t size);
    // Plays a replay file of the player's folder (e.g. "Replays/Best_2.qhr")
    // in the running game, with its caption and Escape/Back to leave; false
    // (one log line) when the file is missing, damaged or foreign.
    bool WatchReplay(const std::string& name);
    // Mode 12: one tick of the replay being watched.
    void DoWatch();
    void LeaveWatch(const char* why);
    // A replay to watch as soon as the game has loaded, and whether the
    // game ends with it (the verifier's "play"); a Data folder that
    // overrides the one found beside the program.
    std::string WatchOnStart;
    int QuitAfterWatch = 0;
    std::string DataOverride;

    //--------------------------------------------------------------------
    // [SECTION] Persistence and scores
    //--------------------------------------------------------------------
    int TableCount = 3;
    int BoardTimer = 0, BoardPage = 0;
    float BoardSlide = 0;
    int OnlineAvailable = 0;
    // Set once the panel has shown the online page of the latest reply.
    int OnlinePageShown = 0;
    int SaveStage = 0;
    int SaveCheck = 0;
    // Local tables: block s*20 per speed s (0..4 top five, 5..9 last five).
    int ScoreTable[22000] = {0};
    // Online best five per speed, indexed like ScoreTable (s*20 + k).
    int OnlineScore[100] = {0};
    char OnlineName[100][16] = {{0}};
    // Score server of this deployment (Data/<n>/server.cfg); empty host
    // means no online exchange.
    char ServerHost[256] = {0};
    int ServerPort = 80;
    // 1 while the file being written by the staged save opened fine.
    int SaveFileOK = 0;
    // errno of the first failure of the file being saved (0: none so far).
    int SaveError = 0;
    // errno of the player's folder creation at start-up (0: it exists).
    // A save into a folder that could not be made fails for that reason.
    int FolderError = 0;
    // The note shown once per run when a save fails, and its time left in
    // frame units.
    char SaveNote[160] = {0};
    int SaveNoteShown = 0;
    float SaveNoteTimer = 0;
    // Ends one file of the staged save: close, then replace the old file or
    // keep it, remove the part file and note the failure.
    // True when the new file is in place.
    bool FinishSaveFile(const char* what, const std::string& final, long long size);
    // Shows text as the note (once per run: later calls are ignored).
    void ShowSaveNote(const char* text);
    // Notes, once, that the player's files cannot outlast this run.
    void CheckStorage();
    int StorageNoted = 0;
    void DrawSaveNote();

    // Reads the deployment config: server host and port, scramble keyword.
    void LoadServerConfig();
    // Interprets the config text (host=, port=, keyword= lines).
    void ApplyServerConfig(const std::string& text);
    // "Save_<n>_<title>.sav" with the title's unsafe characters replaced.
    std::string ScoreFileName();
    // The identity's check (entry 27) and the copy's check (entry 127).
    static int IdentityCheck(int a, int b, int c);
    static int IdentityCopyCheck(int a, int b, int c);
    // Speed used for the tables: SpeedChoice, forced into 1..TableCount.
    int TableSpeed();
    // The record text sent to the score server, before scrambling.
    std::string ScoreRecord(int extra);
    // Fills the online tables from the framed reply text.
    void ParseOnlineScores(const std::string& reply);
    // 1 while a score exchange runs; its reply is applied when it comes.
    int OnlinePending = 0;
    // Applies the reply of the running exchange once it has ended (called
    // by every update; the desktop's reply is there at once).
    void PollOnlineScores();

    // Rounds on the score service. The best round of a speed goes up after
    // the exchange that follows a new local best (same record); an online
    // round comes down when the player asks to watch it. One request runs
    // at a time, after the exchange: 0 none, 1 waiting for its turn,
    // 2 running.
    static constexpr int kReplayNetMax = 64 << 10;
    int UploadState = 0, UploadSpeed = 0;
    int DownloadState = 0, DownloadSpeed = 0, DownloadRank = 0;
    // The scrambled record of the last exchange, sent again with the upload.
    std::string LastRecord;
    // The server as a request names it ("name" or "name:port").
    std::string ServerAddress();
    // Queues the upload of Replays/Best_<speed>.qhr (only with an online
    // name, a server and a keyword).
    void QueueReplayUpload(int speed);
    // Queues the download of online rank k (1..5) of speed s; the round is
    // watched once it is saved.
    void QueueReplayDownload(int speed, int rank);
    // Starts the next queued request once the line is free and applies
    // replies as they come (called by every update).
    void PollReplayNet();
    void StartReplayUpload();
    void StartReplayDownload();
    void FinishUpload(const std::string& reply);
    void FinishDownload(const std::string& reply);
    // Applies a reply holding online tables (exchange or upload) and logs
    // what came.
    void ApplyOnlineReply(const std::string& reply);
    // Writes bytes as name in the player's folder the crash-safe way (part
    // file, then replace), leaving the staged save's open file alone; ""
    // done, else the reason.
    std::string SaveRoundFile(const std::string& name, const std::string& bytes);
    // "" when bytes can be a round file (size, magic), else the reason.
    static std::string ReplayBytesProblem(const std::string& bytes);

    // The watch screen (overlay 6): the player's best round and the online
    // top five of a speed, each to be watched.
    int WatchSpeed = 1, WatchRow = 0;
    char WatchNote[96] = {0};
    float WatchNoteTimer = 0;
    // Set while a watched round plays, so the screen returns after it.
    int WatchReturn = 0;
    // Opens the watch screen again once a round started from it has ended.
    void ReturnToWatch();
    void OpenWatch();
    void WatchScreen();
    // The file of a watch row (row 0 own best, 1..5 online ranks).
    static std::string WatchFile(int speed, int row);
    // Watches the row's round: a local file at once, an online one after
    // its download.
    void WatchChosen(int row);
    // Plays a round file; false (with the reason noted) when it cannot.
    bool StartWatch(const std::string& file);
    void SetWatchNote(const char* text);
    // Where the watch button of the scoreboard panel sits.
    void WatchButtonSpot(float* x, float* y) const;
    std::string WatchKeyName();

    void Save();
    void SaveBit();
    void Load();
    void KeyDefaults();
    std::string ShowName();
    void HandleDefaultScoreboards();
    void DisplayScoreboard();
    void DefaultScoreDisplay(int mode);
    void SendScores(int extra);

    //--------------------------------------------------------------------
    // [SECTION] Front end
    //--------------------------------------------------------------------
    int MenuPage = 0;
    float MenuZoom = 1;
    // The speed selected in the choice list lives in the settings block.
    int& SpeedChoice = Settings[101];
    int PointerStart = 0;
    int StartupTold = 0;   // 1 once the host heard the game is past loading
    float MenuListY = 0;
    int OptionY = 0, OptionScroll = 0, OptionChoice = 0, OptionCount = 0;
    // Each option entry's place in the list before scrolling, this tick.
    static constexpr int kOptionEntries = 32;
    int OptionEntryY[kOptionEntries] = {0};
    int StartChoice = 0;
    int SpinAngle = 0;
    int DragAnchorY = 0;
    int RedefRow = -1, RedefCol = 0;
    int CaptureDelay = 0, TestTimer = 0, CaptureTimeout = 0;
    static constexpr int kCreditLines = 1024;
    std::string CreditLines[kCreditLines];
    int CreditCount = 0;
    float CreditScroll = 0, CreditPhase = 0;
    int PauseIdle = 0, PauseSlide = 0;
    // The last menu sound requested (pitch -1 = random), so screens can be
    // checked without an audio device; MenuSFX records, then plays.
    int LastSfx = -1, SfxCount = 0;
    float LastSfxPitch = 0;
    void MenuSFX(int n);
    void MenuSFX(int n, float pitch);
    // Start-menu row: each button's centre x, drawn radius and hit radius
    // (the pointer is on a button within it) for a view width and highlight.
    static constexpr float kStartHitRim = 4;
    struct StartSpot {
        int Button;
        float X, DrawR, HitR;
    };
    static void StartLayout(float screenW, int choice, StartSpot spots[4]);
    // The button a pointer at (px, py) presses on the row at height y: the
    // one whose centre is nearest among those whose circle holds it; 9 for
    // none. Overlapping circles therefore never let one icon take another's tap.
    static int StartHit(const StartSpot spots[4], float y, float px, float py);
    // Redefinition grid: the control of a cell (-1 "Test", -2 "Save").
    static int RedefTarget(int row, int col);
    static int RedefLastCol(int row);
    // The cursor cell of the diagram part under a pointer, if any.
    static bool RedefCellAt(float cx, float cy, float px, float py, int* row, int* col);
    void LeaveRedefine();
    // Name entry: the 6-bit code of name cell i (0..11) and its update.
    int NameCell(int i) const;
    void SetNameCell(int i, int code);
    // Name entry: the cell code of a typed character (-1: none), whether
    // all cells are blank, leaving for the options screen, one symbol.
    int NameCodeFor(unsigned codepoint);
    bool NameBlank() const;
    int NameTypedEnd = 0;  // 1 once typing has filled the last cell
    void LeaveNameEntry();
    void DrawSymbol(float x, float y, int code);

    // The screen in front now ("title", "speed", "options", "credits",
    // "redefine", "name", "howto", "round", "pause", "setup"); a log line names
    // each new one, so outside drivers can wait for screen changes.
    const char* ScreenName() const;
    void LogScreenChange();
    void ScreenHeading(const char* title, const char* hint, float hintY);
    const char* LoggedScreen = nullptr;
    int LoggedChoice = 0;

    // Menu navigation: control n (0..3 directions, 10 confirm) with the
    // fixed keys added (arrows, Enter), so rebinding a control never takes
    // them away from the menus.
    float MenuJoy(int control);
    // Escape and Backspace leave screens. A press of either counts only
    // when both were quiet for kBackSettle frame units before it on the
    // screen now showing, so neither a burst of taps that cleared a name
    // nor key repeat runs on through the screens behind it. "Back keys
    // ready" is logged each time the quiet spell is over.
    static constexpr float kBackSettle = 15;
    float BackQuiet = 0;
    int BackWasDown = 0, BackFresh = 0;
    void TrackBackKeys();
    // Play key n (97 Backspace, 99 Escape) as a back press: 0 unless fresh.
    int BackKey(int n);
    // Control 8 or 9 above 0.5; Escape and Backspace, bound there by
    // default, make it count only as a fresh back press.
    bool BackControl(int control);

    void Menu_Default(std::string labels, std::string descriptions);
    void AddOptionLabel(std::string text);
    int AddToggleOption(int setting, int icon, std::string label, std::string offText, std::string onText);
    int AddLinearOption(int setting, int icon, std::string label, int max);
    void FollowDrag();
    void Menu_Background();
    void DoMenu();
    void Menu_Start();
    void LoadMenu();
    void Options();
    void OptionsList();
    void RedefineKeys();
    void EnterYourName();
    void AddCredits(std::string line);
    void AddDefaultCredits();
    void Credits();
    void PauseMenu();

    //--------------------------------------------------------------------
    // [SECTION] How to play and new bests (HowToPlay.cpp, Scoreboards.cpp)
    //--------------------------------------------------------------------
    // The speeds' names and what each means, in list order.
    static constexpr const char* kSpeedLabels = "Slow|Normal|Fast";
    static constexpr const char* kSpeedNotes = "For learning the ropes|Just right|When you feel like a challenge";
    // Entry i (from 0) of a '|'-separated list, trimmed; "" past its end.
    static std::string ListItem(const std::string& list, int i);
    // The device the player used last, so hints name its controls.
    enum InputKindId { kKeyboard = 0, kController = 1, kTouch = 2 };
    int InputKind = kKeyboard;
    void NoteInputKind();
    // The two lines of the controls hint for a device ("Walk: ...",
    // "Hop: ..."), from the bindings in force.
    std::string ControlsHint(int kind, int line);
    // The first-round hint: shown in rounds until the player has walked
    // and hopped in one (then Settings[kHintDone] = 1 and it fades away).
    static constexpr int kHintDone = 45;
    int HintWalked = 0, HintHopped = 0, HintLogged = 0;
    float HintAlpha = 0;
    void StartControlsHint();
    void DoControlsHint();
    // Overlay 5: the "How to Play" screen, opened from Options.
    void HowToPlay();
    // A round that beat the best of its speed: a caption and a sound at its
    // end, and again when the online table takes the new score.
    int NewBestScore = 0, NewBestOnline = 0, NewBestPlace = 0;
    float NewBestTimer = 0;
    // The player's best in the online table of the round's speed before the
    // exchange that sends a new local best (-1: none sent).
    int OnlineMineBefore = -1, OnlineMineSpeed = 0;
    int OnlineMine(int speed, int* place);
    void CheckNewBest();
    void CheckNewOnlineBest();
    void DrawNewBest();
};

extern MyGame ThisGame;

// One loop pass (for hosts that drive the loop themselves).
void Heartbeat();
