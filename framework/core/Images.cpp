// Images.cpp - the engine's image calls: file names of the data folder,
// pixel-buffer painting in the current draw colour, screenshots and grabs.
#include "ZOLTCore.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Loading
//------------------------------------------------------------------------
namespace {
// Loads name (backslashes read as slashes) from the game's data folder;
// ".png", ".Png" or ".PNG" at the end is kept, otherwise ".png" is added.
void LoadNamed(const ZOLTCore& core, int slot, std::string name, int size, const char* label) {
    for (char& c : name)
        if (c == '\\') c = '/';
    ASys.Debuglog(ASys.fstrSys("%s%s ", label, name.c_str()));
    std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    std::string path = std::string(core.home) + "/Data/" + std::to_string(core.GameNum) + "/" + name;
    if (ext != ".png" && ext != ".Png" && ext != ".PNG") path += ".png";
    ASys.GetPNG(slot, path.c_str(), size < 0 ? 0u : (unsigned)size);
}
}  // namespace

// Loads a PNG into slot, cut into size x size frames.
void ZOLTCore::LoadImg(int slot, std::string name, int size) { LoadNamed(*this, slot, name, size, "Load Image : "); }

// The same load as LoadImg.
void ZOLTCore::LoadImgFull(int slot, std::string name, int size) { LoadNamed(*this, slot, name, size, "Load Image : "); }

// Loads a font sheet of 32-pixel characters and makes slot the font, even
// when the load fails.
void ZOLTCore::LoadFont(int slot, std::string name) {
    LoadNamed(*this, slot, name, 32, "Load Font  : ");
    ASys.FontImage = slot;
}

// Empties slot once the frame on screen no longer draws it, giving its
// memory back (an image only a loading screen shows, say). Loading the
// slot again works as usual.
void ZOLTCore::ReleaseImg(int slot) { ASys.ReleaseImageLater(slot); }

//------------------------------------------------------------------------
// [SECTION] Pixel buffers
//------------------------------------------------------------------------
void ZOLTCore::CreateBuffer(int slot, int size) { ASys.Buffer_Create(slot, size); }

// Clears the buffer to transparent black.
void ZOLTCore::BufferCLS(int slot) { ASys.Buffer_Fill(slot, 0, 0, 0, 0); }

void ZOLTCore::BufferFill(int slot, int r, int g, int b, int a) { ASys.Buffer_Fill(slot, r, g, b, a); }

// A line in the current colour A.
void ZOLTCore::BufferLine(int slot, float x1, float y1, float x2, float y2) {
    const float* d = ASys.DrawSet;
    ASys.Buffer_Line(slot, x1, y1, x2, y2, (int)d[1], (int)d[2], (int)d[3], (int)d[0]);
}

// One pixel blended with the current colour A.
void ZOLTCore::BufferPlot(int slot, float x, float y) {
    const float* d = ASys.DrawSet;
    ASys.Buffer_Plot(slot, x, y, (int)d[1], (int)d[2], (int)d[3], (int)d[0]);
}

// Copies a sheet frame into the buffer, top-left at (x, y).
void ZOLTCore::BufferTile(int dst, int src, float x, float y, int frame) { ASys.Buffer_Tile(dst, src, x, y, frame); }

//------------------------------------------------------------------------
// [SECTION] Screenshots and grabs
//------------------------------------------------------------------------
// Saves the current frame as a PNG file.
void ZOLTCore::TakeScreenshot() { ASys.Screenshot(); }

// Copies the current frame into slot 102 for DrawBuffer.
void ZOLTCore::CopyBuffer() { ASys.GrabBuffer(); }
