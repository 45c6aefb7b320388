// net_probe - a page for the browser test of the framework's requests: it
// sends one POST with a binary body, then one GET whose result is the
// reply's whole body, through the browser's fetch, and logs what came back.
// The server is named in the address: net_probe.html?server=127.0.0.1:PORT
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

// The server named by the page's address.
EM_JS(void, ProbeServer, (char* out, int size), {
    stringToUTF8(new URLSearchParams(location.search).get("server") || "", out, size);
});

namespace {

class Probe : public ZOLTCore {};
Probe P;
int Step = 0;
std::string Server;

// Every byte value, twice: what a text path would mangle.
std::string Body() {
    std::string b;
    for (int i = 0; i < 512; i++) b += (char)(i & 0xff);
    return b;
}

std::string Hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

void Pass() {
    std::string reply;
    if (Step == 0) {
        P.Debuglog(("Probe: posting to " + Server).c_str());
        P.StartPostURL(Server, "Replay.php?Game=0011&Score=", "a b&c", Body());
        Step = 1;
    } else if (Step == 1 && P.URLReply(reply)) {
        P.Debuglog(("Probe: post reply " + reply.substr(0, 40)).c_str());
        P.StartURLBytes(Server, "Replay.php?Game=0011&Speed=2&Rank=1", "");
        Step = 2;
    } else if (Step == 2 && P.URLReply(reply)) {
        P.Debuglog(("Probe: bytes " + std::to_string(reply.size()) + " " + Hex(reply)).c_str());
        // A body over the bound is refused before anything is sent.
        P.StartPostURL(Server, "Replay.php?Game=0011&Score=", "x", std::string((64 << 10) + 1, 'x'));
        Step = 3;
    } else if (Step == 3 && P.URLReply(reply)) {
        P.Debuglog("Probe: done");
        Step = 4;
        emscripten_cancel_main_loop();
    }
}

}  // namespace

int main() {
    char server[300] = {0};
    ProbeServer(server, (int)sizeof server);
    Server = server;
    // The page's start-up (saves.js, linked with the framework) names the
    // player's folder in the environment and mounts it: the same page
    // set-up as the game's.
    const char* home = getenv("QUILLHOP_HOME");
    P.Debuglog((std::string("Probe: player's folder ") + (home ? home : "(none)")).c_str());
    emscripten_set_main_loop(Pass, 0, 0);
    return 0;
}
