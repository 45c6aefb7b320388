// main.cpp - process entry: runs the game; the exit status says whether it
// could.
#include "MyGame.h"
#include "ZOLTSys.h"

int main(int argc, char** argv) {
    ASys.TuneMemory_Sys();
    ThisGame.Launch(argc > 0 ? argv[0] : ".");
    return ThisGame.ExitStatus;
}
