/* OggDecoder.c - the Ogg Vorbis decoder, built here from the system's
 * single-file header rather than taken from its prebuilt library, so it
 * is compiled (and checked by the sanitizers) with the rest of the sys
 * layer. The stream code opens it with memory of its own (Audio.cpp). */
#include <stb_vorbis.h>
