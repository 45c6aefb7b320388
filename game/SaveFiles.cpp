// SaveFiles.cpp - the settings file and the score file: the staged save,
// loading with its identity and running checks, the default key bindings
// and the stored online name.
//
// Notes: a save never destroys the previous files. Each file is written
// under a ".part" name and renamed over the old file only when it is
// complete (exact size, synced), so a crash or a failed write at any stage
// leaves the last good file in place. Stages, sizes and layout are those
// of the file format.
#include <cerrno>
#include <cstdio>
#include <string>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Constants of the file format
//------------------------------------------------------------------------
namespace {

constexpr int kScoreEntries = 22000;
constexpr int kSettingsBytes = 1124 * 4;     // 100 settings + 16 x 64 bindings
constexpr int kScoreFileBytes = 22697 * 4;   // 100 + 1 + 22000 + 595 + 1
constexpr int kBulkPerStage = 1100;
// Values below this were not in the file (a short read gives -37171).
constexpr int kMissingBelow = -37170;

// Moduli of the user identity's check, one per position.
constexpr int kIdMod[3] = {39119, 52711, 81637};
// Moduli of the running checks over the score file's parts 1 and 3.
constexpr int kCheckModA = 49979693;
constexpr int kCheckModB = 67867979;

const char* const kSettingsName = "Settings.sav";
const char* const kPartSuffix = ".part";

// A true modulo: the result is in 0..m-1 for negative values too.
int PosMod(long long v, int m) {
    long long r = v % m;
    if (r < 0) r += m;
    return (int)r;
}

// The single-digit factors of the running checks.
struct CheckFactors {
    int k1, k2, k3, g;
};

CheckFactors FactorsFor(int id24, int id25, int game) {
    return {PosMod(id24, 7) + 2, PosMod(id25, 5) + 3, PosMod(game, 6) + 1, game};
}

// Folds one settings entry v at index i into part 1's check.
int FoldA(int check, int v, int i, const CheckFactors& f) {
    long long c = (long long)check + ((long long)v + f.g) * f.k1 + ((long long)i + f.k2) * f.k3;
    return PosMod(c, kCheckModA);
}

// Folds one non-zero score entry v at index i into part 3's check.
int FoldB(int check, int v, int i, const CheckFactors& f) {
    long long c = (long long)check + ((long long)v + f.g) * f.k1 + ((long long)i + f.k3) * f.k2;
    return PosMod(c, kCheckModB);
}

// Allowed range of the settings the game reads; a value outside it (a
// garbage file) keeps the default.
bool SettingInRange(int entry, int v) {
    switch (entry) {
    case 0: case 1: case 20: return v >= 0 && v <= 10;
    case 10: case 13: case 22: case 23: case 32: return v == 0 || v == 1;
    case 30: case 31: return v == 0 || (v >= 160 && v <= 16384);   // window size
    case 40: return v >= 0 && v <= 2;                               // render size
    default: return true;
    }
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] File names and replacing files
//------------------------------------------------------------------------
// "Save_<n>_<title>.sav": space and " # $ % & + , < > ? ^ ` { | } become
// "_", bytes 128..255 are dropped.
std::string MyGame::ScoreFileName() {
    std::string title;
    for (const char* p = GameTitle; *p && p < GameTitle + sizeof GameTitle; p++) {
        unsigned char c = (unsigned char)*p;
        if (c >= 128) continue;
        switch (c) {
        case ' ': case '"': case '#': case '$': case '%': case '&': case '+': case ',':
        case '<': case '>': case '?': case '^': case '`': case '{': case '|': case '}':
            title += '_';
            break;
        default: title += (char)c; break;
        }
    }
    return std::string(fstr("Save_%i_%s.sav", GameNum, title.c_str()));
}

// Closes the part file and renames it over final when it is complete and
// every write, the flush and the sync worked. Otherwise the previous file
// stays, the part file goes, and the player is told once per run.
bool MyGame::FinishSaveFile(const char* what, const std::string& final, long long size) {
    std::string part = final + kPartSuffix;
    int closed = CloseFile();
    if (SaveFileOK && closed == 0 && SaveError == 0) {
        int rc = ReplaceFile(part, final, size);
        if (rc == 0) return true;
        SaveError = rc == 2 ? FileError() : 0;
        if (rc == 1) Debuglog(fstr("Save: [%s] incomplete, previous file kept", final.c_str()));
        if (rc == 2) Debuglog(fstr("Save: [%s] could not be replaced, previous file kept", final.c_str()));
    } else {
        if (SaveError == 0) SaveError = closed ? closed : FileError();
        Debuglog(fstr("Save: [%s] not written, previous file kept", final.c_str()));
    }
    RemoveFile(part);
    // A file in the folder that start-up could not create is missing its
    // folder: the reason is the folder's, the one the log gave then.
    if (FolderError != 0 && (SaveError == ENOENT || SaveError == ENOTDIR)) SaveError = FolderError;
    std::string why = SaveError ? FileErrorText(SaveError) : std::string("incomplete file");
    ShowSaveNote(fstr("%s could not be saved: %s", what, why.c_str()));
    return false;
}

void MyGame::ShowSaveNote(const char* text) {
    if (SaveNoteShown) return;
    SaveNoteShown = 1;
    SaveNoteTimer = 300;
    snprintf(SaveNote, sizeof SaveNote, "%s", text);
    Debuglog(fstr("Note shown: %s", SaveNote));
}

// Where files live only for the session unless a store keeps them (a
// browser), a store that fails is told once; play goes on either way.
void MyGame::CheckStorage() {
    if (StorageNoted) return;
    std::string why = StorageTrouble();
    if (why.empty()) return;
    StorageNoted = 1;
    Debuglog(fstr("Save: [storage] %s", why.c_str()));
    ShowSaveNote(fstr("Settings and scores will not be kept: %s", why.c_str()));
}

// The failed-save note, across the top of the screen (clear of the menus),
// while its timer runs.
void MyGame::DrawSaveNote() {
    if (SaveNoteTimer <= 0) return;
    SaveNoteTimer -= FrameFactor;
    if (SaveNoteTimer < 0) SaveNoteTimer = 0;
    ResetDraw();
    Depth(0.2f);
    SetCol(0, 0, 0, 0.75f);
    Rect(ScreenW / 2, 26, ScreenW, 40);
    SetCol(255, 208, 96);
    Text(ScreenW / 2, 26, SaveNote, 1);
    ResetDraw();
}

//------------------------------------------------------------------------
// [SECTION] Identity
//------------------------------------------------------------------------
// Check of the identity (entries 24..26 -> entry 27).
int MyGame::IdentityCheck(int a, int b, int c) {
    return PosMod(a, kIdMod[0]) + PosMod(b, kIdMod[1]) + PosMod(c, kIdMod[2]);
}

// Check of the identity's copy (entries 124..126 -> entry 127): the same
// moduli in a rotated order.
int MyGame::IdentityCopyCheck(int a, int b, int c) {
    return PosMod(a, kIdMod[1]) + PosMod(b, kIdMod[2]) + PosMod(c, kIdMod[0]);
}

//------------------------------------------------------------------------
// [SECTION] Staged save
//------------------------------------------------------------------------
// Requests a save; a save in progress starts again from the beginning.
void MyGame::Save() { SaveStage = 1; }

// One step of the staged save (about sixty updates in all), with the
// spinning indicator in the bottom-right corner.
void MyGame::SaveBit() {
    CheckStorage();
    DrawSaveNote();
    if (SaveStage <= 0) return;

    float x = ScreenW - 24, y = ScreenH - 24;
    ResetDraw();
    Depth(0.5f);
    SetCol(255, 255, 255, 0.5f);
    SetRot(SaveStage * 2.0f);
    Rect(x, y, 12, 12);
    SetCol(0, 0, 0, 0.5f);
    Depth(0.7f);
    SetRot(-SaveStage * 3.0f);
    Rect(x, y, 10, 10);
    float q = SaveStage * 4.0f;
    SetCol(255, 0, 0, 0.75f);
    Depth(0.3f);
    Rect(x + Sin(3 * q) * 16, y - Cos(q) * 16, 6, 6);
    SetCol(0, 255, 0);
    Depth(0.6f);
    Rect(x + Sin(3 * q + 120) * 16, y - Cos(q + 120) * 16, 6, 6);
    SetCol(0, 0, 255);
    Depth(0.9f);
    Rect(x + Sin(3 * q + 240) * 16, y - Cos(q + 240) * 16, 6, 6);

    SaveStage++;
    int s = SaveStage;
    if (s == 2) {
        SaveFileOK = WriteFile(std::string(kSettingsName) + kPartSuffix);
        SaveError = SaveFileOK ? 0 : FileError();
    } else if (s == 3) {
        NoteWindowShape();
        for (int i = 0; i < 100; i++) WriteInt(Settings[i]);
    } else if (s >= 10 && s <= 25) {
        int control = s - 10;
        for (int row = 0; row < 64; row++) WriteInt(KeyValue(control, row));
    } else if (s == 27) {
        FinishSaveFile("Settings", kSettingsName, kSettingsBytes);
        SaveFileOK = 0;
    } else if (s == 29) {
        SaveFileOK = WriteFile(ScoreFileName() + kPartSuffix);
        SaveError = SaveFileOK ? 0 : FileError();
    } else if (s == 30) {
        CheckFactors f = FactorsFor(Settings[24], Settings[25], GameNum);
        SaveCheck = 0;
        for (int i = 100; i < 200; i++) {
            SaveCheck = FoldA(SaveCheck, Settings[i], i, f);
            WriteInt(Settings[i]);
        }
        WriteInt(SaveCheck);
        SaveCheck = 0;  // part 3's check starts afresh
    } else if (s >= 31 && s <= 59) {
        CheckFactors f = FactorsFor(Settings[24], Settings[25], GameNum);
        BulkClear();
        int from = (s - 31) * kBulkPerStage;
        for (int i = from; i < from + kBulkPerStage && i < kScoreEntries; i++) {
            int v = ScoreTable[i];
            if (v != 0) SaveCheck = FoldB(SaveCheck, v, i, f);
            BulkInt(v);
            if (i % 37 == 1) {
                BulkInt(SaveCheck);
                SaveCheck = 0;
            }
        }
        BulkWrite();
    } else if (s == 61) {
        WriteInt(SaveCheck);
        FinishSaveFile("Scores", ScoreFileName(), kScoreFileBytes);
        SaveFileOK = 0;
        if (ReplayPending.empty()) SaveStage = 0;
    } else if (s >= 62 && !ReplayPending.empty()) {
        // The round's replays, replaced like the files above: one stage
        // writes a replay, the next puts it in place.
        const PendingReplay& r = ReplayPending.front();
        if (s % 2 == 0) {
            MakeFolder("Replays");
            SaveFileOK = WriteFile(r.Name + kPartSuffix);
            SaveError = SaveFileOK ? 0 : FileError();
            WriteBytes((char*)r.Bytes.data(), (int)r.Bytes.size());
        } else {
            if (FinishSaveFile("Replay", r.Name, (long long)r.Bytes.size()))
                Debuglog(fstr("Replay: [%s] kept, %d bytes", r.Name.c_str(), (int)r.Bytes.size()));
            SaveFileOK = 0;
            ReplayPending.erase(ReplayPending.begin());
            if (ReplayPending.empty()) SaveStage = 0;
        }
    } else if (s >= 62) {
        SaveStage = 0;
    }
}

//------------------------------------------------------------------------
// [SECTION] Loading
//------------------------------------------------------------------------
// Loads the settings and score files with their checks, renews a missing
// identity and ends with an online score exchange.
void MyGame::Load() {
    Debuglog("Load Settings");
    // A part file is what a save left when it was cut short: never newer
    // good data, so it goes.
    RemoveFile(std::string(kSettingsName) + kPartSuffix);
    RemoveFile(ScoreFileName() + kPartSuffix);
    for (int speed = 1; speed <= 3; speed++) {
        RemoveFile(BestReplayName(speed) + kPartSuffix);
        RemoveFile(LastReplayName(speed) + kPartSuffix);
    }
    // No file yet is a first run, not an error.
    bool haveSettings = FileExists(kSettingsName) != 0;
    if (!haveSettings) Debuglog("No settings yet, using defaults");
    if (haveSettings && ReadFile(kSettingsName)) {
        for (int i = 0; i < 100; i++) {
            int v = ReadInt();
            if (v >= kMissingBelow && SettingInRange(i, v)) Settings[i] = v;
        }
        // A control's rows rebuild its bindings only when all 64 were in
        // the file: rows cut short would push out its defaults with
        // nothing in their place (a file cut in the block left the hop
        // control unbound).
        for (int control = 0; control < 16; control++) {
            int rows[64];
            int start = FilePos();
            for (int& v : rows) v = ReadInt();
            if (start < 0 || FilePos() - start != 64 * 4) continue;
            for (int v : rows)
                if (v >= kMissingBelow) SetKey(control, v);
        }
        CloseFile();
    }

    if (IdentityCheck(Settings[24], Settings[25], Settings[26]) != Settings[27]) {
        printf("A");
        fflush(stdout);
        Settings[24] = Settings[25] = Settings[26] = 0;
    }

    Debuglog("Load Scores");
    bool damaged = false;
    bool haveScores = FileExists(ScoreFileName()) != 0;
    if (!haveScores) Debuglog("No scores yet, starting with empty tables");
    if (haveScores && ReadFile(ScoreFileName())) {
        CheckFactors f = FactorsFor(Settings[24], Settings[25], GameNum);
        for (int i = 100; i < 200; i++) {
            int v = ReadInt();
            if (v >= kMissingBelow) Settings[i] = v;
        }
        ReadInt();  // check A: written, not verified
        int check = 0;
        for (int i = 0; i < kScoreEntries; i++) {
            int v = ReadInt();
            ScoreTable[i] = v;
            if (v != 0) check = FoldB(check, v, i, f);
            if (i % 37 == 1) {
                int stored = ReadInt();
                if (stored != check && !damaged) {
                    Debuglog("Checksum Error");
                    damaged = true;
                }
                check = 0;
            }
        }
        ReadInt();  // final check: written, not verified
        CloseFile();
    }

    if (Settings[24] == 0 && Settings[25] == 0 && Settings[26] == 0) {
        Debuglog("Reset User");
        SeedRnd();
        for (int i = 0; i < 100; i++) Rnd(10);
        Settings[24] = Date_Year() * 10000 + Date_Month() * 100 + Date_Day();
        Settings[25] = Time_Hour() * 10000 + Time_Minute() * 100 + Time_Second();
        Settings[26] = (int)(Rnd(1000, 9999) + (Mills() % 1000) * 10000);
        Settings[27] = IdentityCheck(Settings[24], Settings[25], Settings[26]);
    }

    if (damaged) {
        Debuglog("Clearing Scoreboard");
        for (int i = 100; i < 200; i++) Settings[i] = 0;
        for (int i = 0; i < kScoreEntries; i++) ScoreTable[i] = 0;
    }

    Settings[124] = Settings[24];
    Settings[125] = Settings[25];
    Settings[126] = Settings[26];
    Settings[127] = IdentityCopyCheck(Settings[124], Settings[125], Settings[126]);

    // The speed chooses a table block: anything but a valid speed is 1.
    if (Settings[101] < 1 || Settings[101] > TableCount || Settings[101] > 4) Settings[101] = 1;

    std::string id = Strip(SixDigitString(Settings[24], Settings[25], Settings[26]));
    Debuglog(fstr("User ID '%s'", id.c_str()));
    int b = Settings[101] * 20;
    Debuglog(fstr("Scores: [local] %d rounds played, speed %d best %d latest %d", PlayCount, Settings[101],
                  ScoreTable[b], ScoreTable[b + 5]));
    ShowStartWindow();
    SendScores(0);
}

//------------------------------------------------------------------------
// [SECTION] Default bindings and the online name
//------------------------------------------------------------------------
// Installs the default key and controller bindings, in their fixed order
// (the order decides which binding is newest).
void MyGame::KeyDefaults() {
    static const int keyboard[][2] = {
        {0, 265}, {1, 262}, {2, 264}, {3, 263},                       // arrows
        {0, 328}, {1, 326}, {2, 325}, {3, 324},                       // keypad 8 6 5 4
        {10, 90}, {11, 88}, {12, 67}, {13, 86}, {14, 66}, {15, 78},   // Z X C V B N
        {0, 87}, {1, 68}, {2, 83}, {3, 65},                           // W D S A
        {10, 75}, {11, 76}, {12, 74}, {13, 73}, {14, 85}, {15, 79},   // K L J I U O
        {10, 32}, {10, 257}, {10, 335},                               // Space, Enter, keypad Enter
        {11, 341}, {11, 345}, {12, 342}, {12, 346}, {13, 340}, {13, 344},  // Ctrl, Alt, Shift pairs
        {8, 256}, {9, 259},                                           // Escape, Backspace
    };
    for (const auto& k : keyboard) SetKey(k[0], k[1]);
    for (int c = 0; c < 4; c++) {
        int base = 500 + 100 * c;
        for (int d = 0; d < 4; d++) SetKey(d, base + 10 + d);
        for (int b = 0; b < 6; b++) SetKey(10 + b, base + b);
        SetKey(8, base + 7);
        SetKey(9, base + 6);
    }
}

// The online name (twelve 6-bit codes in entries 50..55), or
// "Enter Your Name" when none is set.
std::string MyGame::ShowName() {
    std::string name;
    bool any = false;
    for (int k = 0; k < 12; k++) {
        int e = Settings[50 + k / 2];
        int code = (k % 2 == 0) ? (e & 63) : ((e >> 8) & 63);
        if (code) any = true;
        name += (char)Char64b(code);
    }
    return any ? name : std::string("Enter Your Name");
}
