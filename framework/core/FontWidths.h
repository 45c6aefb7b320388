// FontWidths.h - advance widths of the bitmap font, in font pixels, for
// character codes 32 upward. The text calls space characters by them and
// the asset generator draws each glyph to fit its width, so both read this
// one table. Entries 96..135 (codes 128 and up) are 0.
#pragma once

inline constexpr int fontw[136] = {
    15, 5,  12, 19, 15, 22, 15, 5,  10, 10, 15, 15, 5,  15, 5,  15,  // 32-47
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 5,  5,  15, 15, 15, 15,  // 48-63
    25, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 22, 15, 15,  // 64-79
    15, 15, 15, 15, 15, 15, 16, 22, 15, 15, 15, 10, 15, 10, 12, 16,  // 80-95
    5,  15, 15, 15, 15, 15, 15, 15, 15, 5,  10, 15, 5,  25, 15, 15,  // 96-111
    15, 15, 15, 15, 15, 15, 15, 22, 15, 15, 15, 11, 5,  12, 25, 0,   // 112-127
};
