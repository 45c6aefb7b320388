// Screenshots.cpp - screenshots taken while F10 is held, without stalling
// the game: the render pass reads each finished frame (before the swap)
// into one pending shot; a worker thread flips, encodes and writes it.
//
// Notes: every frame of a second carries the same file name and only the
// last one would survive, so a shot is handed to the worker only once the
// name has moved on (or at shutdown): one encode and one write per file.
// The file is written under a temporary name and renamed, so a file that
// exists is complete. The log lines are written by the render thread.
#include <lodepng.h>

#include <condition_variable>
#include <filesystem>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Backend.h"
#include "FileHelpers.h"
#include "ZOLTSys.h"

namespace {

struct Shot {
    std::string path;
    std::vector<unsigned char> pixels;   // bottom row first, as read back
    int w = 0, h = 0;
    unsigned err = 0;
};

// Shots waiting for the worker; more than this many seconds behind and
// the newest is dropped with a log line.
constexpr int kQueued = 4;

struct Writer {
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    Shot queue[kQueued];
    int head = 0, count = 0;        // ring of shots to write
    Shot done[kQueued];
    int doneCount = 0;              // results not yet logged
    bool busy = false;

    // Render-thread side: the shot being filled while F10 is held.
    Shot pending;
    bool hasPending = false;
};

// Never destroyed: a running thread must not meet a static destructor.
Writer& TheWriter() {
    static Writer* w = new Writer();
    return *w;
}

// Flips the shot upright with opaque alpha, encodes it and writes it.
unsigned WriteShot(const Shot& s, std::vector<unsigned char>& upright) {
    size_t row = (size_t)s.w * 4;
    upright.resize(row * s.h);
    for (int y = 0; y < s.h; y++) {
        const unsigned char* src = &s.pixels[(size_t)(s.h - 1 - y) * row];
        unsigned char* dst = &upright[(size_t)y * row];
        for (int x = 0; x < s.w; x++, src += 4, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
    }
    std::vector<unsigned char> png;
    unsigned err = lodepng::encode(png, upright, (unsigned)s.w, (unsigned)s.h);
    if (err) return err;
    std::string part = s.path + ".part";
    err = SaveFileBytes(part.c_str(), png);
    if (err) return err;
    std::error_code ec;
    std::filesystem::rename(std::filesystem::u8path(part), std::filesystem::u8path(s.path), ec);
    if (ec) {
        std::filesystem::remove(std::filesystem::u8path(part), ec);
        return 79;   // the encoder's code for "cannot write the file"
    }
    return 0;
}

void WorkerLoop(Writer* w) {
    // Below the game's own thread, so a busy machine slows the files first.
    osys::LowerThreadPriority();
    std::vector<unsigned char> upright;
    std::unique_lock<std::mutex> hold(w->lock);
    for (;;) {
        w->wake.wait(hold, [w] { return w->count > 0; });
        Shot s;
        std::swap(s, w->queue[w->head]);
        w->head = (w->head + 1) % kQueued;
        w->count--;
        w->busy = true;
        hold.unlock();
        s.err = WriteShot(s, upright);
        s.pixels.clear();
        hold.lock();
        w->busy = false;
        if (w->doneCount < kQueued) std::swap(w->done[w->doneCount++], s);
        w->wake.notify_all();
    }
}

// Reads the whole back buffer, bottom row first.
void ReadBack(std::vector<unsigned char>& dst, int w, int h) {
    dst.resize((size_t)w * h * 4);
    gpu::ReadPixels(0, 0, w, h, dst.data());
}

}  // namespace

// Gives the pending shot to the worker (starting it on first use).
void ZOLTSys::HandOverScreenshot() {
    Writer& w = TheWriter();
    if (!w.hasPending) return;
    w.hasPending = false;
    Debuglog(fstrSys("Saving Image - %ix%i  to %s", w.pending.w, w.pending.h, w.pending.path.c_str()));
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.count == kQueued) {
        Debuglog(fstrSys("Screenshot dropped, the writer is %i files behind: %s", kQueued, w.pending.path.c_str()));
        return;
    }
    if (!w.thread.joinable()) w.thread = std::thread(WorkerLoop, &w);
    std::swap(w.queue[(w.head + w.count) % kQueued], w.pending);
    w.count++;
    w.wake.notify_all();
}

// Render thread, before the swap: the finished frame becomes the pending
// shot of the current name; a pending shot of an earlier name goes first.
void ZOLTSys::CaptureScreenshotFrame() {
    if (!window || CanvasWidth <= 0 || CanvasHeight <= 0) return;
    Writer& w = TheWriter();
    if (w.hasPending && w.pending.path != ScreenshotName) HandOverScreenshot();
    ReadBack(w.pending.pixels, CanvasWidth, CanvasHeight);
    w.pending.w = CanvasWidth;
    w.pending.h = CanvasHeight;
    w.pending.path = ScreenshotName;
    w.hasPending = true;
}

// Render thread, every pass: hands over a shot whose second has passed and
// logs what the worker finished.
void ZOLTSys::PumpScreenshots() {
    Writer& w = TheWriter();
    if (w.hasPending && w.pending.path != ScreenshotName) HandOverScreenshot();
    if (!w.thread.joinable()) return;
    Shot finished[kQueued];
    int n = 0;
    {
        std::lock_guard<std::mutex> hold(w.lock);
        for (int i = 0; i < w.doneCount; i++) std::swap(finished[n++], w.done[i]);
        w.doneCount = 0;
    }
    for (int i = 0; i < n; i++) {
        if (finished[i].err)
            Debuglog(fstrSys("The image save didn't work.  All the images are unsaved!! %i", (int)finished[i].err));
        else
            Debuglog(fstrSys("Screenshot written: %s", finished[i].path.c_str()));
    }
}

// Writes the pending shot and waits until the worker has written every
// queued one (shutdown).
void ZOLTSys::FinishScreenshots() {
    Writer& w = TheWriter();
    HandOverScreenshot();
    if (!w.thread.joinable()) return;
    {
        std::unique_lock<std::mutex> hold(w.lock);
        w.wake.wait(hold, [&w] { return w.count == 0 && !w.busy; });
    }
    PumpScreenshots();
}
