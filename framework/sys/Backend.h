// Backend.h - what every platform backend provides, in one place.
//
// The shared platform code (this folder) keeps the tables, batches the
// renderers' quads, interprets input snapshots, judges HTTP replies and
// runs the file layer; a backend supplies the pieces below. Each backend
// is one folder and one CMake target:
//   glfw/     window, GL context and submission, device reading,
//             screenshots, pacing (Linux and Windows desktops)
//   web/      the page's canvas, WebGL, events, fetch, IndexedDB saves
//   posix/    clock, login name, folders, quit signals, file system
//   sockets/  the blocking score exchange over sockets, opening a browser
//   openal/   sound through OpenAL's calls (every build links it; the calls
//             are answered by the system's OpenAL, the browser's, or the
//             null backend's "no device")
//   null/     headless: no window, GL, audio or sockets; a clock the caller
//             drives; files work; images decode to CPU slots
// A program links the shared part and one backend of each kind it needs.
//
// What a backend provides:
//   Window    SysInit RecoverWindow WindowError SetScreen FlipFull
//             ShowWindow_Sys WindowShape RestoreShape SetIcon_Sys
//             HiResRender Force1920 Close SwapAndPoll SurfaceSize ShowFrame
//             StartupDone_Sys PollWindowEvents CloseRequested_Sys RunLoop
//             SleepMs
//   Drawing   TargetSize AutoSizeStep AutoDirectStep BeginTarget EndTarget
//             ForgetTarget, and the gpu:: calls below
//   Input     HookInputEvents ReadInputDevices QuitKeySeen_Sys QueueText
//             BumpCursorSys
//   Shots     CaptureScreenshotFrame PumpScreenshots HandOverScreenshot
//             FinishScreenshots
//   System    ClockMs WallSeconds LocalTime_Sys TuneMemory_Sys
//             SystemUsername LocateFolders_Sys
//             ChooseFolders CatchQuitSignals_Sys QuitSignal_Sys,
//             and the osys:: calls below
//   Exchange  URLData URLDataOld URLStart URLSend URLStartRequest
//             OpenBrowser_Sys KeepFiles_Sys StorageTrouble_Sys
// kBackendProvides at the end names every one of them; ZOLTSys.cpp keeps
// it, so a backend that leaves one out fails to link any program.
//
// Private to framework/sys.
#pragma once

#include <cstdio>
#include <string>
#include <tuple>

#include "ZOLTSys.h"

//------------------------------------------------------------------------
// GPU submission
//------------------------------------------------------------------------
// Batching, vertex building, trimming and cut-out choice are the same on
// every platform (Renderers.cpp, Present.cpp); only this submission
// differs: glfw/RenderGL.cpp drives a desktop GL 2.0 context through the
// fixed pipeline, web/RenderWebGL.cpp a WebGL context through GLSL ES
// shaders, null/ draws nothing.

// One corner of a quad: position (z only for cut-out ordering), texture
// coordinate and tint.
struct GpuVertex {
    float x, y, z, u, v;
    unsigned char rgba[4];
};

// Room for 16,384 quads: the most one 16-bit index buffer can address.
constexpr int kQuadCap = 16384;

namespace gpu {

// Quad q's two triangles: corners (0, 1, 2) and (0, 2, 3). The reversed
// list holds the quads from last to first: its tail from quad
// kQuadCap - n on draws quads n - 1 down to 0. Both kQuadCap * 6 long.
const unsigned short* QuadIndices(bool reversed);

// Starts a pass on a w x h surface: viewport, clear to rgb (0..1), normal
// blending, texturing (none in wireframe) and the projection scale.
void BeginPass(ZOLTSys& s, int w, int h, const float rgb[3], float sx, float sy, bool wireframe);
// Texture lookups on or off for the following batches (outside wireframe).
void Texturing(bool on);
// Blend mode of the following batches: 1 normal, 2 additive, 3 inverse-additive.
void SetBlend(int mode);
void EndPass();
// Waits until the GPU has drawn everything sent so far.
void Finish();

// Binds texture object id (created when 0), uploading side x side RGBA
// pixels when upload is set.
void BindTexture(unsigned& id, bool upload, const unsigned char* pixels, int side, bool linear);
void DeleteTexture(unsigned& id);

// Cut-out batches: blending off, transparent texels discarded, one colour
// per triangle. BeginCutOut returns whether the framebuffer has depth
// enough to order cut-outs.
bool BeginCutOut(ZOLTSys& s);
void EndCutOut();
void ClearDepth();
void DepthTest(bool on);

// Draws quads 0..quads-1 of v (last-first when reversed); immediate asks
// for the slow per-vertex path where the platform has one.
void DrawQuads(const GpuVertex* v, int quads, bool reversed, int immediate);

// The context is going away: forget every object made in it.
void Forget();

// Reads w x h pixels from (x, y) of the finished frame (bottom row first).
void ReadPixels(int x, int y, int w, int h, unsigned char* out);

}  // namespace gpu

//------------------------------------------------------------------------
// Operating-system pieces of the file layer and the workers
//------------------------------------------------------------------------
namespace osys {

// Opens a regular file (UTF-8 path) with a stdio mode; nullptr with *err
// set to the system's error code when it cannot (a folder is refused).
FILE* OpenFile(const char* path, const char* mode, int* err);
// 1 when path names an existing file (not a folder).
int FileExists(const char* path);
// Deletes path; 0 on success or when it did not exist.
int RemoveFile(const char* path);
// Makes the folder path (its parent must exist); 0 when it is a folder
// now, -1 otherwise.
int MakeFolder(const char* path);
// Puts the finished file `from` in the place of `to` so that a crash
// leaves one or the other whole; 0, or the system's error code.
int ReplaceFile(const char* from, const char* to);
// Size of a file in bytes, -1 when it cannot be read.
long long FileSize(const char* path);
// The system's own wording of one of its error codes.
std::string ErrorMessage(int err);
// The player's few words for the common failures ("disk full", "read-only
// disk", "folder not writable"); "" for any other code.
std::string PlayerReason(int err);
// Lowers the calling thread's priority (a background worker).
void LowerThreadPriority();

}  // namespace osys

//------------------------------------------------------------------------
// The list every backend must satisfy
//------------------------------------------------------------------------
inline constexpr auto kBackendProvides = std::make_tuple(
    // Window
    &ZOLTSys::SysInit, &ZOLTSys::RecoverWindow, &ZOLTSys::WindowError, &ZOLTSys::SetScreen, &ZOLTSys::FlipFull,
    &ZOLTSys::ShowWindow_Sys, &ZOLTSys::WindowShape, &ZOLTSys::RestoreShape, &ZOLTSys::SetIcon_Sys,
    &ZOLTSys::HiResRender, &ZOLTSys::Force1920, &ZOLTSys::Close, &ZOLTSys::SwapAndPoll, &ZOLTSys::SurfaceSize,
    &ZOLTSys::ShowFrame, &ZOLTSys::StartupDone_Sys, &ZOLTSys::PollWindowEvents, &ZOLTSys::CloseRequested_Sys, &ZOLTSys::RunLoop,
    &ZOLTSys::SleepMs,
    // Drawing
    &ZOLTSys::TargetSize, &ZOLTSys::AutoSizeStep, &ZOLTSys::AutoDirectStep, &ZOLTSys::BeginTarget,
    &ZOLTSys::EndTarget, &ZOLTSys::ForgetTarget, &gpu::BeginPass, &gpu::Texturing,
    &gpu::SetBlend, &gpu::EndPass, &gpu::Finish, &gpu::BindTexture, &gpu::DeleteTexture, &gpu::BeginCutOut,
    &gpu::EndCutOut, &gpu::ClearDepth, &gpu::DepthTest, &gpu::DrawQuads, &gpu::Forget, &gpu::ReadPixels,
    // Input
    &ZOLTSys::HookInputEvents, &ZOLTSys::ReadInputDevices, &ZOLTSys::QuitKeySeen_Sys, &ZOLTSys::QueueText, &ZOLTSys::BumpCursorSys,
    // Screenshots
    &ZOLTSys::CaptureScreenshotFrame, &ZOLTSys::PumpScreenshots, &ZOLTSys::HandOverScreenshot,
    &ZOLTSys::FinishScreenshots,
    // System
    &ZOLTSys::ClockMs, &ZOLTSys::WallSeconds, &ZOLTSys::LocalTime_Sys, &ZOLTSys::TuneMemory_Sys,
    &ZOLTSys::SystemUsername, &ZOLTSys::LocateFolders_Sys,
    &ZOLTSys::ChooseFolders, &ZOLTSys::CatchQuitSignals_Sys, &ZOLTSys::QuitSignal_Sys, &osys::OpenFile,
    &osys::FileExists, &osys::RemoveFile, &osys::MakeFolder, &osys::ReplaceFile, &osys::FileSize, &osys::ErrorMessage,
    &osys::PlayerReason, &osys::LowerThreadPriority,
    // Exchange
    &ZOLTSys::URLData, &ZOLTSys::URLDataOld, &ZOLTSys::URLStart, &ZOLTSys::URLSend, &ZOLTSys::URLStartRequest, &ZOLTSys::OpenBrowser_Sys,
    &ZOLTSys::KeepFiles_Sys, &ZOLTSys::StorageTrouble_Sys);
