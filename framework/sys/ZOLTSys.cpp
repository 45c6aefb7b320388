// ZOLTSys.cpp - the platform object and the platform tables shared by
// several platform units (draw lists, virtual screen, image slots).
#include "Backend.h"
#include <cstdio>

#include "ZOLTSys.h"

ZOLTSys ASys;

double DrawR[kDrawRSize];
int DrawToRT = 0;
// The virtual screen starts as an 800 x 600 landscape view, so whatever is
// queued before the first render measures the window sets them is centred
// and sized sensibly rather than scaled by zero.
float ViewScale = 2.0f / 800.0f;
int rw2 = 400, rh2 = 300;
int iBump = 0;
float OverscanScaleX = 1, OverscanScaleY = 1;

std::vector<unsigned char> Image[kImageSlots];
std::vector<unsigned char> ImageBlur[kImageSlots];
int iFrames[kImageSlots];
int iFramesW[kImageSlots];
float iFramesWz[kImageSlots];
int iSize[kImageSlots];
float iSizeScaled[kImageSlots];
int iFramesSquare[kImageSlots];
std::vector<FrameTrim> iTrim[kImageSlots];
unsigned iTrimGen[kImageSlots];

void ZOLTSys::StartState(const char* title) {
    snprintf(GameTitleSys, sizeof GameTitleSys, "%s", title ? title : "");
    FlushKeys();
    ViewWidth = 800;
    TargetScale = 1;
    WindowLost = 0;
    WhiteBlock.assign(256, 255);
    for (float& v : DrawSet) v = 0;
    DrawSet[27] = 1;
    for (int i = 0; i < 100; i++) iFrames[i] = -1;
    isFullscreen = 0;
    WindowShown = 0;
    WindowedW = 800;
    WindowedH = 600;
}

namespace {
// Every image slot starts empty (-1 frames) before anything can load.
struct EmptySlots {
    EmptySlots() {
        for (int i = 0; i < kImageSlots; i++) iFrames[i] = -1;
    }
} emptySlots;
}  // namespace

// Every function a backend provides, kept in each program: a backend that
// leaves one out fails to link, whichever program is built.
extern const void* const kBackendAnchor;
const void* const kBackendAnchor = &kBackendProvides;
