// HttpWeb.cpp - the score exchange in a browser build. A page reaches HTTP
// servers only through the browser's fetch, which answers later: until the
// exchange is built on it, every exchange reports that there is none.
#include <emscripten.h>

#include <string>

#include "ZOLTSys.h"

void ZOLTSys::URLData(std::string, std::string) {
    URLGrabbed.clear();
    Debuglog("Online: no score exchange from the browser yet");
}

void ZOLTSys::URLDataOld(std::string host, std::string pathAndQuery) { URLData(host, pathAndQuery); }

// Opens the address in a new tab; -1 for an address that is not http(s).
int ZOLTSys::OpenBrowser_Sys(std::string address) {
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        Debuglog("Browser: [address] refused: not an http or https address");
        return -1;
    }
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, address.c_str());
    return 0;
}
