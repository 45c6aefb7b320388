// HttpReply.cpp - the pure halves of the HTTP exchange, shared by every
// platform's fetch: which hosts a request may name, the request target,
// and the interpretation of a whole reply (status, headers, chunked or
// sized body, marker framing). One piece of code judges every reply.
#include <cstdio>
#include <cstring>
#include <string>

#include "ZOLTSys.h"

static const char kDataMarker[] = "[-\r\nData-]";
static const char kEndMarker[] = "[-\r\nEnd-]";
constexpr size_t kDataMarkerLen = sizeof kDataMarker - 1;
constexpr size_t kEndMarkerLen = sizeof kEndMarker - 1;
// Longest text taken from a reply into a log line.
constexpr size_t kLogTextMax = 120;

//------------------------------------------------------------------------
// [SECTION] Internal helpers
//------------------------------------------------------------------------
namespace {

bool HostNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Splits "name", "name:port" or "[v6]:port" into a name and a port text;
// false for anything that could change the request beyond naming a host.
bool SplitHost(const std::string& host, std::string& name, std::string& port) {
    port = "80";
    std::string portText;
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        name = host.substr(1, close - 1);
        std::string rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            portText = rest.substr(1);
            if (portText.empty()) return false;
        }
        for (unsigned char c : name)
            if (!(HostNameChar(c) || c == ':')) return false;
    } else {
        size_t colon = host.find(':');
        if (colon != std::string::npos && host.find(':', colon + 1) != std::string::npos) return false;
        name = host.substr(0, colon);
        if (colon != std::string::npos) {
            portText = host.substr(colon + 1);
            if (portText.empty()) return false;
        }
        for (unsigned char c : name)
            if (!HostNameChar(c)) return false;
    }
    if (name.empty() || name.size() > 253) return false;
    if (!portText.empty()) {
        if (portText.size() > 5) return false;
        long v = 0;
        for (unsigned char c : portText) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        if (v < 1 || v > 65535) return false;
        port = std::to_string(v);
    }
    return true;
}

// The request target with every byte that could end or split the request
// line (controls, space, DEL, 128..255) percent-encoded.
std::string SafeTarget(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        if (c <= 32 || c >= 127) {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out;
}

std::string Printable(const std::string& s, size_t max) { return ZOLTSys::URLPrintable(s, max); }

bool StartsWithNoCase(const std::string& s, size_t at, const char* word) {
    size_t n = strlen(word);
    if (s.size() - at < n) return false;
    for (size_t i = 0; i < n; i++) {
        char a = s[at + i], b = word[i];
        if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = (char)(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) b--;
    return s.substr(a, b - a);
}

// What the head of a reply says about it.
struct ReplyHead {
    size_t bodyAt = 0;      // first byte after the blank line
    int status = 0;
    std::string reason, location;
    bool chunked = false;
    long long length = -1;  // Content-Length, -1 when absent
};

// Finds the end of the head starting at from: the index just after the
// blank line (CRLF CRLF, or bare LF LF), or npos.
size_t HeadEnd(const std::string& raw, size_t from) {
    for (size_t i = from; i < raw.size(); i++) {
        if (raw[i] != '\n') continue;
        if (i + 1 < raw.size() && raw[i + 1] == '\n') return i + 2;
        if (i + 2 < raw.size() && raw[i + 1] == '\r' && raw[i + 2] == '\n') return i + 3;
    }
    return std::string::npos;
}

// Reads the status line and headers of the reply starting at from (1xx
// interim replies are skipped). 1 done, 0 head not complete yet, -1 not a
// valid head (reason in why).
int ParseHead(const std::string& raw, size_t from, ReplyHead& head, std::string& why) {
    for (;;) {
        size_t end = HeadEnd(raw, from);
        if (raw.size() - from >= 5 && raw.compare(from, 5, "HTTP/") != 0) {
            why = "not an HTTP reply";
            return -1;
        }
        if (end == std::string::npos) return 0;
        head = ReplyHead();
        head.bodyAt = end;
        size_t at = from;
        bool first = true;
        while (at < end) {
            size_t nl = raw.find('\n', at);
            std::string line = raw.substr(at, nl - at);
            at = nl + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) break;
            if (first) {
                first = false;
                // HTTP/d.d SP ddd [SP reason]
                if (line.size() < 12 || line[5] < '0' || line[5] > '9' || line[6] != '.' || line[8] != ' ' ||
                    line[9] < '1' || line[9] > '9' || line[10] < '0' || line[10] > '9' || line[11] < '0' ||
                    line[11] > '9' || (line.size() > 12 && line[12] != ' ')) {
                    why = "bad status line \"" + Printable(line, kLogTextMax) + "\"";
                    return -1;
                }
                head.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
                head.reason = line.size() > 13 ? Printable(line.substr(13), kLogTextMax) : "";
                continue;
            }
            size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0) continue;
            std::string value = Trim(line.substr(colon + 1));
            if (colon == 17 && StartsWithNoCase(line, 0, "transfer-encoding")) {
                // Chunked counts when it is the last coding applied.
                size_t comma = value.rfind(',');
                std::string last = Trim(comma == std::string::npos ? value : value.substr(comma + 1));
                head.chunked = last.size() == 7 && StartsWithNoCase(last, 0, "chunked");
            } else if (colon == 14 && StartsWithNoCase(line, 0, "content-length")) {
                long long v = 0;
                // At most 15 digits, so the value cannot overflow.
                bool ok = !value.empty() && value.size() <= 15;
                for (size_t i = 0; ok && i < value.size(); i++) {
                    char c = value[i];
                    if (c < '0' || c > '9') ok = false;
                    else v = v * 10 + (c - '0');
                }
                if (!ok || (head.length >= 0 && head.length != v)) {
                    why = "bad Content-Length \"" + Printable(value, 40) + "\"";
                    return -1;
                }
                head.length = v;
            } else if (colon == 8 && StartsWithNoCase(line, 0, "location")) {
                head.location = Printable(value, kLogTextMax);
            }
        }
        if (head.status >= 200) return 1;
        from = end;  // an interim reply: the real one follows
    }
}

// Decodes a chunked body. 1 complete, 0 cut short, -1 malformed. Once the
// connection has closed, a close right after the last chunk ends it too.
int DecodeChunked(const std::string& raw, size_t at, bool closed, std::string& body, std::string& why) {
    body.clear();
    for (;;) {
        size_t nl = raw.find('\n', at);
        if (nl == std::string::npos) return 0;
        long long size = 0;
        size_t digits = 0;
        size_t i = at;
        for (; i < nl; i++) {
            char c = raw[i];
            int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (v < 0) break;
            if (++digits > 8) {
                why = "chunk size too long";
                return -1;
            }
            size = size * 16 + v;
        }
        char after = i < nl ? raw[i] : '\n';
        if (digits == 0 || !(after == ';' || after == '\r' || after == '\n' || after == ' ' || after == '\t')) {
            why = "bad chunk size line";
            return -1;
        }
        at = nl + 1;
        if (size == 0) {
            // Trailer lines up to a blank line.
            for (;;) {
                size_t tl = raw.find('\n', at);
                if (tl == std::string::npos) return closed && at >= raw.size() ? 1 : 0;
                bool blank = tl == at || (tl == at + 1 && raw[at] == '\r');
                at = tl + 1;
                if (blank) return 1;
            }
        }
        if ((long long)(raw.size() - at) < size) return 0;
        body.append(raw, at, (size_t)size);
        at += (size_t)size;
        if (at < raw.size() && raw[at] == '\r') at++;
        if (at >= raw.size()) return 0;
        if (raw[at] != '\n') {
            why = "chunk not closed by a line break";
            return -1;
        }
        at++;
    }
}

// The body the head describes. 1 complete, 0 cut short, -1 malformed.
int ReplyBody(const std::string& raw, const ReplyHead& head, bool closed, std::string& body, std::string& why) {
    if (head.chunked) return DecodeChunked(raw, head.bodyAt, closed, body, why);
    if (head.length >= 0) {
        if ((long long)(raw.size() - head.bodyAt) < head.length) {
            body.clear();
            return 0;
        }
        body = raw.substr(head.bodyAt, (size_t)head.length);
        return 1;
    }
    body = raw.substr(head.bodyAt);
    return closed ? 1 : 0;
}

// Reads the head and, for a 2xx status, the complete body of a whole
// reply. 1 with the body, 0 for a status outside 2xx (the body is not
// looked at), -1 with "[reply] reason" in failure.
int WholeReply(const std::string& raw, ReplyHead& head, std::string& body, std::string& failure) {
    std::string why;
    int h = ParseHead(raw, 0, head, why);
    if (h <= 0) {
        if (raw.empty()) failure = "[reply] closed without a reply";
        else if (h == 0) failure = "[reply] closed before the headers ended (" + std::to_string(raw.size()) + " bytes)";
        else failure = "[reply] " + why;
        return -1;
    }
    if (head.status < 200 || head.status > 299) return 0;
    int b = ReplyBody(raw, head, true, body, why);
    if (b < 0) {
        failure = "[reply] " + why;
        return -1;
    }
    if (b == 0) {
        failure = "[reply] body cut short (" + std::to_string(raw.size() - head.bodyAt) + " bytes" +
                  (head.length >= 0 ? " of " + std::to_string(head.length) : std::string(" of a chunked body")) + ")";
        return -1;
    }
    return 1;
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Reply interpretation
//------------------------------------------------------------------------
// The whole reply at once: a 2xx status, a complete body (chunked, sized
// or up to the close), and the text between the markers, searched over
// the body's text bytes (printable, CR, LF; other bytes are dropped).
bool ZOLTSys::URLParseReply(const std::string& raw, std::string& framed, std::string& failure) {
    framed.clear();
    failure.clear();
    ReplyHead head;
    std::string body;
    int got = WholeReply(raw, head, body, failure);
    if (got < 0) return false;
    // The status decides before the body is looked at.
    if (got == 0) return URLJudgeReply(head.status, head.reason, head.location, std::string(), framed, failure);
    return URLJudgeReply(head.status, head.reason, head.location, body, framed, failure);
}

// The same reading with the body itself as the result.
bool ZOLTSys::URLParseBody(const std::string& raw, std::string& body, std::string& failure) {
    body.clear();
    failure.clear();
    ReplyHead head;
    std::string whole;
    int got = WholeReply(raw, head, whole, failure);
    if (got < 0) return false;
    if (!URLJudgeStatus(head.status, head.reason, head.location, failure)) return false;
    body.swap(whole);
    return true;
}

// A reply whose status and whole body are known (however they arrived): a
// 2xx status and the text between the markers, searched over the body's
// text bytes (printable, CR, LF; other bytes are dropped).
bool ZOLTSys::URLJudgeReply(int status, const std::string& reason, const std::string& location,
                            const std::string& body, std::string& framed, std::string& failure) {
    framed.clear();
    failure.clear();
    if (!URLJudgeStatus(status, reason, location, failure)) return false;
    std::string text;
    text.reserve(body.size());
    for (unsigned char c : body)
        if ((c >= 32 && c <= 127) || c == '\r' || c == '\n') text += (char)c;
    size_t d = text.find(kDataMarker, 0, kDataMarkerLen);
    if (d == std::string::npos) {
        failure = "[markers] no markers in the reply (" + std::to_string(body.size()) + " body bytes)";
        return false;
    }
    d += kDataMarkerLen;
    size_t e = text.find(kEndMarker, d, kEndMarkerLen);
    if (e == std::string::npos) {
        failure = "[markers] no end marker after the data";
        return false;
    }
    framed = text.substr(d, e - d);
    return true;
}

bool ZOLTSys::URLJudgeStatus(int status, const std::string& reason, const std::string& location,
                             std::string& failure) {
    if (status >= 200 && status <= 299) return true;
    std::string said = Printable(reason, kLogTextMax);
    failure = "[status] " + std::to_string(status) + (said.empty() ? "" : " " + said);
    if (status >= 300 && status <= 399)
        failure += ", redirect to " + (location.empty() ? std::string("(no Location)") : location) + " not followed";
    return false;
}

// True once the reply read so far is complete by its own framing (a sized
// or chunked body has all its bytes), so reading can stop before the
// server closes.
bool ZOLTSys::URLReplyComplete(const std::string& raw) {
    ReplyHead head;
    std::string why, body;
    if (ParseHead(raw, 0, head, why) != 1) return false;
    if (!head.chunked && head.length < 0) return false;
    return ReplyBody(raw, head, false, body, why) == 1;
}
//------------------------------------------------------------------------
// [SECTION] Hosts and targets
//------------------------------------------------------------------------
bool ZOLTSys::URLHostParts(const std::string& host, std::string& name, std::string& port) {
    return SplitHost(host, name, port);
}

std::string ZOLTSys::URLSafeTarget(const std::string& path) { return SafeTarget(path); }

//------------------------------------------------------------------------
// [SECTION] Request text
//------------------------------------------------------------------------
bool ZOLTSys::URLRequestText(const std::string& host, const std::string& agent, const URLRequest& req,
                             size_t bodyCap, std::string& text, std::string& failure) {
    text.clear();
    failure.clear();
    std::string name, port;
    if (!SplitHost(host, name, port)) {
        failure = "[host] refused: not a plain host name and port";
        return false;
    }
    bool post = req.method == "POST";
    if (!post && req.method != "GET") {
        failure = "[request] refused: method \"" + Printable(req.method, 16) + "\" is neither GET nor POST";
        return false;
    }
    if (!post && !req.body.empty()) {
        failure = "[request] refused: a GET carries no body";
        return false;
    }
    if (req.body.size() > bodyCap) {
        failure = "[request] refused: body of " + std::to_string(req.body.size()) + " bytes, more than " +
                  std::to_string(bodyCap);
        return false;
    }
    std::string shown = Printable(agent, 200);
    text = req.method + " /" + SafeTarget(req.target) + " HTTP/1.1\r\nHost: " + host +
           "\r\nUser-Agent: " + (shown.empty() ? std::string("ZOLTFrame/v0.95") : shown);
    if (post)
        text += "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(req.body.size());
    text += "\r\nConnection: close\r\n\r\n";
    if (post) text += req.body;
    return true;
}

// Printable ASCII only, at most max characters: safe in a header or a log
// line whatever a caller or a server supplied.
std::string ZOLTSys::URLPrintable(const std::string& s, size_t max) {
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= max) break;
        out += (c >= 32 && c < 127) ? (char)c : '?';
    }
    return out;
}

//------------------------------------------------------------------------
// [SECTION] Exchange state
//------------------------------------------------------------------------
// 1, once, when the exchange started last has ended (its result is in
// URLGrabbed).
int ZOLTSys::URLFinished() {
    if (URLState != 2) return 0;
    URLState = 0;
    return 1;
}
