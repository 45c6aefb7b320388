// Http.cpp - the platform half of the HTTP fetch: one GET over a plain TCP
// socket, reading the whole reply, interpreting it (status, headers,
// chunked or sized body, marker framing), and opening an address in a
// browser.
//
// Notes: every exchange is bounded by URLDeadlineMs, name lookup included
// (it runs on a short-lived helper thread that is abandoned when the
// deadline passes). The connect waits at most 3 s, each silent receive at
// most 5 s, and at most URLReplyCap bytes are read. While it waits, the
// calling thread keeps answering the window system: at least every 50 ms,
// however fast or slowly bytes arrive, the last frame is shown again and
// window events are taken in (nothing is updated). A quit request (a quit
// signal or the window's close button) ends the wait at once. Reading and
// interpreting are separate: URLParseReply sees the whole reply once,
// wherever the reads split it.
// Every failed exchange leaves URLGrabbed empty and writes one log line
// "HTTP: [stage] reason".
#include <GLFW/glfw3.h>
#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ZOLTSys.h"

extern char** environ;

//------------------------------------------------------------------------
// [SECTION] Globals of the platform layer
//------------------------------------------------------------------------
// The raw reply of the exchange in progress, as read so far.
static std::string website_HTML;
// One receive asks for at most this many bytes.
static char webBuffer[10000];

static const char kDataMarker[] = "[-\r\nData-]";
static const char kEndMarker[] = "[-\r\nEnd-]";
constexpr size_t kDataMarkerLen = sizeof kDataMarker - 1;
constexpr size_t kEndMarkerLen = sizeof kEndMarker - 1;
// 3 s and 3 us, rounded up to poll's whole milliseconds.
constexpr int kConnectWaitMs = 3001;
constexpr int kReceiveWaitMs = 5000;
// Window events are taken in at least this often during a wait.
constexpr int kPumpSliceMs = 50;
// Longest text taken from a reply into a log line.
constexpr size_t kLogTextMax = 120;

//------------------------------------------------------------------------
// [SECTION] Internal helpers
//------------------------------------------------------------------------
namespace {

// Owns one socket descriptor; closes it on every exit path.
struct SocketOwner {
    int fd = -1;
    ~SocketOwner() { Reset(-1); }
    void Reset(int f) {
        if (fd >= 0) close(fd);
        fd = f;
    }
};

// Owns a getaddrinfo result list.
struct AddrOwner {
    addrinfo* list = nullptr;
    ~AddrOwner() {
        if (list) freeaddrinfo(list);
    }
};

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

// Printable ASCII only, at most max characters: safe in a header or a log
// line whatever a caller or a server supplied.
std::string Printable(const std::string& s, size_t max) {
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= max) break;
        out += (c >= 32 && c < 127) ? (char)c : '?';
    }
    return out;
}

int MsLeft(ZOLTSys& sys, long long deadline) {
    long long left = deadline - sys.ClockMs();
    if (left < 0) return 0;
    if (left > 1 << 30) return 1 << 30;
    return (int)left;
}

// When the window is next due its events during this exchange.
long long PumpDue = 0;
// Set when a wait of this exchange ended because a quit was requested.
bool QuitEnded = false;
const char kQuitFailure[] = "[quit] wait ended: the game is closing";

bool QuitRequested(ZOLTSys& sys) {
    return sys.QuitSignal_Sys() != 0 || (sys.window && glfwWindowShouldClose(sys.window));
}

// Lets the window system see that the program is alive while an exchange
// blocks the game thread, once its turn has come: the last frame is shown
// again and events are processed. False once a quit was requested.
bool KeepAnswering(ZOLTSys& sys) {
    if (sys.ClockMs() >= PumpDue) {
        sys.RepaintDuringWait();
        PumpDue = sys.ClockMs() + kPumpSliceMs;
    }
    if (!QuitRequested(sys)) return true;
    QuitEnded = true;
    return false;
}

// Milliseconds until the window's next turn (0 when it is due).
int UntilPump(ZOLTSys& sys) { return MsLeft(sys, PumpDue); }

// Waits for one poll event on fd, at most ms. The window gets its turn
// every kPumpSliceMs whether or not anything arrives, and a quit request
// ends the wait (QuitEnded tells). True when the event came.
bool WaitFor(ZOLTSys& sys, int fd, short events, int ms) {
    long long until = sys.ClockMs() + ms;
    for (;;) {
        if (!KeepAnswering(sys)) return false;
        int left = MsLeft(sys, until);
        int turn = UntilPump(sys);
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, left < turn ? left : turn);
        if (r > 0) return KeepAnswering(sys);
        if (r < 0 && errno != EINTR) return false;
        if (MsLeft(sys, until) <= 0) return false;
    }
}

// One name lookup, shared by the waiting caller and the helper thread;
// whichever lets go last frees it.
struct Lookup {
    std::mutex m;
    std::condition_variable cv;
    std::string name, port;
    bool done = false, abandoned = false;
    int rc = 0;
    addrinfo* list = nullptr;
};

void RunLookup(Lookup& l) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(l.name.c_str(), l.port.c_str(), &hints, &list);
    std::lock_guard<std::mutex> lock(l.m);
    if (l.abandoned) {
        if (list) freeaddrinfo(list);
    } else {
        l.rc = rc;
        l.list = list;
    }
    l.done = true;
    l.cv.notify_all();
}

void* LookupThread(void* arg) {
    std::unique_ptr<std::shared_ptr<Lookup>> held(static_cast<std::shared_ptr<Lookup>*>(arg));
    RunLookup(**held);
    return nullptr;
}

// Resolves name within the deadline. Returns the address list (owned by
// the caller) or null with the reason in why.
addrinfo* ResolveWithin(ZOLTSys& sys, const std::string& name, const std::string& port, long long deadline,
                        std::string& why) {
    auto l = std::make_shared<Lookup>();
    l->name = name;
    l->port = port;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t tid;
    auto* arg = new std::shared_ptr<Lookup>(l);
    if (pthread_create(&tid, &attr, LookupThread, arg) != 0) {
        delete arg;
        RunLookup(*l);  // no thread to spare: look up in place
    }
    pthread_attr_destroy(&attr);

    std::unique_lock<std::mutex> lock(l->m);
    bool quit = false;
    while (!l->done && MsLeft(sys, deadline) > 0) {
        lock.unlock();
        quit = !KeepAnswering(sys);
        lock.lock();
        if (quit || l->done) break;
        int left = MsLeft(sys, deadline), turn = UntilPump(sys);
        l->cv.wait_for(lock, std::chrono::milliseconds(left < turn ? left : turn));
    }
    if (!l->done) {
        l->abandoned = true;
        why = quit ? "quit requested" : "no answer for " + Printable(name, kLogTextMax) + " within the deadline";
        return nullptr;
    }
    if (l->rc != 0 || !l->list) {
        why = Printable(name, kLogTextMax) + " not found (" + (l->rc ? gai_strerror(l->rc) : "no address") + ")";
        if (l->list) freeaddrinfo(l->list);
        l->list = nullptr;
        return nullptr;
    }
    addrinfo* list = l->list;
    l->list = nullptr;
    return list;
}

// Connects without blocking; waits for the connection at most 3 s (and
// never past the deadline). 0 connected, else an errno-style reason
// (ETIMEDOUT when the wait ran out).
int ConnectNonBlocking(ZOLTSys& sys, int fd, const addrinfo* ai, long long deadline) {
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) return errno ? errno : ECONNREFUSED;
    int wait = MsLeft(sys, deadline);
    if (wait > kConnectWaitMs) wait = kConnectWaitMs;
    if (!WaitFor(sys, fd, POLLOUT, wait)) return ETIMEDOUT;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno ? errno : ECONNREFUSED;
    return err;
}

// Connects the blocking way (bounded by the send time-out Linux applies
// to connect); 0 connected, else errno.
int ConnectBlocking(ZOLTSys& sys, int fd, const addrinfo* ai, long long deadline) {
    int left = MsLeft(sys, deadline);
    timeval tv{};
    tv.tv_sec = left / 1000;
    tv.tv_usec = (left % 1000) * 1000 + (left > 0 ? 0 : 1000);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return 0;
    return errno ? errno : ECONNREFUSED;
}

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
    std::string why;
    int h = ParseHead(raw, 0, head, why);
    if (h <= 0) {
        if (raw.empty()) failure = "[reply] closed without a reply";
        else if (h == 0) failure = "[reply] closed before the headers ended (" + std::to_string(raw.size()) + " bytes)";
        else failure = "[reply] " + why;
        return false;
    }
    if (head.status < 200 || head.status > 299) {
        failure = "[status] " + std::to_string(head.status) + (head.reason.empty() ? "" : " " + head.reason);
        if (head.status >= 300 && head.status <= 399)
            failure += ", redirect to " + (head.location.empty() ? std::string("(no Location)") : head.location) +
                       " not followed";
        return false;
    }
    std::string body;
    int b = ReplyBody(raw, head, true, body, why);
    if (b < 0) {
        failure = "[reply] " + why;
        return false;
    }
    if (b == 0) {
        failure = "[reply] body cut short (" + std::to_string(raw.size() - head.bodyAt) + " bytes" +
                  (head.length >= 0 ? " of " + std::to_string(head.length) : std::string(" of a chunked body")) + ")";
        return false;
    }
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
// [SECTION] Fetch
//------------------------------------------------------------------------
namespace {

// One exchange: resolve, connect, send the request, read the whole reply,
// then interpret it. nonBlocking selects the connect of URLData; otherwise
// the plain blocking connect of URLDataOld (still bounded by the
// deadline). Returns the failure text ("" when the exchange worked).
std::string Fetch(ZOLTSys& sys, const std::string& host, const std::string& pathAndQuery, bool nonBlocking) {
    std::string name, port;
    if (!SplitHost(host, name, port)) return "[host] refused: not a plain host name and port";
    int budget = sys.URLDeadlineMs > 0 ? sys.URLDeadlineMs : 0;
    long long deadline = sys.ClockMs() + budget;
    std::string agent = Printable(sys.URLUserAgent, 200);
    std::string request = "GET /" + SafeTarget(pathAndQuery) + " HTTP/1.1\r\nHost: " + host +
                          "\r\nUser-Agent: " + (agent.empty() ? std::string("ZOLTFrame/v0.95") : agent) +
                          "\r\nConnection: close\r\n\r\n";
    std::string where = Printable(host, kLogTextMax);

    PumpDue = 0;
    QuitEnded = false;
    if (QuitRequested(sys)) return kQuitFailure;
    std::string why;
    AddrOwner addrs;
    addrs.list = ResolveWithin(sys, name, port, deadline, why);
    if (QuitEnded) return kQuitFailure;
    if (!addrs.list) return "[lookup] " + why;

    SocketOwner sock;
    int err = ETIMEDOUT;
    bool connected = false;
    for (addrinfo* ai = addrs.list; ai && !connected && MsLeft(sys, deadline) > 0; ai = ai->ai_next) {
        int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        sock.Reset(fd);
        err = nonBlocking ? ConnectNonBlocking(sys, fd, ai, deadline) : ConnectBlocking(sys, fd, ai, deadline);
        connected = err == 0;
        if (QuitEnded) return kQuitFailure;
    }
    if (!connected) {
        if (err == ETIMEDOUT || err == EINPROGRESS || err == EAGAIN)
            return "[connect] no connection to " + where + " within " +
                   std::to_string((budget < kConnectWaitMs ? budget : kConnectWaitMs) / 1000) + " s";
        return "[connect] " + where + ": " + strerror(err);
    }
    int flags = fcntl(sock.fd, F_GETFL, 0);
    fcntl(sock.fd, F_SETFL, flags | O_NONBLOCK);

    // Send the whole request, waiting for room within the deadline.
    size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = send(sock.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += (size_t)n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && MsLeft(sys, deadline) > 0 &&
            WaitFor(sys, sock.fd, POLLOUT, MsLeft(sys, deadline)))
            continue;
        if (QuitEnded) return kQuitFailure;
        if (MsLeft(sys, deadline) <= 0) return "[timeout] request not sent within the deadline";
        return std::string("[send] ") + strerror(errno);
    }

    // Read until the server closes, the reply is complete by its own
    // framing, or a bound is reached.
    website_HTML.clear();
    size_t cap = sys.URLReplyCap > 0 ? (size_t)sys.URLReplyCap : 0;
    for (;;) {
        int left = MsLeft(sys, deadline);
        if (left <= 0)
            return "[timeout] no complete reply within " + std::to_string(budget / 1000) + " s (" +
                   std::to_string(website_HTML.size()) + " bytes read)";
        if (!WaitFor(sys, sock.fd, POLLIN, left < kReceiveWaitMs ? left : kReceiveWaitMs)) {
            if (QuitEnded) return kQuitFailure;
            if (MsLeft(sys, deadline) <= 0) continue;  // reported above
            return "[timeout] server silent for " + std::to_string(kReceiveWaitMs / 1000) + " s (" +
                   std::to_string(website_HTML.size()) + " bytes read)";
        }
        // One byte beyond the cap tells a reply of exactly cap bytes from
        // a larger one.
        size_t want = sizeof webBuffer;
        if (cap + 1 - website_HTML.size() < want) want = cap + 1 - website_HTML.size();
        ssize_t n = recv(sock.fd, webBuffer, want, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) {
            // A reset after a complete reply loses nothing.
            if (sys.URLReplyComplete(website_HTML)) break;
            return std::string("[reply] connection lost: ") + strerror(errno) + " (" +
                   std::to_string(website_HTML.size()) + " bytes read)";
        }
        if (n == 0) break;
        website_HTML.append(webBuffer, (size_t)n);
        if (website_HTML.size() > cap)
            return "[size] reply too large: more than " + std::to_string(cap) + " bytes";
        if (sys.URLReplyComplete(website_HTML)) break;
    }
    std::string failure;
    sys.URLParseReply(website_HTML, sys.URLGrabbed, failure);
    return failure;
}

// Runs one exchange from an empty result; a failure leaves it empty and
// is logged once.
void FetchAndReport(ZOLTSys& sys, const std::string& host, const std::string& pathAndQuery, bool nonBlocking) {
    sys.URLGrabbed.clear();
    std::string failure = Fetch(sys, host, pathAndQuery, nonBlocking);
    website_HTML.clear();
    website_HTML.shrink_to_fit();
    if (failure.empty()) return;
    sys.URLGrabbed.clear();
    sys.Debuglog(("HTTP: " + failure).c_str());
}

}  // namespace

// Fetches with a non-blocking connect and its time-out; fills URLGrabbed.
void ZOLTSys::URLData(std::string host, std::string pathAndQuery) { FetchAndReport(*this, host, pathAndQuery, true); }

// The same with a plain blocking connect (not used by the game).
void ZOLTSys::URLDataOld(std::string host, std::string pathAndQuery) {
    FetchAndReport(*this, host, pathAndQuery, false);
}

//------------------------------------------------------------------------
// [SECTION] Browser
//------------------------------------------------------------------------
// Runs xdg-open with the address as its one argument (no shell, so no
// character of the address is ever interpreted); returns its exit status,
// -1 when it could not run or the address was refused.
int ZOLTSys::OpenBrowser_Sys(std::string address) {
    bool ok = !address.empty() && address[0] != '-';
    for (unsigned char c : address)
        if (c < 32 || c == 127) ok = false;
    if (!ok) {
        Debuglog("Browser: [address] refused: empty, option-like or with control characters");
        return -1;
    }
    fflush(stdout);
    char prog[] = "xdg-open";
    std::string arg = address;
    char* argv[] = {prog, &arg[0], nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) {
        Debuglog("Browser: [xdg-open] could not be started");
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
