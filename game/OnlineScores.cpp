// OnlineScores.cpp - the online score exchange: the deployment config
// (server and scramble keyword), the score record, the request and the
// parsing of the online best-five tables from the reply.
//
// Notes: the keyword is a key; it is read from Data/<n>/server.cfg and
// handed to the scrambler, and never logged or shown. With no host in
// the config nothing is ever sent.
#include <cstdio>
#include <cstring>
#include <string>

#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Deployment config
//------------------------------------------------------------------------
namespace {

constexpr int kConfigMaxBytes = 4096;

std::string TrimBlanks(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) b--;
    return s.substr(a, b - a);
}

// A plain host name, IPv4 address or bracketed IPv6 address: nothing
// that could add to a request line or header.
bool PlainHost(const std::string& h) {
    if (h.empty() || h.size() > 253) return false;
    bool bracketed = h.front() == '[';
    if (bracketed && (h.size() < 3 || h.back() != ']')) return false;
    for (size_t i = bracketed ? 1 : 0; i < h.size() - (bracketed ? 1 : 0); i++) {
        unsigned char c = (unsigned char)h[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_' || (bracketed && c == ':');
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Interprets "key=value" lines: host (empty: no online exchange), port
// (default 80) and keyword. Blank lines and lines starting with # are
// skipped.
void MyGame::ApplyServerConfig(const std::string& text) {
    ServerHost[0] = 0;
    ServerPort = 80;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = TrimBlanks(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            Debuglog("Config: [server.cfg] line without '=' ignored");
            continue;
        }
        std::string key = TrimBlanks(line.substr(0, eq));
        std::string value = TrimBlanks(line.substr(eq + 1));
        if (key == "host") {
            if (value.empty()) {
                ServerHost[0] = 0;
            } else if (PlainHost(value) && value.size() < sizeof ServerHost) {
                snprintf(ServerHost, sizeof ServerHost, "%s", value.c_str());
            } else {
                ServerHost[0] = 0;
                Debuglog("Config: [host] refused: not a plain host name");
            }
        } else if (key == "port") {
            int port = 0;
            bool digits = !value.empty() && value.size() <= 5;
            for (char c : value) {
                if (c < '0' || c > '9') digits = false;
                else port = port * 10 + (c - '0');
            }
            if (digits && port >= 1 && port <= 65535) {
                ServerPort = port;
            } else {
                ServerPort = 80;
                Debuglog("Config: [port] refused, using 80");
            }
        } else if (key == "keyword") {
            if (value.empty() || value.size() >= sizeof GameKey) Debuglog("Config: [keyword] refused: empty or too long");
            else SetKeyword(value);
        } else {
            Debuglog(fstr("Config: [%.40s] unknown key ignored", key.c_str()));
        }
    }
    if (!GameKey[0]) Debuglog("Config: [keyword] not set, online scores disabled");
}

// Reads Data/<n>/server.cfg (at most 4 KiB) and applies it.
void MyGame::LoadServerConfig() {
    std::string text;
    if (ReadFile(fstr("Data/%i/server.cfg", GameNum))) {
        for (int n = 0; n < kConfigMaxBytes; n++) {
            int c = ReadByte();
            if (c < 0) break;
            text += (char)c;
        }
        CloseFile();
    }
    ApplyServerConfig(text);
}

//------------------------------------------------------------------------
// [SECTION] Score exchange
//------------------------------------------------------------------------
// The record before scrambling: identity{name{game{version{extra{ then
// best{latest{ per speed, then "ZOLT{". A latest score of 0 under a
// positive best is sent as 1.
std::string MyGame::ScoreRecord(int extra) {
    std::string r = Strip(SixDigitString(Settings[24], Settings[25], Settings[26]));
    r += "{";
    r += ShowName();
    r += "{";
    r += fstr("%04d{%04d{%04d{", GameNum, GameVersion, extra);
    int tables = TableCount < 4 ? TableCount : 4;
    for (int s = 1; s <= tables; s++) {
        int best = ScoreTable[s * 20];
        int latest = ScoreTable[s * 20 + 5];
        if (latest == 0 && best > 0) latest = 1;
        r += fstr("%d{%d{", best, latest);
    }
    r += "ZOLT{";
    return r;
}

// Fills the online tables from the reply: per speed t a block of 22
// "{"-separated fields from field 22t+1, "OnlineScores" first, then name
// and score of ranks 1..5 four fields apart. A short reply or a block
// without its title changes nothing.
void MyGame::ParseOnlineScores(const std::string& reply) {
    if (reply.size() <= 10) return;
    int tables = TableCount < 4 ? TableCount : 4;
    for (int t = 0; t < tables; t++) {
        if (Split(reply, '{', 22 * t + 1) != "OnlineScores") continue;
        OnlineAvailable = 1;
        for (int k = 0; k < 5; k++) {
            int at = (t + 1) * 20 + k;
            std::string name = Split(reply, '{', 22 * t + 4 * k + 3);
            memset(OnlineName[at], 0, sizeof OnlineName[at]);
            memcpy(OnlineName[at], name.data(), name.size() < 12 ? name.size() : 12);
            OnlineScore[at] = StrToInt(Split(reply, '{', 22 * t + 4 * k + 4));
        }
    }
}

// Sends the player's best and latest scores per speed; the online tables
// of the reply are applied when it comes (PollOnlineScores). Nothing is
// sent without an online name, a configured host or a keyword.
void MyGame::SendScores(int extra) {
    OnlineAvailable = 0;
    OnlinePageShown = 0;
    OnlinePending = 0;  // a reply still on its way is of no use now
    if (ShowName() == "Enter Your Name") return;
    if (!ServerHost[0]) {
        Debuglog("Scores: [server] no score server configured, nothing sent");
        return;
    }
    if (!GameKey[0]) {
        Debuglog("Scores: [keyword] not configured, nothing sent");
        return;
    }
    std::string record = ScrambleTxt(ScoreRecord(extra));
    LastRecord = record;
    Debuglog("Sending Highscores");
    // A round's request in flight is dropped by this start: it runs again
    // after the exchange.
    if (UploadState == 2) UploadState = 1;
    if (DownloadState == 2) DownloadState = 1;
    StartURL(ServerAddress(), fstr("Scores.php?Game=%04d&Score=", GameNum), record);
    OnlinePending = 1;
    PollOnlineScores();
}

std::string MyGame::ServerAddress() {
    std::string host = ServerHost;
    if (ServerPort != 80) host += fstr(":%d", ServerPort);
    return host;
}

// Applies the reply once the exchange has ended; the game keeps running
// (and drawing) while it waits.
void MyGame::PollOnlineScores() {
    if (!OnlinePending) return;
    std::string reply;
    if (!URLReply(reply)) return;
    OnlinePending = 0;
    ApplyOnlineReply(reply);
}

void MyGame::ApplyOnlineReply(const std::string& reply) {
    ParseOnlineScores(reply);
    CheckNewOnlineBest();
    if (OnlineAvailable) {
        std::string firsts;
        int tables = TableCount < 4 ? TableCount : 4;
        for (int t = 1; t <= tables; t++) firsts += fstr(" %d:%s %d", t, OnlineName[t * 20], OnlineScore[t * 20]);
        Debuglog(fstr("Scores: [online] tables received, first places%s", firsts.c_str()));
    } else if (!reply.empty()) {
        Debuglog("Scores: [online] reply holds no online table");
    }
}
