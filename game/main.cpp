// main.cpp - process entry: runs the game; the exit status says whether it
// could.
#include <malloc.h>

#include "MyGame.h"

int main(int argc, char** argv) {
    // Keep large per-frame allocations of the GL driver in the heap instead
    // of mapping and unmapping them every frame (a measurable cost with a
    // software rasteriser).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    ThisGame.Launch(argc > 0 ? argv[0] : ".");
    return ThisGame.ExitStatus;
}
