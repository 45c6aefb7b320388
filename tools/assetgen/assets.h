// Makers of every asset file of the game, and the shared metrics they need.
#pragma once
#include <string>

#include "canvas.h"

namespace ag {

extern const int* const kFontW;  // the font's advance table (FontWidths.h), codes 32 upward

Canvas makeFont();
SDF glyphShape(int n);
Canvas makeFrameworkLogo();
Canvas makeIcons();
Canvas makeOptions();
Canvas makeParticles();
Canvas makeMenuBack();
Canvas makeTitleLogo();
Canvas makeSprites();
// The desktop icon at size x size pixels.
Canvas makeAppIcon(int size);

// Renders a line of text from the font sheet the way the game places
// glyphs (pen advance fontw - 1, cell centre 14 px after the pen).
void drawText(Canvas &dst, const Canvas &font, float x, float y, const std::string &s, float size, RGBA tint);

bool writeSounds(const std::string &dir);
bool writeMusic(const std::string &path);

}  // namespace ag
