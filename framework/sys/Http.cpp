// Http.cpp - the platform half of the HTTP fetch: one GET over a plain TCP
// socket, the reply's marker framing, and opening an address in a browser.
//
// Notes: every exchange is bounded. The connect waits at most 3 s, each
// silent receive at most 5 s, and the whole exchange ends after
// URLDeadlineMs however slowly a server trickles bytes; at most
// URLReplyCap bytes of a reply are read. Name resolution (getaddrinfo) is
// the one step the deadline cannot cut short.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
// Printable text of the most recently received block (the marker search
// only ever sees the current block).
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

bool EndsWith(const std::string& s, const char* tail, size_t n) {
    return s.size() >= n && memcmp(s.data() + s.size() - n, tail, n) == 0;
}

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

int MsLeft(ZOLTSys& sys, long long deadline) {
    long long left = deadline - sys.ClockMs();
    if (left < 0) return 0;
    if (left > 1 << 30) return 1 << 30;
    return (int)left;
}

// Waits for one poll event on fd, at most ms; true when it came.
bool WaitFor(int fd, short events, int ms) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// Connects without blocking; waits for the connection at most 3 s (and
// never past the deadline). 1 connected; 0 not connected after the wait
// (time-out, or a refusal that arrived while waiting); -1 when connect
// itself failed at once.
int ConnectNonBlocking(ZOLTSys& sys, int fd, const addrinfo* ai, long long deadline) {
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return 1;
    if (errno != EINPROGRESS) return -1;
    int wait = MsLeft(sys, deadline);
    if (wait > kConnectWaitMs) wait = kConnectWaitMs;
    if (!WaitFor(fd, POLLOUT, wait)) return 0;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return 0;
    return 1;
}

void SetTimeout(int fd, int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// One exchange: resolve, connect, send the request, read and frame the
// reply. nonBlocking selects the connect of URLData; otherwise the plain
// blocking connect of URLDataOld (still bounded by the deadline).
void Fetch(ZOLTSys& sys, const std::string& host, const std::string& pathAndQuery, bool nonBlocking) {
    std::string name, port;
    if (!SplitHost(host, name, port)) {
        sys.Debuglog("HTTP: [host] refused: not a plain host name and port");
        return;
    }
    long long deadline = sys.ClockMs() + (sys.URLDeadlineMs > 0 ? sys.URLDeadlineMs : 0);
    std::string request =
        "GET /" + SafeTarget(pathAndQuery) + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    AddrOwner addrs;
    if (getaddrinfo(name.c_str(), port.c_str(), &hints, &addrs.list) != 0 || !addrs.list) return;

    SocketOwner sock;
    int outcome = -1;
    bool waited = false;  // some address was waited for without connecting
    for (addrinfo* ai = addrs.list; ai && outcome != 1 && MsLeft(sys, deadline) > 0; ai = ai->ai_next) {
        int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        sock.Reset(fd);
        SetTimeout(fd, SO_RCVTIMEO, kReceiveWaitMs);
        if (nonBlocking) {
            outcome = ConnectNonBlocking(sys, fd, ai, deadline);
            if (outcome == 0) waited = true;
        } else {
            // A blocking connect on Linux gives up after the send time-out.
            SetTimeout(fd, SO_SNDTIMEO, MsLeft(sys, deadline) > 0 ? MsLeft(sys, deadline) : 1);
            outcome = connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 ? 1 : -1;
        }
    }
    if (sock.fd < 0) return;
    if (outcome != 1) {
        if (nonBlocking) {
            if (waited) printf("\n-=Unable to Connect=-\n\n");
            else printf("Could not connect\n");
            fflush(stdout);
            return;
        }
        // The blocking form reports and goes on: send and receive then
        // fail at once.
        printf("Could not connect");
        fflush(stdout);
    }

    // Send the whole request, waiting for room within the deadline.
    size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = send(sock.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += (size_t)n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && MsLeft(sys, deadline) > 0 &&
            WaitFor(sock.fd, POLLOUT, MsLeft(sys, deadline)))
            continue;
        break;
    }

    sys.URLGrabbed.clear();
    website_HTML.clear();
    size_t cap = sys.URLReplyCap > 0 ? (size_t)sys.URLReplyCap : 0;
    size_t total = 0;
    for (;;) {
        int left = MsLeft(sys, deadline);
        if (left <= 0) {
            sys.Debuglog("HTTP: [reply] deadline reached, reply cut");
            break;
        }
        if (total >= cap) {
            sys.Debuglog("HTTP: [reply] size cap reached, reply cut");
            break;
        }
        if (!WaitFor(sock.fd, POLLIN, left < kReceiveWaitMs ? left : kReceiveWaitMs)) {
            if (MsLeft(sys, deadline) <= 0) sys.Debuglog("HTTP: [reply] deadline reached, reply cut");
            break;
        }
        size_t want = sizeof webBuffer;
        if (cap - total < want) want = cap - total;
        ssize_t n = recv(sock.fd, webBuffer, want, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) break;
        ZOLTSys::URLFrameBlock(webBuffer, (size_t)n, website_HTML, sys.URLGrabbed);
        total += (size_t)n;
    }
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Reply framing
//------------------------------------------------------------------------
// Frames one block. The framing restarts with every block: data that
// continues into a later block counts only if that block carries its own
// data marker. Containment of a marker can only start when a byte
// completes it, so checking the tail after each text byte finds it.
void ZOLTSys::URLFrameBlock(const char* data, size_t len, std::string& html, std::string& grabbed) {
    enum { BeforeData, InData, Done } state = BeforeData;
    bool hasData = false, hasEnd = false;
    html.clear();
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)data[i];
        bool text = (c >= 32 && c <= 127) || c == '\r' || c == '\n';
        if (!text) continue;
        html += (char)c;
        if (state == InData) grabbed += (char)c;
        if (!hasData && EndsWith(html, kDataMarker, kDataMarkerLen)) hasData = true;
        if (!hasEnd && EndsWith(html, kEndMarker, kEndMarkerLen)) hasEnd = true;
        if (hasData && state == BeforeData) state = InData;
        if (hasEnd && state == InData) {
            state = Done;
            grabbed.resize(grabbed.size() > kEndMarkerLen ? grabbed.size() - kEndMarkerLen : 0);
        }
    }
}

//------------------------------------------------------------------------
// [SECTION] Fetch
//------------------------------------------------------------------------
// Fetches with a non-blocking connect and its time-out; fills URLGrabbed.
void ZOLTSys::URLData(std::string host, std::string pathAndQuery) { Fetch(*this, host, pathAndQuery, true); }

// The same with a plain blocking connect (not used by the game).
void ZOLTSys::URLDataOld(std::string host, std::string pathAndQuery) { Fetch(*this, host, pathAndQuery, false); }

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
