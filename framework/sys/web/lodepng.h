// lodepng.h (browser build) - the few PNG calls the platform layer makes,
// on the stb image codecs: the PNG library the desktop links has no build
// for the browser. Codes and texts are this layer's own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct LodePNGState {
    int unused = 0;
};
void lodepng_state_init(LodePNGState* state);
void lodepng_state_cleanup(LodePNGState* state);
// Width and height from the PNG header; 0, or an error code.
unsigned lodepng_inspect(unsigned* w, unsigned* h, LodePNGState* state, const unsigned char* in, size_t size);
const char* lodepng_error_text(unsigned code);

namespace lodepng {
// Decodes to 8-bit RGBA.
unsigned decode(std::vector<unsigned char>& out, unsigned& w, unsigned& h, const unsigned char* in, size_t size);
unsigned load_file(std::vector<unsigned char>& buffer, const std::string& filename);
unsigned save_file(const std::vector<unsigned char>& buffer, const std::string& filename);
// Encodes w x h RGBA pixels.
unsigned encode(std::vector<unsigned char>& out, const std::vector<unsigned char>& in, unsigned w, unsigned h);
unsigned encode(const std::string& filename, const unsigned char* in, unsigned w, unsigned h);
}  // namespace lodepng
