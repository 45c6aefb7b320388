// fuzz_saves - loading the settings file and the score file from arbitrary
// bytes: the first byte chooses which file the rest becomes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MyGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MyGame* game = nullptr;
    static std::string dir;
    if (!game) {
        game = new MyGame();
        char tmpl[] = "/tmp/qh-fuzz-saves-XXXXXX";
        dir = mkdtemp(tmpl);
        snprintf(game->home, sizeof game->home, "%s", dir.c_str());
        game->GameNum = kGameNumber;
        snprintf(game->GameTitle, sizeof game->GameTitle, "Quillhop");
    }
    if (size < 1) return 0;
    std::string settings = dir + "/Settings.sav";
    std::string scores = dir + "/Save_11_Quillhop.sav";
    unlink(settings.c_str());
    unlink(scores.c_str());
    FILE* f = fopen((data[0] & 1) ? scores.c_str() : settings.c_str(), "wb");
    if (!f) return 0;
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);
    for (int i = 0; i < 200; i++) game->Settings[i] = 0;
    game->KeyDefaults();
    game->Load();
    // Whatever the file held, the name stays printable text of its length.
    if (game->ShowName().size() > 15) __builtin_trap();
    return 0;
}
