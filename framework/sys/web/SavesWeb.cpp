// SavesWeb.cpp - the browser's lasting files: the player's folder lives in
// memory and is copied to IndexedDB whenever a file of it has been
// replaced (saves.js holds the storage side).
#include <emscripten.h>

#include <string>

#include "ZOLTSys.h"

namespace {

// Asks saves.js to copy the player's folder to IndexedDB as it is now.
EM_JS(void, KeepSavesNow, (), {
    if (Module.qhSaves) Module.qhSaves.keep();
});

// The storage trouble seen so far: 0 none, 1 unavailable, 2 full.
EM_JS(int, SavesTroubleKind, (), {
    return Module.qhSaves ? Module.qhSaves.trouble : 1;
});

}  // namespace

void ZOLTSys::KeepFiles_Sys() { KeepSavesNow(); }

std::string ZOLTSys::StorageTrouble_Sys() {
    switch (SavesTroubleKind()) {
    case 0: return std::string();
    case 2: return "browser storage full";
    default: return "browser storage unavailable";
    }
}
