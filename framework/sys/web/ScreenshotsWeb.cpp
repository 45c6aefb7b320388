// ScreenshotsWeb.cpp - screenshots in a browser: while F10 is held, the
// finished frame of each new second is read before the page shows it,
// encoded as a PNG and offered to the player as a download (a page has no
// folder of its own to write into).
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Backend.h"
#include "ZOLTSys.h"
#include "lodepng.h"

namespace {

std::string Offered;   // name of the last shot offered

// Hands the PNG bytes to the browser as a file download.
EM_JS(void, OfferDownload, (const char* name, const unsigned char* data, int size), {
    var bytes = HEAPU8.slice(data, data + size);
    var url = URL.createObjectURL(new Blob([bytes], {type : 'image/png'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = UTF8ToString(name);
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
});

}  // namespace

void ZOLTSys::CaptureScreenshotFrame() {
    if (!window || CanvasWidth <= 0 || CanvasHeight <= 0 || Offered == ScreenshotName) return;
    Offered = ScreenshotName;
    int w = CanvasWidth, h = CanvasHeight;
    size_t row = (size_t)w * 4;
    std::vector<unsigned char> raw(row * h), upright(row * h);
    gpu::ReadPixels(0, 0, w, h, raw.data());
    for (int y = 0; y < h; y++) {
        const unsigned char* src = &raw[(size_t)(h - 1 - y) * row];
        unsigned char* dst = &upright[(size_t)y * row];
        for (int x = 0; x < w; x++, src += 4, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
    }
    std::vector<unsigned char> png;
    unsigned err = lodepng::encode(png, upright, (unsigned)w, (unsigned)h);
    if (err) {
        Debuglog(fstrSys("The image save didn't work.  All the images are unsaved!! %i", (int)err));
        return;
    }
    size_t cut = Offered.rfind('/');
    std::string name = cut == std::string::npos ? Offered : Offered.substr(cut + 1);
    OfferDownload(name.c_str(), png.data(), (int)png.size());
    Debuglog(fstrSys("Screenshot offered: %s", name.c_str()));
}

void ZOLTSys::PumpScreenshots() {}
void ZOLTSys::HandOverScreenshot() {}
void ZOLTSys::FinishScreenshots() {}
