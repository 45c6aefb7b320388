// game_start.h - starts the real game for a benchmark: a scratch home
// folder that sees the source tree's assets (so nothing of the player's
// is read or written), silent audio, default settings and keys at speed 2,
// and no input devices (the poll interprets a focused, idle snapshot).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "MyGame.h"
#include "ZOLTSys.h"

// Starts g in a new folder /tmp/<prefix>-XXXXXX; returns that folder, or
// "" when the folder or the window could not be made. Settings entry 40
// (render size) is set to renderSize.
inline std::string StartBenchGame(MyGame& g, const char* prefix, int renderSize = 0) {
    namespace fs = std::filesystem;
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) return "";
    std::error_code ec;
    fs::create_directory_symlink(fs::path(QH_HOME) / "Data", fs::path(tmpl) / "Data", ec);
    if (ec) {
        fprintf(stderr, "%s: cannot link the assets: %s\n", tmpl.c_str(), ec.message().c_str());
        return "";
    }
    snprintf(g.home, sizeof g.home, "%s", tmpl.c_str());
    g.Begin(kGameNumber, "Quillhop");
    if (ASys.InitFailed) return "";
    for (int& v : g.Settings) v = 0;
    g.Settings[0] = 7;
    g.Settings[1] = 7;
    g.Settings[10] = 1;
    g.Settings[40] = renderSize;
    g.Settings[101] = 2;
    g.KeyDefaults();
    ASys.SnapInjected = 1;
    ASys.Snap.Focused = 1;
    return tmpl;
}
