// HttpWeb.cpp - the browser's score exchange: the same GET and bounded
// POST as the desktop's, sent through the browser's fetch and never
// waited for. The
// reply is judged by the shared interpretation (HttpReply.cpp), within the
// same bounds (URLDeadlineMs, URLReplyCap), and a failure writes one log
// line "HTTP: [stage] reason".
//
// Notes: the browser decides what the desktop's fetch decides itself. It
// sets the User-Agent, follows redirects, decodes chunked and compressed
// bodies, and it hands the reply over only when the server allows the
// page's origin (Access-Control-Allow-Origin). A reply it refuses and a
// server it cannot reach look the same from here: status 0. The address
// is scheme-relative, so a page served over https asks the score server
// over https.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <string>

#include "ZOLTSys.h"

namespace {

// Each start gets a number; a reply whose number is not the latest one
// was dropped by a later start and is ignored when it comes.
unsigned Latest = 0;
long long StartedAt = 0;
// What the latest start keeps of its reply, and the body it sends (held
// until the browser has taken it).
bool KeepFramed = true;
std::string SentBody;

// Stops the browser reading a reply (the fetch library of this emscripten
// cannot abort one itself).
EM_JS(void, AbortFetchXhr, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    if (xhr) xhr.abort();
});

bool IsLatest(emscripten_fetch_t* f) { return (unsigned)(uintptr_t)f->userData == Latest; }

// Ends the latest exchange with a framed text or a failure.
void Finish(const std::string& framed, const std::string& failure) {
    ASys.URLGrabbed = failure.empty() ? framed : std::string();
    ASys.URLState = 2;
    if (!failure.empty()) ASys.Debuglog(("HTTP: " + failure).c_str());
}

void Judge(emscripten_fetch_t* f) {
    std::string body(f->data ? f->data : "", f->data ? (size_t)f->numBytes : 0);
    std::string framed, failure;
    if (f->status == 0) {
        long long took = ASys.ClockMs() - StartedAt;
        if (took >= ASys.URLDeadlineMs - 20)
            failure = "[timeout] no complete reply within " + std::to_string(ASys.URLDeadlineMs / 1000) + " s";
        else
            failure = "[connect] no reply: the server cannot be reached or does not allow this page's origin";
    } else if (body.size() > (size_t)ASys.URLReplyCap) {
        failure = "[size] reply too large: more than " + std::to_string(ASys.URLReplyCap) + " bytes";
    } else if (KeepFramed) {
        ZOLTSys::URLJudgeReply(f->status, f->statusText, std::string(), body, framed, failure);
    } else if (ZOLTSys::URLJudgeStatus(f->status, f->statusText, std::string(), failure)) {
        framed.swap(body);
    }
    Finish(framed, failure);
}

void OnDone(emscripten_fetch_t* f) {
    if (IsLatest(f)) Judge(f);
    emscripten_fetch_close(f);
}

// Stops a reply as soon as it grows beyond the cap.
void OnProgress(emscripten_fetch_t* f) {
    unsigned long long seen = f->dataOffset + f->numBytes;
    if (f->totalBytes > seen) seen = f->totalBytes;
    if (seen <= (unsigned long long)ASys.URLReplyCap) return;
    if (!IsLatest(f)) return;
    Latest++;  // whatever the browser still reports about it is ignored
    AbortFetchXhr(f->id);
    Finish(std::string(), "[size] reply too large: more than " + std::to_string(ASys.URLReplyCap) + " bytes");
}

}  // namespace

// Starts the request; the reply is judged when the browser hands it over.
// An exchange still in flight is dropped (the browser finishes it, its
// reply is ignored). The browser adds Content-Length to a POST itself.
void ZOLTSys::URLStartRequest(std::string host, const URLRequest& req) {
    Latest++;
    URLGrabbed.clear();
    URLState = 1;
    KeepFramed = req.framed;
    // The same checks (host, method, body bound) as the desktop's request.
    std::string text, refused;
    size_t bodyCap = URLBodyCap > 0 ? (size_t)URLBodyCap : 0;
    if (!URLRequestText(host, URLUserAgent, req, bodyCap, text, refused)) {
        Finish(std::string(), refused);
        return;
    }
    std::string url = "//" + host + "/" + URLSafeTarget(req.target);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    static const char* const kPostHeaders[] = {"Content-Type", "application/octet-stream", nullptr};
    if (req.method == "POST") {
        strcpy(attr.requestMethod, "POST");
        SentBody = req.body;
        attr.requestData = SentBody.data();
        attr.requestDataSize = SentBody.size();
        attr.requestHeaders = kPostHeaders;
    } else {
        strcpy(attr.requestMethod, "GET");
    }
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = URLDeadlineMs > 0 ? (unsigned)URLDeadlineMs : 1;
    attr.userData = (void*)(uintptr_t)Latest;
    attr.onsuccess = OnDone;
    attr.onerror = OnDone;
    attr.onprogress = OnProgress;
    StartedAt = ClockMs();
    emscripten_fetch(&attr, url.c_str());
}

void ZOLTSys::URLStart(std::string host, std::string pathAndQuery) {
    URLRequest req;
    req.target = pathAndQuery;
    URLStartRequest(host, req);
}

// A blocking exchange would freeze the page: refused, with its log line.
void ZOLTSys::URLData(std::string, std::string) {
    URLGrabbed.clear();
    Debuglog("HTTP: [browser] a blocking exchange is not possible in a page; nothing sent");
}

void ZOLTSys::URLDataOld(std::string host, std::string pathAndQuery) { URLData(host, pathAndQuery); }

void ZOLTSys::URLSend(std::string host, const URLRequest& req) { URLData(host, req.target); }

// Opens the address in a new tab; -1 for an address that is not http(s)
// or when the browser gave no window.
int ZOLTSys::OpenBrowser_Sys(std::string address) {
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        Debuglog("Browser: [address] refused: not an http or https address");
        return -1;
    }
    int opened = EM_ASM_INT(
        {
            var w = window.open(UTF8ToString($0), '_blank');
            if (w) w.opener = null;
            return w ? 1 : 0;
        },
        address.c_str());
    return opened ? 0 : -1;
}
