// Http.cpp - the engine's HTTP calls: escapes the data text of a request
// and hands the fetch to the platform layer.
#include <cstdio>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] HTTP
//------------------------------------------------------------------------
// Escapes the data text: characters that would break a URL become the
// five-character tokens the score server translates back.
// NOTE: control characters (and DEL) are sent as %XX so that no CR or LF
// can ever reach the request line; "%" itself is always a token, so the
// two forms never clash. Bytes 128..255 are dropped.
std::string ZOLTCore::EscapeURLData(const std::string& data) {
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char c : data) {
        const char* token = nullptr;
        switch (c) {
        case '&': token = "*!A!*"; break;
        case '\\': token = "*!B!*"; break;
        case '\'': token = "*!C!*"; break;
        case '`': token = "*!D!*"; break;
        case '"': token = "*!E!*"; break;
        case '/': token = "*!F!*"; break;
        case '>': token = "*!G!*"; break;
        case '#': token = "*!H!*"; break;
        case '^': token = "*!I!*"; break;
        case '{': token = "*!J!*"; break;
        case '}': token = "*!K!*"; break;
        case '<': token = "*!L!*"; break;
        case '|': token = "*!M!*"; break;
        case '%': token = "*!P!*"; break;
        case '?': token = "*!Q!*"; break;
        case '+': token = "*!R!*"; break;
        case '$': token = "*!S!*"; break;
        case ',': token = "*!T!*"; break;
        case ' ': token = "*!U!*"; break;
        default: break;
        }
        if (token) {
            out += token;
        } else if (c == 0 || c >= 128) {
            continue;
        } else if (c < 32 || c == 127) {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out;
}

// Names the game and the framework in the User-Agent of every request.
void ZOLTCore::NameUserAgent() { ASys.URLUserAgent = fstr("%s/%d ZOLTFrame/v0.95", GameTitle, GameVersion); }

// Fetches "GET /" + path + escaped data from host; returns the text the
// server framed between its markers, or "" when the exchange failed.
std::string ZOLTCore::GetURL(std::string host, std::string path, std::string data) {
    NameUserAgent();
    ASys.URLData(host, path + EscapeURLData(data));
    return ASys.URLGrabbed;
}

// Starts the same exchange as GetURL; the reply comes through URLReply.
void ZOLTCore::StartURL(std::string host, std::string path, std::string data) {
    NameUserAgent();
    ASys.URLStart(host, path + EscapeURLData(data));
}

namespace {

ZOLTSys::URLRequest Request(const char* method, std::string target, const std::string& body, bool framed) {
    ZOLTSys::URLRequest req;
    req.method = method;
    req.target = std::move(target);
    req.body = body;
    req.framed = framed;
    return req;
}

}  // namespace

// Posts body to path + escaped data; returns the framed text of the reply.
std::string ZOLTCore::PostURL(std::string host, std::string path, std::string data, const std::string& body) {
    NameUserAgent();
    ASys.URLSend(host, Request("POST", path + EscapeURLData(data), body, true));
    return ASys.URLGrabbed;
}

// Starts the same POST; the reply comes through URLReply.
void ZOLTCore::StartPostURL(std::string host, std::string path, std::string data, const std::string& body) {
    NameUserAgent();
    ASys.URLStartRequest(host, Request("POST", path + EscapeURLData(data), body, true));
}

// Starts a GET whose result is the reply's whole body.
void ZOLTCore::StartURLBytes(std::string host, std::string path, std::string data) {
    NameUserAgent();
    ASys.URLStartRequest(host, Request("GET", path + EscapeURLData(data), std::string(), false));
}

// 1 once the exchange started last has ended, with its framed text.
int ZOLTCore::URLReply(std::string& reply) {
    if (!ASys.URLFinished()) return 0;
    reply = ASys.URLGrabbed;
    return 1;
}

// Opens an address in the user's browser; returns the opener's status.
int ZOLTCore::OpenBrowser(std::string address) { return ASys.OpenBrowser_Sys(address); }
