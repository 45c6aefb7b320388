// ZOLTSys - the platform layer: window and GL context, renderers, image
// loading, audio, device polling, files, sockets, clock and the log.
//
// Only framework/sys includes GLFW, OpenGL, OpenAL or socket headers; this
// header stays free of them so the engine and the game can include it.
// State that only one platform unit needs lives as file-scope globals in
// that unit; what the engine reads is declared here.
//
// Which of these a platform backend supplies, and where each backend
// lives, is listed in Backend.h.
//
// Index
//   [SECTION] Draw lists and draw state     (sys/Present.cpp, sys/Renderers.cpp)
//   [SECTION] Window and device start-up    (sys/glfw/Window.cpp)
//   [SECTION] Images and pixel buffers      (sys/Images.cpp)
//   [SECTION] Audio                         (sys/openal/Audio.cpp)
//   [SECTION] Input                         (sys/Input.cpp)
//   [SECTION] Files                         (sys/Files.cpp)
//   [SECTION] HTTP                          (sys/sockets/Http.cpp)
//   [SECTION] Clock, identity and logging   (sys/Log.cpp, sys/posix/Clock.cpp)
#pragma once

#include <string>
#include <vector>

struct GLFWwindow;
struct tm;

//------------------------------------------------------------------------
// [SECTION] Shared platform globals
//------------------------------------------------------------------------
constexpr int kDrawSlots = 30;           // doubles per draw record
constexpr int kDrawListSize = 500000;    // room for 16,666 records
constexpr int kDrawListRecords = kDrawListSize / kDrawSlots;
constexpr int kDrawRSize = 1500000;      // renderer copy: 50,000 records
constexpr int kImageSlots = 105;
constexpr int kSoundSlots = 105;

extern double DrawR[kDrawRSize];
extern int DrawToRT;
extern float ViewScale;
extern int rw2, rh2;
extern int iBump;
extern float OverscanScaleX, OverscanScaleY;

// Per-image-slot tables (Images.cpp).
extern std::vector<unsigned char> Image[kImageSlots];
extern std::vector<unsigned char> ImageBlur[kImageSlots];
extern int iFrames[kImageSlots];
extern int iFramesW[kImageSlots];
extern float iFramesWz[kImageSlots];
extern int iSize[kImageSlots];
extern float iSizeScaled[kImageSlots];
extern int iFramesSquare[kImageSlots];
// Ink bounds of every frame of a loaded slot, in texture pixels (x1, y1
// exclusive; x0 == x1 for a frame with no visible pixel), measured when
// the slot is loaded. They describe the pixels of generation iTrimGen only:
// once anything paints the slot they no longer apply.
struct FrameTrim {
    unsigned short x0, y0, x1, y1;
    unsigned char solid;   // 1: every texel fully transparent or fully opaque
    // For large frames with see-through texels: each texel row's ink
    // columns as x0, x1 pairs (texture columns; x1 <= x0 for an empty
    // row), from the frame's first row down. Empty for other frames.
    std::vector<unsigned short> rows;
    unsigned short rowsY = 0;   // texture row of the first pair
};
constexpr int kRowInkSide = 128;   // frames at least this wide keep row ink
extern std::vector<FrameTrim> iTrim[kImageSlots];
extern unsigned iTrimGen[kImageSlots];

extern int DebugMessages;

class ZOLTSys {
public:
    //--------------------------------------------------------------------
    // [SECTION] Draw lists and draw state
    //--------------------------------------------------------------------
    // Left without an initialiser: ASys is static, so the list starts
    // zeroed without the constructor writing (and paging in) all of it.
    double Draw[kDrawListSize];
    int DrawTo = 0;
    float DrawSet[50] = {0};
    int CurBlend = 1;
    int FontImage = 0;

    float ViewWidth = 800;
    // Image cells are sized against the landscape width whatever the
    // window's shape, so a cell is as many units across as it has pixels
    // in either orientation, like the text that advances by those units.
    static constexpr float kImageUnitWidth = 800;
    float TargetScale = 1;
    float Ratio = 800.0f / 600.0f;
    int CanvasWidth = 800, CanvasHeight = 600;
    float offx = 400, offy = 300;
    int PolyCount = 0, ObjCount = 0;

    // Copies the update's list into the renderer's list.
    void RenderBuffer();
    // Draws the renderer's list to the window, overscan 0..0.2.
    void RenderSys(float overscan);
    // Draws the last handed-over frame again and takes window events in:
    // what a blocking wait does so the window keeps answering.
    void RepaintDuringWait();
    float LastOverscan = 0;
    // Test switch (QH_FRAME_DELAY_MS=n, 0..1000): every render pass waits n
    // ms between showing its frame and letting the window deliver events,
    // which makes a slow machine on demand. -1 until the environment is read.
    int FrameDelayMs = -1;
    // Benchmark switch (QH_FPS_LOG=1): logs the frames shown each second.
    int FpsLog = -1;
    long long FpsSince = 0;
    int FpsFrames = 0;
    void LogFrameRate();

    // Render-pass state: TexUse -1 no batch open, -2 the white block,
    // 0..104 an image slot, 200 and up a slot's blurred pixels.
    int TexUse = -1;
    int TriCount = 0;        // commands drawn into the open batch
    int RenderMode = 0;      // 1 linear texture filtering, 0 nearest
    int RenderSkipped = 0;   // 1 when the last pass drew nothing (no window, zero-height surface)
    int BatchCount = 0;      // batches opened by the last pass
    int UploadCount = 0;     // texture uploads by the last pass
    int ImmediateMode = 0;   // 1 sends batches through glBegin/glEnd instead of vertex arrays
    int TrimFrames = 1;      // 0 draws every frame as its whole cell (for comparisons)
    int TrimmedCount = 0;    // image commands the last pass drew as their ink only
    int BandCount = 0;       // quads of large frames the last pass drew band by band
    int CutOut = 1;          // 0 blends every sprite, cut-outs included (for comparisons)
    int CutOutCount = 0;     // image commands the last pass drew as cut-outs
    int CutOutShader = 1;    // 0 draws cut-outs with the alpha test, not the fragment program (for comparisons)
    int CutDepthReady = 0;   // the depth buffer was cleared for this pass's cut-outs
    int Shortcuts = 1;       // 0 draws every record as given (for comparisons): see ClearFold
    int FoldedCount = 0;     // leading records the last pass folded into its clear colour
    int HiddenCount = 0;     // records the last pass skipped as invisible
    // Folds the leading records of the pass that cover the whole surface in
    // one colour into the clear colour rgb (bytes); returns how many.
    int ClearFold(int n, float sx, float sy, unsigned char rgb[3]) const;
    // True when record i leaves every pixel as it was in blend mode `blend`.
    bool Invisible(int i, int blend) const;
    std::vector<unsigned char> WhiteBlock;   // 8x8 opaque white texture of the shapes
    // One renderer per command kind; i is the record's first slot in DrawR.
    void RenderRect(int i);
    void RenderQuad(int i);
    void RenderOval(int i);
    void RenderFan(int i);
    void RenderTri(int i);
    void RenderImage(int i);
    void RenderQuadImage(int i);
    void RenderImageBlur(int i);
    // Draws and closes the open batch, if any.
    void CloseBatch();
    // Tells the renderers the blend mode now in force in the pass.
    void PassBlendMode(int mode);
    // Drops every texture object (their GL context is going away).
    void ForgetTextures();
    // Deletes the texture objects of one image slot (its pixels are gone).
    void DropTextures(int slot);
    // Render size (RenderTarget.cpp): 0 automatic, 1 always window
    // pixels, 2 always the window divided by a whole factor, enlarged.
    int RenderSize = 0;
    int DrawnWidth = 800, DrawnHeight = 600;   // pixels the last pass drew the game at
    // The automatic choice: per window size, late frames at window pixels.
    struct AutoSize {
        int w = 0, h = 0, frames = 0, late = 0, reduced = 0;
        int direct = 0;   // reduced, but the frames cover so little that they draw at window pixels
    };
    static constexpr double kLateMs = 14;      // drawing time that leaves no room in a 60 Hz frame
    static constexpr int kWindowFrames = 60;   // frames judged together
    static constexpr int kLateLimit = 6;       // late frames among them that switch to the smaller size
    // Reduced, a frame still pays for enlarging the whole window, about
    // one window of fill; one covering less than kLightCover windows draws
    // directly, and only one covering more than kHeavyCover is enlarged
    // again (drawn a quarter the size plus the enlargement, it costs less
    // from 4/3 windows up). The gap keeps a screen near the line from
    // changing its look from frame to frame.
    static constexpr double kLightCover = 1.0, kHeavyCover = 4.0 / 3;
    AutoSize Auto;
    // One frame of a reduced automatic choice covering `cover` windows;
    // 1: draw it at window pixels.
    static int AutoDirectStep(AutoSize& a, double cover);
    // Windows of fill records from..n-1 of DrawR cover, estimated from
    // their boxes clipped to the surface (turns ignored), counted up to
    // just past `enough`.
    double Coverage(int from, int n, float sx, float sy, double enough) const;
    // Offscreen size for a cw x ch window showing viewWidth units across.
    static void TargetSize(float viewWidth, int cw, int ch, int* tw, int* th);
    // One frame of the automatic choice; 1: draw the next frame smaller.
    static int AutoSizeStep(AutoSize& a, int cw, int ch, double workMs);
    bool BeginTarget(int w, int h);
    void EndTarget();
    void ForgetTarget();
    // Reads one back-buffer pixel, (0, 0) top-left; 0 when there is none.
    int ReadPixel(int x, int y, unsigned char rgba[4]);
    // One clear-colour channel after one render of its fade.
    static float FadeChannel(float now, float target, float divisor);
    // Projection scale for an overscan and surface ratio.
    static void OverscanScale(float ov, float viewWidth, float ratio, float& sx, float& sy);

    //--------------------------------------------------------------------
    // [SECTION] Window and device start-up
    //--------------------------------------------------------------------
    GLFWwindow* window = nullptr;
    int isFullscreen = 0;
    char GameTitleSys[1024] = {0};
    // Set when the window could not be created: start-up stops cleanly.
    int InitFailed = 0;
    // Set when the window could not be re-created during play, not even
    // at 800 x 600: the loop saves and quits.
    int WindowLost = 0;
    void SysInit(const char* title);
    // What every backend's SysInit starts from: the title, the draw state,
    // empty image tables, the key tables, an 800 x 600 windowed shape.
    void StartState(const char* title);
    void RecoverWindow();
    // The latest window-system error ("" when none).
    std::string WindowError();
    void SetScreen(int w, int h);
    // Where a w x h window goes: centred on the monitor (origin and size),
    // then moved just enough to lie on the work area {x, y, w, h} with its
    // frame {left, top, right, bottom}; when it cannot fit, its top-left
    // (title bar) stays on the work area. An empty work area is ignored.
    static void WindowPlacement(int w, int h, const int monitor[4], const int area[4], const int frame[4],
                                int* x, int* y);
    void FlipFull();
    // The windowed size to come back to from full screen: the last plain
    // window asked for (800 x 600 until then).
    int WindowedW = 800, WindowedH = 600;
    // Set before SysInit by a host that shows the game window itself
    // (ShowWindow_Sys) once it has its final shape, so no stand-in shape
    // is ever seen; any render shows it too.
    int ShowLater = 0;
    int WindowShown = 0;
    void ShowWindow_Sys();
    // The shape to restore at the next start: the windowed size in
    // pixels (the current one, or the one full screen will come back to)
    // and whether full screen is on. 0 when there is no window to ask.
    int WindowShape(int* w, int* h, int* full);
    // Re-creates the window in a saved shape; sizes outside 160..16384
    // leave the windowed size as it is.
    void RestoreShape(int w, int h, int full);
    // The window icon, RGBA pixels w x h; kept and given to every window
    // made after it too.
    void SetIcon_Sys(const std::vector<unsigned char>& rgba, int w, int h);
    void HiResRender();
    void Force1920();
    // 1 where the player chooses the window's full screen and drawing
    // size (a desktop); 0 where the host owns them (a page sets it).
    int WindowChoicesOn = 1;
    // The game is past its loading: a host showing its own progress (a
    // page's bar) takes it away.
    void StartupDone_Sys();
    void Close();
    // Swaps buffers and processes window events.
    void SwapAndPoll();
    // The drawable surface in pixels (0 x 0 when there is none), showing a
    // finished frame, and delivering the window's pending events.
    void SurfaceSize(int& w, int& h);
    int SurfaceW = 0, SurfaceH = 0;   // kept up to date by the window system's size events
    void ShowFrame();
    void PollWindowEvents();
    // 1 once the player asked the window to close (its close button).
    int CloseRequested_Sys();
    // Runs loop passes until pass returns false, then calls done. The desktop
    // calls pass back to back; a browser calls it once per display frame and
    // never blocks (the call may return before done has run).
    void RunLoop(bool (*pass)(), void (*done)());

    //--------------------------------------------------------------------
    // [SECTION] Images and pixel buffers
    //--------------------------------------------------------------------
    static constexpr int kMaxTextureSide = 8192;   // larger images are refused
    // Pixel generation per slot: bumped whenever Image or ImageBlur of the
    // slot changes, so the renderers re-upload only changed slots.
    unsigned ImageGen[kImageSlots] = {0};
    // A decoded PNG cut into frames, ready to become a slot's tables.
    struct PackedImage {
        std::vector<unsigned char> pixels;   // side x side RGBA
        int frames = 0, framesW = 0, side = 0, square = 0, cell = 0;
        float framesWz = 0;
        bool sheet = false;
        std::vector<FrameTrim> trim;         // ink bounds per frame
    };
    // Decodes a PNG held in memory and packs it for frames of size x size;
    // returns 0, or 1 for a decode error, 2 for a refused size (why says).
    static int PackPNG(const unsigned char* data, size_t len, unsigned size, PackedImage& out, std::string& why);
    // Packs decoded RGBA pixels (w x h) the same way.
    static int PackPixels(std::vector<unsigned char>& rgba, unsigned w, unsigned h, unsigned size, PackedImage& out, std::string& why);
    // Makes a packed image the content of slot (its pixels are taken).
    void InstallPacked(int slot, PackedImage& p);
    // Empties slot, and frees its pixels and textures, at the second
    // hand-over from now (the frames still drawing it are gone by then);
    // a load or buffer creation in the slot before that cancels it.
    void ReleaseImageLater(int slot);
    void CancelRelease(int slot);
    void ReleaseDue();
    int HandOvers = 0;                  // frames handed to the renderer so far
    int ReleaseAt[kImageSlots] = {0};   // hand-over count that releases the slot (0: none)
    void GetPNG(int slot, const char* path, unsigned size);
    // Reads a PNG and makes it the window icon; 0 when it could not.
    int GetIconPNG(const char* path);
    void Buffer_Create(int slot, int size);
    void Buffer_Fill(int slot, int r, int g, int b, int a);
    void Buffer_Line(int slot, float x1, float y1, float x2, float y2, int r, int g, int b, int a);
    void Buffer_Plot(int slot, float x, float y, int r, int g, int b, int a);
    void Buffer_Tile(int dst, int src, float x, float y, int frame);
    void Screenshot();
    // Screenshots while F10 is held (Screenshots.cpp): the render pass reads
    // each finished frame before the swap; the last frame of each second is
    // encoded and written once, by a worker thread.
    void CaptureScreenshotFrame();   // render pass, before the swap
    void PumpScreenshots();          // render pass: hands over, logs results
    void HandOverScreenshot();       // the pending frame goes to the worker
    void FinishScreenshots();        // shutdown: writes and waits for the rest
    void GrabBuffer();
    void ScreenToBuffer();
    void SavePNG(const char* path, int slot, unsigned width, unsigned height);

    //--------------------------------------------------------------------
    // [SECTION] Audio
    //--------------------------------------------------------------------
    int AudioEnabled = 0;
    int MusicPlaying = 0;
    int MusicLoop = 0;
    int MusicBufferTo = 0;
    float MusicSet[10] = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    float MusicVolB = 0;
    void InitAudio();
    // Opens the device late and loads what was asked for without one.
    void StartAudioLate();
    void CloseAudio();
    void GetWAV(int slot, const char* path);
    void PlayWAV(int slot, float pitch, float gain, float pan, int loop);
    void PlayMusic_Sys(const char* path, int loop);   // Ogg or WAV by the file's first bytes
    void PlayMusic_Ogg_Sys(const char* path, int loop);
    void PlayMusic_Wav_Sys(const char* path, int loop);
    void StopMusicSys();
    void HandleMusicSys();
    // The next block of the stream as the streamer queues it (16-bit
    // samples), whether or not there is a device; its size in bytes, 0 at
    // the end.
    int MusicBlock_Sys(std::vector<char>& block);

    //--------------------------------------------------------------------
    // [SECTION] Input
    //--------------------------------------------------------------------
    static constexpr int kKeyCodes = 350;     // key codes 0..349 (GLFW's)
    static constexpr int kPads = 4;           // controllers read
    static constexpr int kPadElements = 45;   // buttons, or axes, read per pad
    static constexpr int kPointers = 10;
    static constexpr int kTextChars = 16;     // typed characters kept per poll
    // One reading of keyboard, mouse, window and controllers. The poll
    // fills it from the devices, then interprets only the snapshot.
    struct InputSnapshot {
        unsigned char Keys[kKeyCodes] = {0};  // 1 while the key is down
        double CursorX = 0, CursorY = 0;      // window pixels
        int MouseLeft = 0, MouseRight = 0;
        int Focused = 0;
        int CloseRequested = 0;
        int MonitorW = 0, MonitorH = 0;       // primary monitor (read with Q down)
        int PadPresent[kPads] = {0};
        int PadButtons[kPads] = {0};          // counts, already cut to 45
        int PadAxes[kPads] = {0};
        float PadButton[kPads][kPadElements] = {};
        float PadAxis[kPads][kPadElements] = {};
        char PadName[kPads][128] = {};
        unsigned TextChars[kTextChars] = {0}; // characters typed since the last reading
        int TextCount = 0;
        // Fingers beyond the first on a touch screen (the first acts as the
        // mouse), window pixels; they become pointers 1 and up.
        int Fingers = 0;
        double FingerX[kPointers - 1] = {}, FingerY[kPointers - 1] = {};
        // 1 while pointer 0 is a finger, not the mouse; 1 when a finger
        // touched the screen since the last reading.
        int PointerIsFinger = 0;
        int FingerBegan = 0;
    };
    InputSnapshot Snap;
    // 1: the poll reads no devices and interprets Snap as the caller left it.
    int SnapInjected = 0;
    // Presses and releases the window reported that no poll has shown yet.
    // Each poll shows at most one of them, oldest first, so every press
    // reads as down for at least one poll and every release as up: a tap
    // between two polls reads as one press, a key released and pressed again
    // between two polls as two. With nothing pending a key reads as it is.
    // Codes 0..349 are keys, kTapMouseLeft and kTapMouseRight the two mouse
    // buttons.
    static constexpr int kTapMouseLeft = kKeyCodes;
    static constexpr int kTapMouseRight = kKeyCodes + 1;
    struct TapLatch {
        static constexpr int kCodes = kKeyCodes + 2;
        // Transitions kept per code: a key mashed on a stalled machine
        // catches up within this many polls once the machine does.
        static constexpr int kMaxPending = 8;
        unsigned char Pending[kCodes] = {0};   // changes not shown yet
        unsigned char Shown[kCodes] = {0};     // what the last Take read
        // Notes a change to down (1) or up (0); a change to the state it is
        // already in, and codes outside 0..kCodes-1, are ignored.
        void Change(int code, int down);
        void Press(int code) { Change(code, 1); }
        void Release(int code) { Change(code, 0); }
        // The state this poll reads: the oldest pending change, or downNow
        // when none is pending.
        int Take(int code, int downNow);
    };
    TapLatch Taps;
    // Installs the window callbacks that feed Taps (window creation calls it).
    void HookInputEvents();
    // Test switch (QH_INPUT_LOG=1): logs every fixed key, mouse button and
    // touch-control zone going down and coming up, with the number of polls it read as down.
    // -1 until the environment has been read.
    int InputTrace = -1;
    int TraceHeld[132] = {0};                 // polls held: Keyv 0..126, mouse left, right, touch zones
    void TraceInput();
    int Keyv[128] = {0};
    float Joy[kPads][100] = {};               // 0-44 buttons, 50-94 axes, 98 active, 99 present
    int redef[1024] = {0};                    // row * 16 + control
    float JoyVal[128] = {0};
    float JoyPadVal[16] = {0};                // JoyVal of controls 0..15 from controllers alone
    int ignorePress[1024] = {0};
    float Touch[kPointers][10] = {};
    // On-screen touch controls. While the game turns them on (a round in
    // play), each finger in a zone holds that zone's control as a held key
    // would: the left zone control 3, the right zone control 1, the hop
    // zone control 10. The mouse never drives them. Geometry in virtual
    // units of a view of the given size, so the game draws what is read.
    enum TouchZone { kZoneNone = -1, kZoneLeft = 0, kZoneRight = 1, kZoneHop = 2 };
    struct TouchPadLayout {
        float Top = 0;                    // the band of walk and hop buttons starts here
        float SplitLeft = 0, SplitRight = 0;   // band: left of SplitLeft walks left, right of SplitRight walks right
        float ButtonY = 0, Radius = 0;    // the drawn buttons' centre line and size
        float LeftX = 0, HopX = 0, RightX = 0;
        float KeepW = 0, KeepH = 0;       // top-left corner left to the game's own button
    };
    static TouchPadLayout TouchPadFor(float viewW, float viewH);
    // Zone of a point: in the band by its third, above it the hop zone
    // (except the kept corner), outside the view none.
    static int TouchZoneAt(const TouchPadLayout& l, float viewW, float viewH, float x, float y);
    static int TouchZoneControl(int zone);
    int TouchPadOn = 0;
    float TouchPadW = 0, TouchPadH = 0;
    int TouchPadHeld[3] = {0, 0, 0};          // fingers in each zone after the last poll
    // 1 from a finger's touch until a key, a mouse button or a controller
    // button is used again: the game shows touch controls only then.
    int TouchSeen = 0;
    void PollTouchPad(const InputSnapshot& s);
    // 1 for a pointer whose press was handed over to a screen change: it
    // reads as up until its button (or finger) is really released.
    int PointerHeldOver[kPointers] = {0};
    // The snapshot's PointerIsFinger as of the last poll.
    int PointerIsFinger = 0;
    // This poll's typed characters (Unicode code points, oldest first).
    unsigned TextIn[kTextChars] = {0};
    int TextInCount = 0;
    int Wireframe = 0;                        // 1 while F9 is held
    char ScreenshotName[4352] = {0};
    // Fills the snapshot from GLFW (keys, mouse, focus, close, controllers).
    void ReadInputDevices(InputSnapshot& s);
    // Puts a recognised gamepad's 15 buttons and 6 axes in the standard layout.
    static void MapGamepad(const unsigned char* buttons, const float* axes,
                           float* outButtons, int* buttonCount, float* outAxes, int* axisCount);
    // Window size for the Q + digit shapes; 0 for a digit outside 1..7.
    static int WindowShapeSize(int digit, int monitorW, int monitorH, int* w, int* h);
    // 1 while controller c is both active and present.
    int PadCounts(int c);
    void PollInputB(int invertY);
    // Moves one pointer record (see PollInputB).
    void SetPointer(float* m, bool down, double x, double y);
    // Makes every pointer that is down read as up until it is released,
    // at once and in the polls that follow.
    void HoldOverPointers_Sys();
    void PollRedef();
    void FlushKeys();
    int IsBut(int n);
    // 1 while key code k is down in the last reading (0 outside 0..349).
    int RawKey(int k);
    float vKey(int control);
    float vKey(int control, int row);
    void DefineKey(int control, int code);
    void ClearKeys();
    // Removes every binding of one control (0..15; others are ignored).
    void ClearControl(int control);
    void LockAll();
    int AnyKey();
    std::string ButtonName(int code);
    void BumpCursorSys();
    // Adds one typed character to the queue the next reading collects;
    // characters beyond kTextChars per reading are dropped.
    void QueueText(unsigned codepoint);

    //--------------------------------------------------------------------
    // [SECTION] Files
    //--------------------------------------------------------------------
    int WriteFile_Sys(const char* path);
    int ReadFile_Sys(const char* path);
    void WriteInt_Sys(int v);
    void WriteByte_Sys(char c);
    void WriteBytes_Sys(const char* data, int len);
    void WriteString_Sys(std::string s);
    void WriteLine_Sys(std::string s);
    void BulkClear_Sys();
    void BulkInt_Sys(int v);
    void BulkWrite_Sys();
    int ReadInt_Sys();
    int ReadByte_Sys();
    std::string ReadLine_Sys();
    int FilePos_Sys();
    int FileSeek_Sys(int pos);
    // Flushes and closes; 0, or the errno of the first failed write, flush
    // or close since the file was opened (a failed flush is a failed file).
    int CloseFile_Sys();
    // errno of the first failure of the last file opened (0: none).
    int FileError_Sys();
    int ReplaceFile_Sys(const char* from, const char* to, long long size);
    // 1 when path names an existing file (not a folder).
    int FileExists_Sys(const char* path);
    // Deletes path; 0 on success or when it did not exist.
    int RemoveFile_Sys(const char* path);
    // Creates the folder (one level); 0 when it exists afterwards.
    int MakeFolder_Sys(const char* path);
    // The whole file in out, through its own handle (the one open file
    // stays as it is): 0, or the errno (EFBIG over max bytes).
    int ReadAll_Sys(const char* path, std::vector<unsigned char>& out, size_t max);
    // Writes the whole file through its own handle (the one open file
    // stays as it is): 0, or the errno of the first failure.
    int WriteAll_Sys(const char* path, const unsigned char* data, size_t size);
    // Called after a file of the player's folder was replaced or removed:
    // where files live only for the session (a browser), the folder is
    // copied to lasting storage. Nothing to do on the desktop.
    void KeepFiles_Sys();
    // Why the player's files cannot be kept ("" while they can).
    std::string StorageTrouble_Sys();

    //--------------------------------------------------------------------
    // [SECTION] Program folders and quit signals (sys/posix/Folders.cpp)
    //--------------------------------------------------------------------
    // What the folder choice is made from.
    struct FolderFacts {
        std::string ExeDir;           // real folder of the executable
        bool DataBeside = false;      // ExeDir/Data exists
        bool DataShared = false;      // SharedDir/Data exists
        std::string SharedDir;        // ExeDir/../share/quillhop, resolved
        bool ExeWritable = false;
        std::string EnvHome;          // QUILLHOP_HOME
        std::string WorkDir;          // the working folder (a relative QUILLHOP_HOME starts there)
        std::string XdgDataHome;      // XDG_DATA_HOME
        std::string UserHome;         // HOME (or the password database's)
        std::string AppData;          // APPDATA (Windows: the roaming application data folder)
    };
    struct FolderChoice {
        std::string Data;             // the folder holding Data/
        std::string Files;            // the player's settings, scores, screenshots
        const char* Why = "";         // why Files was chosen, for the log
    };
    static FolderChoice ChooseFolders(const FolderFacts& f);
    // Reads the facts, chooses and creates the player's folder (err: errno
    // of a failed creation, else 0).
    FolderChoice LocateFolders_Sys(const char* argv0, int& err);
    // A short reason for an errno value ("disk full", "folder not writable").
    static std::string ErrorText(int err);
    // The system's quit requests (signals, console control events) ask the
    // loop to quit instead of ending the process.
    void CatchQuitSignals_Sys();
    int QuitSignal_Sys();
    // 1 when the quit key (F4) is down or was pressed since the last poll,
    // as the window's events have told so far.
    int QuitKeySeen_Sys();

    //--------------------------------------------------------------------
    // [SECTION] HTTP
    //--------------------------------------------------------------------
    // The text between the markers of the last exchange; empty after a
    // failed one.
    std::string URLGrabbed;
    // Sent as the User-Agent header (the engine names the game and its
    // version).
    std::string URLUserAgent;
    // Bounds of one exchange: the whole fetch, name lookup included, ends
    // after URLDeadlineMs; at most URLReplyCap bytes of the reply are read
    // and at most URLBodyCap bytes are sent as a request's body.
    int URLDeadlineMs = 10000;
    int URLReplyCap = 1 << 20;
    int URLBodyCap = 64 << 10;
    // What one exchange sends and what it keeps of the reply: a GET, or a
    // POST carrying body as application/octet-stream; framed keeps the
    // text between the markers, otherwise the whole body of a 2xx reply
    // (bytes as they came) is the result.
    struct URLRequest {
        std::string method = "GET";
        std::string target;  // path and query, without the leading "/"
        std::string body;
        bool framed = true;
    };
    // The request text for host: the GET is "GET /target HTTP/1.1", Host,
    // User-Agent (agent, or the framework's name when empty) and
    // "Connection: close"; a POST adds Content-Type and Content-Length
    // before Connection and the body after the blank line. False with
    // "[stage] reason" in failure for another method or a body over
    // bodyCap bytes. Pure.
    static bool URLRequestText(const std::string& host, const std::string& agent, const URLRequest& req,
                               size_t bodyCap, std::string& text, std::string& failure);
    // Runs one exchange to its end (desktop only; a page refuses it) and
    // fills URLGrabbed as the request asks.
    void URLSend(std::string host, const URLRequest& req);
    // Starts one exchange like URLStart; the result comes through
    // URLFinished and URLGrabbed.
    void URLStartRequest(std::string host, const URLRequest& req);
    // host is "name" (port 80), "name:port" or "[v6]:port".
    void URLData(std::string host, std::string pathAndQuery);
    void URLDataOld(std::string host, std::string pathAndQuery);
    // The exchange as the game runs it: URLStart begins it (on the desktop
    // it runs to its end inside the call; in a browser it runs in the
    // background) and URLFinished says, once, that it has ended with its
    // result in URLGrabbed. A new start drops the exchange in flight.
    void URLStart(std::string host, std::string pathAndQuery);
    int URLFinished();
    int URLState = 0;   // 0 none, 1 running, 2 ended and not yet reported
    // The host split as URLData accepts it ("name", "name:port",
    // "[v6]:port"); false for anything that could change a request.
    static bool URLHostParts(const std::string& host, std::string& name, std::string& port);
    // The request target with controls, space, DEL and bytes 128..255
    // percent-encoded.
    static std::string URLSafeTarget(const std::string& path);
    int OpenBrowser_Sys(std::string address);
    // Interprets a whole reply: status line and headers, a chunked, sized
    // or close-delimited body, then the text between "[-\r\nData-]" and
    // "[-\r\nEnd-]". True with framed set for a 2xx reply carrying both
    // markers; otherwise false with "[stage] reason" in failure. Pure.
    static bool URLParseReply(const std::string& raw, std::string& framed, std::string& failure);
    // True once a sized or chunked reply read so far has all its bytes.
    static bool URLReplyComplete(const std::string& raw);
    // The same judgement for a reply whose status and whole body are
    // already known (a browser hands them over decoded).
    static bool URLJudgeReply(int status, const std::string& reason, const std::string& location,
                              const std::string& body, std::string& framed, std::string& failure);
    // The status judgement alone: true for a 2xx, else false with
    // "[status] ..." in failure.
    static bool URLJudgeStatus(int status, const std::string& reason, const std::string& location,
                               std::string& failure);
    // A whole reply whose body is the result (no markers): a 2xx status and
    // a complete body, else false with "[stage] reason". Pure.
    static bool URLParseBody(const std::string& raw, std::string& body, std::string& failure);
    // Printable ASCII only, at most max characters.
    static std::string URLPrintable(const std::string& s, size_t max);

    //--------------------------------------------------------------------
    // [SECTION] Clock, identity and logging
    //--------------------------------------------------------------------
    // Milliseconds on a monotonic clock (any origin).
    long long ClockMs();
    // Seconds since the epoch on the wall clock (for dates and times).
    long long WallSeconds();
    // The local calendar time of such a second count; false when there is
    // none to give.
    bool LocalTime_Sys(long long seconds, tm* out);
    // Sets up the memory allocator for the game's pattern of use (once,
    // before anything else).
    void TuneMemory_Sys();
    // Waits ms milliseconds; the window's backend paces (a page never blocks).
    void SleepMs(int ms);
    void Debuglog(const char* text);
    // A test switch from the environment (QH_...=N): N, or 0 when unset.
    int TestSwitch_Sys(const char* name);
    const char* fstrSys(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string SystemUsername();
};

extern ZOLTSys ASys;
