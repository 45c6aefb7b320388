// ZOLTCore - the engine class the game programs against.
//
// Every call here is platform-free: drawing calls append records to the
// draw list, input queries read the tables the platform layer filled,
// sounds, files and HTTP forward to the `_Sys` workers of ZOLTSys.
// Nothing in framework/core touches GLFW, OpenGL, OpenAL, sockets or the
// clock directly.
//
// Index
//   [SECTION] Shell, loop and clock          (ZOLTCore.cpp)
//   [SECTION] Draw state and draw commands   (Draw.cpp)
//   [SECTION] Bitmap text                    (Text.cpp)
//   [SECTION] Presentation                   (Present.cpp)
//   [SECTION] Images and pixel buffers       (Images.cpp)
//   [SECTION] Audio                          (Audio.cpp)
//   [SECTION] Input                          (Input.cpp)
//   [SECTION] Files                          (Files.cpp)
//   [SECTION] Text and number utilities      (Strings.cpp)
//   [SECTION] Random numbers, maths, collision (Maths.cpp)
//   [SECTION] Scrambling                     (Scramble.cpp)
//   [SECTION] HTTP                           (Http.cpp)
//   [SECTION] Dates, identity and logging    (Log.cpp)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ZOLTCore {
public:
    virtual ~ZOLTCore() = default;

    //--------------------------------------------------------------------
    // [SECTION] Engine members (declaration order is part of the design)
    //--------------------------------------------------------------------
    char GameTitle[1024] = {0};
    int GameNum = 0;
    int GameVersion = 0;
    char GameKey[1024] = {0};
    char GameScramble[64] = {0};
    float SFXVol = 0.7f;
    float MusicVol = 0.7f;
    char Tempstr[491520] = {0};
    int UpdateSec = 0;
    int UpdateCount = 0;
    int RenderSec = 0;
    int RenderCount = 0;
    int PolyCountR = 0;
    int Active = 1;
    int NextUpdate = 0;
    int NextRender = 0;
    int GameBreak = 0;
    int LoadTo = 0;
    int DebugMode = 0;
    int ScreenshotMode = 0;
    // 1 while the game takes typed text: the letter and digit hot keys
    // (Q + 1..7) do nothing, and a combination still held afterwards acts
    // only once pressed again.
    int TypingText = 0;
    int MixJoy = 1;
    int RealW = 0, RealH = 0;
    int zscrWide = 0, zscrHigh = 0;
    char home[4100] = ".";
    float Overscan = 0;
    // 0 automatic, 1 window pixels, 2 drawn smaller and enlarged (ZOLTSys::RenderSize).
    int RenderSize = 0;
    float LastColPointX = 0, LastColPointY = 0;

    //--------------------------------------------------------------------
    // [SECTION] Shell, loop and clock
    //--------------------------------------------------------------------
    // Framework start-up: banner, clock, window, audio, key names, seed.
    void Begin(int num, std::string title);
    // Framework shutdown: closes audio, window and GLFW, prints the run time.
    void Terminate();
    // Milliseconds since Begin on a monotonic clock.
    int Mills();
    // Clock reading recorded by Begin (the origin of Mills).
    int StartTick();
    // Sleep for ms milliseconds.
    void Rest(int ms);
    // Runs loop passes until pass returns false, then done; in a browser
    // the page drives the passes and this returns at once.
    void RunLoop(bool (*pass)(), void (*done)());

    // Edge latches of the F1/F2 hot keys (Input.cpp keeps them).
    int F1Latch = 0;
    int F2Latch = 0;
    int RenderCountLive = 0;
    int UpdateCountLive = 0;

    //--------------------------------------------------------------------
    // [SECTION] Draw state and draw commands
    //--------------------------------------------------------------------
    void ResetDraw();
    void SetSize(float s);
    void SetSize(float sx, float sy);
    void SetRot(float degrees);
    void SetLineThickness(float t);
    void Width(float t);
    void Thick(float t);
    void SetLineWidth(float t);
    void SetLineThick(float t);
    void SetCol(float r, float g, float b);
    void SetCol(float r, float g, float b, float a);
    void SetGradient(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2);
    void SetAlpha(float a);
    void Alpha(float a);
    void Ink(int n);
    void InkRot(double h);
    void InkRot(double h, double s);
    void InkRot(double h, double s, double v);
    void HSV2RGB(double h, double s, double v);
    void SetDepth(float d);
    void Depth(float d);
    void SetDepth(float d1, float d2);
    void Depth(float d1, float d2);
    void SetBlend(int mode);
    void Smooth(int n);
    void SetSmooth(int n);
    void SetFont(int n);
    void SetCLS(float r, float g, float b);
    void CLS(float r, float g, float b);
    void FadeCLS(float r, float g, float b, float speed);
    void SetCLSRot(float angle, float lo, float hi);
    void CLSGradient(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2);
    // Copies the draw state into the record starting at slot base.
    void Getdef(int base);

    // Shapes (centred unless _UL); each returns the new record count.
    int Plot(float x, float y);
    int Rect(float x, float y, float w);
    int Rect(float x, float y, float w, float h);
    int Rect_UL(float x, float y, float w);
    int Rect_UL(float x, float y, float w, float h);
    int Quad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    int Oval(float x, float y, float w, float h);
    int Oval(float x, float y, float r);
    int Circle(float x, float y, float r);
    int Circle(float x, float y, float w, float h);
    int Oval_UL(float x, float y, float w, float h);
    int Oval_UL(float x, float y, float r);
    int Circle_UL(float x, float y, float r);
    int Fan(float x, float y, float r);
    int FullTri(float x1, float y1, float x2, float y2, float x3, float y3);
    int Tri(float x, float y, float w, float h);
    int Tri_Fix(float x, float y, float w, float h, float e);
    int Line(float x1, float y1, float x2, float y2);
    int DrawImg(int img, float x, float y);
    int DrawImg(int img, float x, float y, int frame);
    int DrawImg(int img, float x, float y, int frame, float f);
    int DrawBlur(int img, float x, float y);
    int DrawBlur(int img, float x, float y, float v);
    int QuadImg(int img, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int frame);
    int DrawBuffer();

    //--------------------------------------------------------------------
    // [SECTION] Bitmap text
    //--------------------------------------------------------------------
    void Text(float x, float y, std::string s);
    void Text(float x, float y, std::string s, float align);
    void Text(float x, float y, std::string s, float align, float f);
    void Text(float x, float y, const char* s);
    void Text(float x, float y, const char* s, float align);
    void Text(float x, float y, const char* s, float align, float f);
    void Text(float x, float y, int n);
    void Text(float x, float y, int n, float align);
    void Text(float x, float y, int n, float align, float f);
    void Text(float x, float y, float v);
    void Text(float x, float y, float v, float align);
    void Text(float x, float y, float v, float align, float f);
    void Text(float x, float y, char c);
    void Text(float x, float y, char c, float align);
    void Text(float x, float y, char c, float align, float f);
    float StringWidth(std::string s);
    float StringWidth(char c);
    float CharWidth(char c);

    //--------------------------------------------------------------------
    // [SECTION] Presentation
    //--------------------------------------------------------------------
    // Draws the debug line when enabled and hands the frame to the renderer.
    void BufferGame();
    // Renders the last handed-over frame; writes the virtual screen size.
    void RenderGame(float& w, float& h);
    void SetWindow(int w, int h);
    void FlipFullscreen();
    // Before Begin: the game window stays hidden until ShowWindow, so it
    // is first seen in its restored shape.
    void HoldWindowBack();
    void ShowWindow();
    // The window shape to save (windowed size in pixels, full screen on)
    // and to restore at start; see ZOLTSys::RestoreShape. WindowShape
    // returns 0, leaving its arguments, when there is no window.
    int WindowShape(int* w, int* h, int* full);
    void RestoreWindow(int w, int h, int full);
    // 1 when full screen and the drawing size are the game's to change
    // (a desktop window), 0 when the host owns them (a page).
    int WindowChoices();
    // Says the game is past loading (called once, with its first screen).
    void StartupDone();
    void LoadWindowIcon(const char* name);
    // The virtual screen a render derives from the virtual width it drew
    // with and the surface's width / height: the size layout code sees
    // (trimmed), the half sizes, the trim kind, and the next frame's width.
    struct ViewFit {
        float w = 0, h = 0;
        int rw2 = 0, rh2 = 0, bump = 0;
        float nextWidth = 800, nextScale = 1;
    };
    static ViewFit FitView(float viewWidth, float ratio);

    //--------------------------------------------------------------------
    // [SECTION] Images and pixel buffers
    //--------------------------------------------------------------------
    void LoadImg(int slot, std::string name, int size);
    void LoadImgFull(int slot, std::string name, int size);
    void LoadFont(int slot, std::string name);
    void ReleaseImg(int slot);
    void CreateBuffer(int slot, int size);
    void BufferCLS(int slot);
    void BufferFill(int slot, int r, int g, int b, int a);
    void BufferLine(int slot, float x1, float y1, float x2, float y2);
    void BufferPlot(int slot, float x, float y);
    void BufferTile(int dst, int src, float x, float y, int frame);
    void TakeScreenshot();
    void CopyBuffer();

    //--------------------------------------------------------------------
    // [SECTION] Audio
    //--------------------------------------------------------------------
    void LoadSFX(int slot);
    void LoadSFX(int slot, std::string name);
    void PlaySFX(int slot);
    void PlaySFX(int slot, float pitch);
    void PlaySFX(int slot, float pitch, float volume);
    void PlaySFX(int slot, float pitch, float volume, float pan);
    void PlaySFX(int slot, float pitch, float volume, float pan, int loop);
    void PlayMusic(std::string name);
    void PlayMusic(std::string name, int loop);
    void StopMusic();
    void MusicHandler();
    void MusicPitch(float p);
    void MusicVolume(float v);
    void MusicPan(float p);

    //--------------------------------------------------------------------
    // [SECTION] Input
    //--------------------------------------------------------------------
    void PollInput(int invertY);
    int PlayKey(int n);
    int PlayKeyAll(int n);
    float Joy(int control);
    int KeyValue(int control, int row);
    float StickX();
    float StickY();
    int JoyDown(int button);
    int JoyDown(int button, int controller);
    float JoyAxis(int axis);
    float JoyAxis(int axis, int controller);
    void SetKey(int control, int code);
    void FlushKeys();
    // Removes every binding of one control.
    void ClearBindings(int control);
    // Number of controllers plugged in now (counting or not yet at rest).
    int ControllersPresent();
    void LockForGet();
    int GetKey();
    std::string KeyName(int code);
    // Characters typed since the last poll, in the keyboard's layout:
    // TypedCount() of them, TypedChar(i) the code point of the i-th (0
    // outside the range).
    int TypedCount();
    // Control 0..15 from controllers alone, for screens where the keyboard
    // types text instead; and whether raw key code k is down.
    float JoyPad(int control);
    int KeyHeld(int code);
    unsigned TypedChar(int i);
    float MouseX();
    float MouseY();
    float MouseX(int p);
    float MouseY(int p);
    int MouseDown();
    int MouseDown(int p);
    int MouseDown_Alt();
    int MouseDown_Alt(int p);
    int MouseHeld();
    int MouseHeld(int p);
    float TouchX();
    float TouchY();
    float TouchX(int p);
    float TouchY(int p);
    int TouchDown();
    int TouchDown(int p);
    int TouchDown_Alt();
    int TouchDown_Alt(int p);
    int TouchHeld();
    int TouchHeld(int p);
    int mdall();
    // The pointers down now read as up until they are released: a screen
    // that appears under a held pointer takes nothing from that press.
    void HoldOverPointers();
    // 1 when the last press of the primary pointer came from a touch
    // screen (the mouse otherwise).
    int PointerIsFinger();
    int MouseIn(float x, float y, float w, float h);
    int MouseIn_Centered(float x, float y, float w, float h);
    int MouseIn_Radius(float x, float y, float r);
    int Button(int slot, float x, float y, int frame);
    void BumpCursor();
    // On-screen touch controls (walk left, walk right, hop), read from the
    // next poll on while on is 1, laid out for the current view. Fingers
    // on them hold controls 3, 1 and 10 as keys would.
    void TouchPad(int on);
    // 1 while the player is on touch (a finger used last, not a key, the
    // mouse or a controller): the game shows its touch controls then.
    int TouchMode();
    // Where the game draws touch button zone (0 left, 1 right, 2 hop):
    // centre and radius in view units; and fingers on it at the last poll.
    // 0 for another zone.
    int TouchPadButton(int zone, float* x, float* y, float* r);
    int TouchPadHeld(int zone);
    // The top of the band of walk and hop buttons.
    float TouchPadTop();

    //--------------------------------------------------------------------
    // [SECTION] Files
    //--------------------------------------------------------------------
    int WriteFile(std::string name);
    int ReadFile(std::string name);
    void WriteInt(int v);
    void WriteByte(char c);
    void WriteBytes(char* data, int len);
    void WriteString(std::string s);
    void WriteLine(std::string s);
    void BulkClear();
    void BulkInt(int v);
    void BulkWrite();
    int ReadInt();
    int ReadByte();
    std::string ReadLine();
    int ReadString();
    int FilePos();
    int FileSeek(int pos);
    // Flushes and closes the open file: 0, or the errno of its first failed
    // write, flush or close (a full disk shows here).
    int CloseFile();
    // errno of the first failure of the last file opened; 0 for none.
    int FileError();
    // A file error as a short text for the player ("disk full").
    std::string FileErrorText(int err);
    // Replaces final by part when part holds exactly size bytes:
    // 0 done, 1 part incomplete (both kept), 2 the sync or rename failed.
    int ReplaceFile(std::string part, std::string final, long long size);
    // 1 when the player's folder holds a file of that name.
    int FileExists(std::string name);
    // Deletes a file of the player's folder; 0 when it is gone.
    int RemoveFile(std::string name);
    // Creates a folder in the player's folder; 0 when it is there.
    int MakeFolder(std::string name);
    // Reads a whole file of the player's folder (or an absolute path) into out, without
    // touching the file ReadFile/WriteFile have open: 0, or the errno of
    // the failure (EFBIG when it holds more than max bytes).
    int ReadAll(std::string name, std::vector<unsigned char>& out, size_t max);
    // Writes a whole file of the player's folder the same way: 0, or the
    // errno of the failure.
    int WriteAll(std::string name, const std::vector<unsigned char>& data);
    // Why the player's files cannot be kept beyond this run ("" while
    // they can; only a browser's storage fails this way).
    std::string StorageTrouble();

    // Folders. `home` holds the game's Data folder; the player's files
    // (settings, scores, screenshots) go in `userHome`, or in `home` while
    // userHome is empty. FindFolders sets both from the program's path;
    // the sentences say why, for the log.
    char userHome[4100] = "";
    const char* FilesFolder();
    // 0, or the errno of a player's folder that could not be created.
    int FindFolders(const char* path, std::string& why);
    // The process's exit status: non-zero when the game could not run or
    // lost its window.
    int ExitStatus = 0;
    // SIGTERM, SIGINT and SIGHUP then ask for a quit instead of killing.
    void CatchQuitSignals();
    // The quit signal received so far, or 0.
    int QuitSignalled();

    //--------------------------------------------------------------------
    // [SECTION] Text and number utilities
    //--------------------------------------------------------------------
    const char* fstr(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int tstr(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    std::string Hex(int n);
    int HexToInt(std::string s);
    std::string Bin(int n);
    int BinToInt(std::string s);
    int StrToInt(std::string s);
    int ToInt(std::string s);
    int Char64(int v);
    int Char64b(int v);
    int Int64(char c);
    std::string Char64x4(long v);
    int Int64x4(const char* s);
    std::string iniLeft(std::string s);
    std::string iniRight(std::string s);
    std::string Trim(std::string s);
    std::string Mid(std::string s, int start, int len);
    std::string Left(std::string s, int len);
    std::string Right(std::string s, int len);
    std::string LeftPad(std::string s, unsigned len, char c);
    std::string RightPad(std::string s, unsigned len, char c);
    std::string Strip(std::string s);
    int SixDigitString(std::string s);
    std::string SixDigitString(long a);
    std::string SixDigitString(long a, long b);
    std::string SixDigitString(long a, long b, long c);
    std::string PackRuns(std::string s);
    std::string UnpackRuns(std::string s);
    std::string Split(std::string s, char sep, int n);
    int SplitCount(std::string s, char sep);
    int Checksum(std::string s, int m);
    int Checksum(std::string s);
    const char* nth(int n);
    // Tempstr is the ring of 30 formatting buffers of 16,384 characters
    // shared by fstr, tstr and ReadString; fstrAt is the last one used.
    static constexpr int kFstrCount = 30;
    static constexpr int kFstrSize = 16384;
    char* FstrBuf(int n) { return Tempstr + (n % kFstrCount) * kFstrSize; }
    int fstrAt = 0;

    //--------------------------------------------------------------------
    // [SECTION] Random numbers, maths, collision
    //--------------------------------------------------------------------
    int zRand_Seed = 0;
    int zRand_Count = 0;
    int zRand_Bit = 0;
    int zRand_Plus = 0;
    int zRand_Out = 0;
    int zRand_tSeed = 0;
    void SeedRnd();
    void SeedRnd(int n);
    float Rnd(float a, float b);
    float Rnd(float x);
    int Rand(float a, float b);
    int Rand(float x);
    float tRnd(float a, float b);
    float tRnd(float x);
    int tRand(float a, float b);
    int tRand(float x);
    float Sin(float d);
    float Cos(float d);
    float Atan2(float a, float b);
    float aTan2(float a, float b);
    float Atan2(float x1, float y1, float x2, float y2);
    float aTan2(float x1, float y1, float x2, float y2);
    float Mod(float a, float b);
    float Abs(float v);
    int Abs(int v);
    float Dist(float x1, float y1, float x2, float y2);
    float Pyth(float a, float b);
    float WhichWayDoIGo(float a, float b);
    float WhichWayDoIGo(float a, float b, float lo, float hi);
    int SpiralAt(int x, int y, int w, int h);
    int Collide_Point_Circle(float px, float py, float cx, float cy, float r);
    int Collide_Circle_Circle(float x1, float y1, float r1, float x2, float y2, float r2);
    int Collide_Line_Line(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    int Collide_Rect_Rect(float x1, float y1, float w1, float h1, float x2, float y2, float w2, float h2);
    int Collide_Rect_Rect_Complex(float x1, float y1, float w1, float h1, float x2, float y2, float w2, float h2);

    //--------------------------------------------------------------------
    // [SECTION] Scrambling
    //--------------------------------------------------------------------
    void SetKeyword(std::string keyword);
    void Rescramble();
    std::string ScrambleTxt(std::string text);
    // Inverse of ScrambleTxt (used by tools and tests).
    std::string UnscrambleTxt(std::string text);
    void SetNum(int n);
    int GetNum();

    //--------------------------------------------------------------------
    // [SECTION] HTTP
    //--------------------------------------------------------------------
    // Blocks until the exchange ends (not possible in a browser: there it
    // fails with a log line and returns "").
    std::string GetURL(std::string host, std::string path, std::string data);
    // Starts the same exchange without waiting for it; its reply comes
    // through URLReply. Starting another drops the one in flight (its reply
    // is never delivered).
    void StartURL(std::string host, std::string path, std::string data);
    // The same exchange as a POST whose body is sent as
    // application/octet-stream (at most 64 KiB; a larger one is refused
    // with a log line and nothing is sent). The reply is framed like
    // GetURL's. PostURL blocks (a page refuses it); StartPostURL starts it
    // and its reply comes through URLReply.
    std::string PostURL(std::string host, std::string path, std::string data, const std::string& body);
    void StartPostURL(std::string host, std::string path, std::string data, const std::string& body);
    // Starts a GET whose reply is the whole body of a 2xx answer, bytes as
    // they came (no markers); it comes through URLReply.
    void StartURLBytes(std::string host, std::string path, std::string data);
    // 1, once, when the exchange started last has ended: reply holds the
    // framed text, or the body bytes of StartURLBytes ("" after a failure,
    // which was logged). 0 while it runs or when none was started.
    int URLReply(std::string& reply);
    int OpenBrowser(std::string address);
    void NameUserAgent();
    // The data text made safe for a request line: the escape tokens,
    // control characters as %XX, bytes 128..255 dropped.
    static std::string EscapeURLData(const std::string& data);

    //--------------------------------------------------------------------
    // [SECTION] Dates, identity and logging
    //--------------------------------------------------------------------
    int Print(const char* text);
    int Debuglog(const char* text);
    // A test switch (QH_...=N in the environment, or the page's address):
    // N, or 0 when it is not set.
    int TestSwitch(const char* name);
    int DebugLog(const char* text);
    int Debug(const char* text);
    int Date_Day();
    int Date_Month();
    int Date_Year();
    int Time_Hour();
    int Time_Minute();
    int Time_Second();
    std::string Date_str();
    std::string Time_str();
    std::string DateTime_str();
    std::string DateTime_file();
    std::string DateTime_fileb();
    std::string MyName();
    void SetTitle(std::string title);
    std::string GetTitle();
    // Where the date and time calls read seconds since the epoch; null
    // means the system's wall clock (tests pin a date here).
    long long (*DateSource)() = nullptr;
};
