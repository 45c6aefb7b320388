// Codecs.cpp (browser build) - the stb image and Ogg Vorbis codecs
// compiled in, and the PNG calls of lodepng.h on top of them.
#include <cstdio>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#include <stb_vorbis.h>

#include "lodepng.h"

namespace {

// Each code has its text in lodepng_error_text; the functions here return 0 for success.
enum : unsigned {
    kTooSmall = 27,
    kNoSignature = 28,
    kNoHeader = 29,
    kDecode = 48,
    kOpen = 78,
    kWrite = 79,
    kEncode = 83,
    kFewPixels = 84,
};

// PNG stores numbers high byte first: 0, 0, 2, 128 gives 640. The casts keep a top byte of 128 or
// more from overflowing a signed int.
unsigned Be32(const unsigned char* p) { return (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 | p[3]; }

// The PNG writer's callback: context is the output vector, and the bytes are appended, so encode
// clears it first.
void Collect(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const unsigned char* d = static_cast<const unsigned char*>(data);
    out->insert(out->end(), d, d + size);
}

}  // namespace

void lodepng_state_init(LodePNGState* state) { state->unused = 0; }
void lodepng_state_cleanup(LodePNGState*) {}

unsigned lodepng_inspect(unsigned* w, unsigned* h, LodePNGState*, const unsigned char* in, size_t size) {
    static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // 33 bytes are the 8 of the signature plus the whole header chunk: 4 length, 4 type, 13 data
    // and 4 checksum.
    if (!in || size < 33) return kTooSmall;
    if (memcmp(in, kSignature, 8) != 0) return kNoSignature;
    // The type follows the signature and the chunk length (8 + 4); width and height come right
    // after it, at 16 and 20. No pixel is decoded and the checksum isn't compared.
    if (memcmp(in + 12, "IHDR", 4) != 0) return kNoHeader;
    *w = Be32(in + 16);
    *h = Be32(in + 20);
    return 0;
}

const char* lodepng_error_text(unsigned code) {
    switch (code) {
    case kTooSmall: return "the file is too small to be a PNG";
    case kNoSignature: return "incorrect PNG signature, it's no PNG or corrupted";
    case kNoHeader: return "first chunk is not the header chunk";
    case kDecode: return "the PNG data could not be decoded";
    case kOpen: return "failed to open file for reading";
    case kWrite: return "failed to open file for writing";
    case kEncode: return "the image could not be encoded";
    case kFewPixels: return "fewer pixels than the image size";
    default: return "unknown error code";
    }
}

unsigned lodepng::decode(std::vector<unsigned char>& out, unsigned& w, unsigned& h, const unsigned char* in,
                         size_t size) {
    // stb takes the length as an int, so a larger size would not fit.
    if (size > 0x7fffffff) return kDecode;
    int x = 0, y = 0, channels = 0;
    // The last 4 asks for RGBA whatever the file holds; channels receives the file's own count and
    // is not used.
    unsigned char* px = stbi_load_from_memory(in, (int)size, &x, &y, &channels, 4);
    // On failure out, w and h keep their former values.
    if (!px) return kDecode;
    w = (unsigned)x;
    h = (unsigned)y;
    // Four bytes a pixel: 640 x 480 gives 1228800. The copy must come before the free.
    out.assign(px, px + (size_t)x * y * 4);
    stbi_image_free(px);
    return 0;
}

unsigned lodepng::load_file(std::vector<unsigned char>& buffer, const std::string& filename) {
    buffer.clear();
    FILE* f = fopen(filename.c_str(), "rb");
    if (!f) return kOpen;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) buffer.insert(buffer.end(), chunk, chunk + n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // must be asked before fclose.
    bool bad = ferror(f) != 0;
    fclose(f);
    return bad ? kOpen : 0;
}

unsigned lodepng::save_file(const std::vector<unsigned char>& buffer, const std::string& filename) {
    FILE* f = fopen(filename.c_str(), "wb");
    if (!f) return kWrite;
    bool ok = fwrite(buffer.data(), 1, buffer.size(), f) == buffer.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered bytes may only fail to reach the disk here.
    ok = fclose(f) == 0 && ok;
    return ok ? 0 : kWrite;
}

unsigned lodepng::encode(std::vector<unsigned char>& out, const std::vector<unsigned char>& in, unsigned w,
                         unsigned h) {
    out.clear();
    // Surplus bytes in the input are allowed and ignored.
    if (in.size() < (size_t)w * h * 4) return kFewPixels;
    if (!stbi_write_png_to_func(Collect, &out, (int)w, (int)h, 4, in.data(), (int)w * 4)) return kEncode;
    return 0;
}

unsigned lodepng::encode(const std::string& filename, const unsigned char* in, unsigned w, unsigned h) {
    // The caller's array must hold w * h * 4 bytes, as there is no size to check it against.
    std::vector<unsigned char> px(in, in + (size_t)w * h * 4), png;
    unsigned err = encode(png, px, w, h);
    // The file is opened only after encoding succeeds, so a failed encode leaves an existing file
    // untouched.
    return err ? err : save_file(png, filename);
}
