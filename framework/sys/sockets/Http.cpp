// Http.cpp - the desktop's HTTP fetch: one GET or bounded POST over a
// plain TCP socket, reading the whole reply and handing it to the shared interpretation
// (HttpReply.cpp), and opening an address in a browser.
//
// Notes: every exchange is bounded by URLDeadlineMs, name lookup included
// (it runs on a short-lived helper thread that is abandoned when the
// deadline passes). The connect waits at most 3 s, each silent receive at
// most 5 s, and at most URLReplyCap bytes are read. While it waits, the
// calling thread keeps answering the window system: at least every 50 ms,
// however fast or slowly bytes arrive, the last frame is shown again and
// window events are taken in (nothing is updated). A quit request (a quit
// signal, the window's close button or the quit key) ends the wait at once. Reading and
// interpreting are separate: URLParseReply sees the whole reply once,
// wherever the reads split it.
// Every failed exchange leaves URLGrabbed empty and writes one log line
// "HTTP: [stage] reason".
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "SocketCalls.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Globals of the platform layer
//------------------------------------------------------------------------
// The raw reply of the exchange in progress, as read so far.
static std::string website_HTML;
// One receive asks for at most this many bytes.
static char webBuffer[10000];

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

// Owns one socket; closes it on every exit path.
struct SocketOwner {
    net::Socket fd = net::kNoSocket;
    ~SocketOwner() { Reset(net::kNoSocket); }
    void Reset(net::Socket f) {
        if (fd != net::kNoSocket) net::Close(fd);
        fd = f;
    }
};

// Owns a getaddrinfo result list.
struct AddrOwner {
    addrinfo* list = nullptr;
    ~AddrOwner() {
        if (list) net::FreeAddresses(list);
    }
};

// The pure halves (host check, target, reply interpretation) live in
// HttpReply.cpp, shared with the browser's exchange.
std::string Printable(const std::string& s, size_t max) { return ZOLTSys::URLPrintable(s, max); }
bool SplitHost(const std::string& host, std::string& name, std::string& port) {
    return ZOLTSys::URLHostParts(host, name, port);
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
    return sys.QuitSignal_Sys() != 0 || sys.CloseRequested_Sys() != 0 || sys.QuitKeySeen_Sys();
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
bool WaitFor(ZOLTSys& sys, net::Socket fd, bool write, int ms) {
    long long until = sys.ClockMs() + ms;
    for (;;) {
        if (!KeepAnswering(sys)) return false;
        int left = MsLeft(sys, until);
        int turn = UntilPump(sys);
        int r = net::Wait(fd, write, left < turn ? left : turn);
        if (r > 0) return KeepAnswering(sys);
        if (r < 0) return false;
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
    int rc = 0;
    addrinfo* list = net::Lookup(l.name, l.port, &rc);
    std::lock_guard<std::mutex> lock(l.m);
    if (l.abandoned) {
        if (list) net::FreeAddresses(list);
    } else {
        l.rc = rc;
        l.list = list;
    }
    l.done = true;
    l.cv.notify_all();
}

// Resolves name within the deadline. Returns the address list (owned by
// the caller) or null with the reason in why.
addrinfo* ResolveWithin(ZOLTSys& sys, const std::string& name, const std::string& port, long long deadline,
                        std::string& why) {
    auto l = std::make_shared<Lookup>();
    l->name = name;
    l->port = port;
    try {
        std::thread([l] { RunLookup(*l); }).detach();
    } catch (const std::system_error&) {
        RunLookup(*l);  // no thread to spare: look up in place
    }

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
        why = Printable(name, kLogTextMax) + " not found (" + (l->rc ? net::LookupMessage(l->rc) : std::string("no address")) + ")";
        if (l->list) net::FreeAddresses(l->list);
        l->list = nullptr;
        return nullptr;
    }
    addrinfo* list = l->list;
    l->list = nullptr;
    return list;
}

// Connects without blocking; waits for the connection at most 3 s (and
// never past the deadline). 0 connected, else an error code (the time-out
// code when the wait ran out).
int ConnectNonBlocking(ZOLTSys& sys, net::Socket fd, const addrinfo* ai, long long deadline) {
    int r = net::Connect(fd, ai);
    if (r != net::kInProgress) return r;
    int wait = MsLeft(sys, deadline);
    if (wait > kConnectWaitMs) wait = kConnectWaitMs;
    if (!WaitFor(sys, fd, true, wait)) return net::TimedOut();
    return net::ConnectResult(fd);
}

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Fetch
//------------------------------------------------------------------------
namespace {

// One exchange: resolve, connect, send the request, read the whole reply,
// then interpret it. nonBlocking selects the connect of URLData; otherwise
// the plain blocking connect of URLDataOld (still bounded by the
// deadline). Returns the failure text ("" when the exchange worked).
std::string Fetch(ZOLTSys& sys, const std::string& host, const ZOLTSys::URLRequest& req, bool nonBlocking) {
    std::string name, port;
    if (!SplitHost(host, name, port)) return "[host] refused: not a plain host name and port";
    std::string request, refused;
    size_t bodyCap = sys.URLBodyCap > 0 ? (size_t)sys.URLBodyCap : 0;
    if (!ZOLTSys::URLRequestText(host, sys.URLUserAgent, req, bodyCap, request, refused)) return refused;
    int budget = sys.URLDeadlineMs > 0 ? sys.URLDeadlineMs : 0;
    long long deadline = sys.ClockMs() + budget;
    std::string where = Printable(host, kLogTextMax);

    PumpDue = 0;
    QuitEnded = false;
    if (QuitRequested(sys)) return kQuitFailure;
    std::string why;
    AddrOwner addrs;
    addrs.list = ResolveWithin(sys, name, port, deadline, why);
    if (QuitEnded) return kQuitFailure;
    if (!addrs.list) return "[lookup] " + why;

    int started = net::Start();
    if (started) return "[connect] " + net::Message(started);
    SocketOwner sock;
    int err = net::TimedOut();
    bool connected = false;
    for (const addrinfo* ai = addrs.list; ai && !connected && MsLeft(sys, deadline) > 0; ai = net::Next(ai)) {
        net::Socket fd = net::Open(ai, &err);
        if (fd == net::kNoSocket) continue;
        sock.Reset(fd);
        err = nonBlocking ? ConnectNonBlocking(sys, fd, ai, deadline) : net::ConnectBlocking(fd, ai, MsLeft(sys, deadline));
        connected = err == 0;
        if (QuitEnded) return kQuitFailure;
    }
    if (!connected) {
        if (err == net::TimedOut() || err == net::kInProgress || err == net::kAgain)
            return "[connect] no connection to " + where + " within " +
                   std::to_string((budget < kConnectWaitMs ? budget : kConnectWaitMs) / 1000) + " s";
        return "[connect] " + where + ": " + net::Message(err);
    }

    // Send the whole request, waiting for room within the deadline.
    size_t sent = 0;
    while (sent < request.size()) {
        long n = net::Send(sock.fd, request.data() + sent, (long)(request.size() - sent));
        if (n > 0) {
            sent += (size_t)n;
            continue;
        }
        if (n == net::kAgain && MsLeft(sys, deadline) > 0 && WaitFor(sys, sock.fd, true, MsLeft(sys, deadline)))
            continue;
        if (QuitEnded) return kQuitFailure;
        if (MsLeft(sys, deadline) <= 0) return "[timeout] request not sent within the deadline";
        return "[send] " + net::Message(n == net::kAgain ? net::TimedOut() : net::ErrorOf(n));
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
        if (!WaitFor(sys, sock.fd, false, left < kReceiveWaitMs ? left : kReceiveWaitMs)) {
            if (QuitEnded) return kQuitFailure;
            if (MsLeft(sys, deadline) <= 0) continue;  // reported above
            return "[timeout] server silent for " + std::to_string(kReceiveWaitMs / 1000) + " s (" +
                   std::to_string(website_HTML.size()) + " bytes read)";
        }
        // One byte beyond the cap tells a reply of exactly cap bytes from
        // a larger one.
        size_t want = sizeof webBuffer;
        if (cap + 1 - website_HTML.size() < want) want = cap + 1 - website_HTML.size();
        long n = net::Recv(sock.fd, webBuffer, (long)want);
        if (n == net::kAgain) continue;
        if (n < 0) {
            // A reset after a complete reply loses nothing.
            if (sys.URLReplyComplete(website_HTML)) break;
            return "[reply] connection lost: " + net::Message(net::ErrorOf(n)) + " (" +
                   std::to_string(website_HTML.size()) + " bytes read)";
        }
        if (n == 0) break;
        website_HTML.append(webBuffer, (size_t)n);
        if (website_HTML.size() > cap)
            return "[size] reply too large: more than " + std::to_string(cap) + " bytes";
        if (sys.URLReplyComplete(website_HTML)) break;
    }
    std::string failure;
    if (req.framed) sys.URLParseReply(website_HTML, sys.URLGrabbed, failure);
    else sys.URLParseBody(website_HTML, sys.URLGrabbed, failure);
    return failure;
}

// Runs one exchange from an empty result; a failure leaves it empty and
// is logged once.
void FetchAndReport(ZOLTSys& sys, const std::string& host, const ZOLTSys::URLRequest& req, bool nonBlocking) {
    sys.URLGrabbed.clear();
    std::string failure = Fetch(sys, host, req, nonBlocking);
    website_HTML.clear();
    website_HTML.shrink_to_fit();
    if (failure.empty()) return;
    sys.URLGrabbed.clear();
    sys.Debuglog(("HTTP: " + failure).c_str());
}

}  // namespace

// Fetches with a non-blocking connect and its time-out; fills URLGrabbed.
void ZOLTSys::URLData(std::string host, std::string pathAndQuery) {
    URLRequest req;
    req.target = pathAndQuery;
    FetchAndReport(*this, host, req, true);
}

// The same with a plain blocking connect (not used by the game).
void ZOLTSys::URLDataOld(std::string host, std::string pathAndQuery) {
    URLRequest req;
    req.target = pathAndQuery;
    FetchAndReport(*this, host, req, false);
}

// Any request, with the non-blocking connect of URLData.
void ZOLTSys::URLSend(std::string host, const URLRequest& req) { FetchAndReport(*this, host, req, true); }

//------------------------------------------------------------------------
// [SECTION] Browser
//------------------------------------------------------------------------
// Opens the address in the user's browser; returns the opener's exit
// status, -1 when it could not run or the address was refused (so no
// character of an address is ever taken as an option or a command).
int ZOLTSys::OpenBrowser_Sys(std::string address) {
    bool ok = !address.empty() && address[0] != '-';
    for (unsigned char c : address)
        if (c < 32 || c == 127) ok = false;
    if (!ok) {
        Debuglog("Browser: [address] refused: empty, option-like or with control characters");
        return -1;
    }
    fflush(stdout);
    std::string failure;
    int status = net::OpenBrowser(address, failure);
    if (!failure.empty()) Debuglog(("Browser: " + failure).c_str());
    return status;
}
