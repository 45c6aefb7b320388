// quillhop-replay-view - the game's window on one replay file: loads as
// the game does, plays the round with its caption and ends with it
// (Escape leaves early). Started by "quillhop-replay play FILE".
//
//   quillhop-replay-view FILE [--data DIR]
#include <cstdio>
#include <string>

#include <unistd.h>

#include "MyGame.h"

int main(int argc, char** argv) {
    std::string file, data;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--data" && i + 1 < argc)
            data = argv[++i];
        else if (file.empty() && a.compare(0, 2, "--") != 0)
            file = a;
        else
            file.clear(), i = argc;
    }
    if (file.empty()) {
        fprintf(stderr, "usage: quillhop-replay-view FILE [--data DIR]\n");
        return 1;
    }
    if (file[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) file = std::string(cwd) + "/" + file;
    }
    ThisGame.WatchOnStart = file;
    ThisGame.QuitAfterWatch = 1;
    ThisGame.DataOverride = data;
    ThisGame.Launch(argv[0]);
    return ThisGame.ExitStatus;
}
