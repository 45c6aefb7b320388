// The online score exchange: escaping, the request, the reply framing and
// parsing, the deployment config, the real score server on loopback and
// misbehaving servers, and opening a browser without a shell.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_helper_process.h"
#include "test_persist_fixture.h"

// Runs the online score exchange of the real game object against small helper servers on loopback,
// and checks what ends up in the online tables and in the log. A test usually starts a Helper,
// aims the game at its port with PointAt, submits through SendCaptured, then reads G.OnlineScore,
// G.OnlineName and G.OnlineAvailable. Text builders (Block, Reply, Sized, Chunked) make replies by
// hand, so the escaping and reply parsing can also be tested with no network at all. The game and
// ASys objects are shared by the whole process, so the fixture's SetUp and TearDown must put back
// the deadline, reply cap, server address and player before the next test.
extern char** environ;

// The system resolver, except for one name that never gets an answer (as
// with an unreachable name server), for the lookup deadline.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) noexcept {
    // The node may be null in a valid call, so it is tested before strcmp. The 120 seconds lie far
    // beyond the deadlines the tests set, so a caller that merely waited for the answer would be
    // noticed by its run time.
    if (node && strcmp(node, "never-answers.test") == 0) {
        sleep(120);
        return EAI_AGAIN;
    }
    using Resolver = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // This definition takes the place of the library's, so calling getaddrinfo by name here would
    // only recurse. RTLD_NEXT finds the next definition in load order, and the static keeps it
    // after the first lookup.
    static Resolver real = (Resolver)dlsym(RTLD_NEXT, "getaddrinfo");
    return real ? real(node, service, hints, res) : EAI_FAIL;
}

namespace {

// Both markers have a line break inside them, 10 bytes for this one and 9 for the end marker. A
// reader that works line by line, or loses CR or LF, would not find them.
const std::string kDataMarker = "[-\r\nData-]";
const std::string kEndMarker = "[-\r\nEnd-]";
const char* const kTestKeyword = "Test phrase of ten words 4 the loopback score server here ok";

// One speed's block of 22 fields.
std::string Block(const std::string& title, std::vector<std::pair<std::string, int>> ranks) {
    // The title and the x are two fields, and each of the five ranks adds four: name, score and
    // two empty ones, so 2 + 5 * 4 = 22. A rank of ANNA with 900 becomes "ANNA{900{{{". Ranks not
    // given are still written, as an empty name with score 0, because the block must keep its full
    // length for the next one to start at the right field.
    std::string s = title + "{x{";
    for (int k = 0; k < 5; k++) {
        auto r = k < (int)ranks.size() ? ranks[k] : std::make_pair(std::string(), 0);
        s += r.first + "{" + std::to_string(r.second) + "{{{";
    }
    return s;
}

}  // namespace

// Adds to the persistence fixture a player, a keyword and a loopback host, which together are what
// SendScores needs before it sends anything. The port is still the base value until PointAt sets
// it, so a test that expects an exchange must start a Helper first.
class OnlineTest : public PersistTest {
protected:
    void SetUp() override {
        // The base must run first: it empties the host, sets port 80 and zeroes the settings,
        // which would undo the player and host set below.
        PersistTest::SetUp();
        // Two seconds instead of the shipped ten keeps the tests of silent servers short. The cap
        // is set again here for every test because one of them lowers it.
        ASys.URLDeadlineMs = 2000;
        ASys.URLReplyCap = 1 << 20;
        ASys.URLGrabbed.clear();
        G.SetKeyword(kTestKeyword);
        SetPlayer("ALICEA", "ALICE");
        snprintf(G.ServerHost, sizeof G.ServerHost, "127.0.0.1");
    }
    void TearDown() override {
        // ASys outlives the fixture, so the shipped deadline is put back for tests of other
        // fixtures in the same process.
        ASys.URLDeadlineMs = 10000;
        PersistTest::TearDown();
    }

    // Sets the identity from six letters and the online name.
    void SetPlayer(const std::string& id, const std::string& name) {
        // Six letters fill one setting of the identity. The other two are zeroed, so tests that
        // want a longer identity set Settings[25] and Settings[26] after this call.
        G.Settings[24] = G.SixDigitString(id);
        G.Settings[25] = G.Settings[26] = 0;
        // The loop below only ORs bits in, so codes of an earlier name must be cleared first. An
        // empty name leaves the six settings at zero, which the game takes as no name entered.
        for (int i = 50; i < 56; i++) G.Settings[i] = 0;
        // Two characters share a setting: the even one in the low byte, the odd one in the next
        // byte. For "AB" the codes are 12 and 13, so Settings[50] becomes 12 | (13 << 8) = 3340.
        // Characters after the twelfth are dropped, as 50 to 55 hold no more.
        for (int k = 0; k < 12 && k < (int)name.size(); k++)
            G.Settings[50 + k / 2] |= (G.Int64(name[k]) & 63) << (k % 2 ? 8 : 0);
    }

    void PointAt(const Helper& h) {
        // ASSERT_GT returns from this helper only. The calling test is marked as failed but runs
        // on with the port it had before.
        ASSERT_GT(h.port, 0) << "helper did not start: " << h.firstLine;
        G.ServerPort = h.port;
    }

    std::string SendCaptured() {
        testing::internal::CaptureStdout();
        // The tests read the tables right after this returns, so they count on the exchange being
        // finished, or given up, within the call.
        G.SendScores(0);
        return testing::internal::GetCapturedStdout();
    }

    // Each reply in a file of its own: helpers read theirs when they serve.
    std::string WriteReply(const std::string& body) {
        std::string p = Path("reply" + std::to_string(++replies) + ".txt");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a helper is given its path.
        std::ofstream(p, std::ios::binary) << body;
        return p;
    }

    // Counts per test, since gtest builds a new fixture object for each one and the folder is new
    // as well. It keeps a second reply from overwriting one that a helper has yet to read.
    int replies = 0;

    std::string ServerScript() { return std::string(QH_SOURCE_DIR) + "/tests/persist_servers.py"; }
};

//------------------------------------------------------------------------
// Escaping, request, framing
//------------------------------------------------------------------------
TEST(UrlEscape, TokensControlsAndHighBytes) {
    // Three treatments are told apart here: reserved characters become a lettered token, control
    // bytes become a percent code, and NUL and bytes above 127 vanish. The star and the
    // exclamation mark pass unchanged, so text that already looks like a token stays as it is. The
    // NUL case gives its length of 3, as the literal would otherwise end after the a.
    struct Case { std::string in, want; } cases[] = {
        {"a b&c", "a*!U!*b*!A!*c"},
        {"%?", "*!P!**!Q!*"},
        {"&\\'`\"/>#^{}<|%?+$, ", "*!A!**!B!**!C!**!D!**!E!**!F!**!G!**!H!**!I!**!J!**!K!**!L!**!M!**!P!**!Q!**!R!**!S!**!T!**!U!*"},
        {"\t", "%09"},
        {"a\r\nHost: x", "a%0D%0AHost:*!U!*x"},
        {"\x7f", "%7F"},
        {"caf\xe9", "caf"},
        {std::string("a\0b", 3), "ab"},
        {"*!A!*=~_.-()!@;:[]", "*!A!*=~_.-()!@;:[]"},
    };
    for (auto& c : cases) EXPECT_EQ(ZOLTCore::EscapeURLData(c.in), c.want) << c.in;
}

// A whole reply with the given status line, extra headers and body.
std::string Reply(const std::string& status, const std::string& headers, const std::string& body) {
    // Header lines passed in bring their own line ends, so the single CR LF added after them forms
    // the blank line that ends the head. With no headers it follows the status line directly.
    return "HTTP/1.1 " + status + "\r\n" + headers + "\r\n" + body;
}

std::string Sized(const std::string& body) {
    return Reply("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}

// The body cut into chunks of the given sizes (the rest in a last chunk).
std::string Chunked(const std::string& body, std::vector<size_t> sizes, const std::string& ext = "") {
    std::string out;
    size_t at = 0;
    // The whole body size is added as a last chunk and cut down below to what is left. With 38
    // bytes and sizes 6 and 2, the chunks are 6, 2 and 30 bytes.
    sizes.push_back(body.size());
    for (size_t n : sizes) {
        n = std::min(n, body.size() - at);
        // A chunk of size zero means the end of the body, so an empty remainder must be skipped.
        // This happens when the given sizes already cover the body, as in the byte by byte case.
        if (n == 0) continue;
        char hex[24];
        snprintf(hex, sizeof hex, "%zx", n);
        out += hex + ext + "\r\n" + body.substr(at, n) + "\r\n";
        at += n;
    }
    return out + "0\r\n\r\n";
}

TEST(UrlReply, WholeReplies) {
    // The framed text holds a CR LF on purpose: those two bytes must survive the filter that drops
    // other control bytes.
    const std::string framed = "hello\r\nworld";
    const std::string body = "xyz" + kDataMarker + framed + kEndMarker + "tail";
    const std::string te = "Transfer-Encoding: chunked\r\n";
    // An empty failure means the reply must parse; otherwise the text must occur in the reason
    // reported. Some rows prove a step by the stage they reach: the upper-case size 1A is read as
    // 26 bytes, so the reply only fails later, for lack of markers. The chunked reply cut at 20
    // bytes ends 5 bytes into its second chunk, after 11 bytes of first chunk and a 4-byte size
    // line. The row with dropped control bytes has two of them inside the data marker, so the
    // filter must run before the markers are searched.
    struct Case { const char* what; std::string raw; const char* want; const char* failure; } cases[] = {
        {"sized", Sized(body), "hello\r\nworld", ""},
        {"read to the close", Reply("200 OK", "", body), "hello\r\nworld", ""},
        {"204 is a 2xx", Reply("204 No Content", "", body), "hello\r\nworld", ""},
        {"interim 100 first", "HTTP/1.1 100 Continue\r\n\r\n" + Sized(body), "hello\r\nworld", ""},
        {"bare line feeds", "HTTP/1.0 200 OK\nContent-Length: " + std::to_string(body.size()) + "\n\n" + body,
         "hello\r\nworld", ""},
        {"header names any case", Reply("200 OK", "CONTENT-length: 3\r\n", "abc" + body), "", "[markers] no markers"},
        {"bytes past Content-Length ignored", Reply("200 OK", "Content-Length: 10\r\n", body), "",
         "[markers] no markers"},
        {"chunked, one chunk", Reply("200 OK", te, Chunked(body, {})), "hello\r\nworld", ""},
        {"chunked, three chunks", Reply("200 OK", te, Chunked(body, {6, 2})), "hello\r\nworld", ""},
        {"chunked, byte by byte", Reply("200 OK", te, Chunked(body, std::vector<size_t>(body.size(), 1))),
         "hello\r\nworld", ""},
        {"chunked, extensions", Reply("200 OK", te, Chunked(body, {5}, ";x=1")), "hello\r\nworld", ""},
        {"chunked, upper-case hex", Reply("200 OK", te, "1A\r\n" + std::string(26, 'a') + "\r\n0\r\n\r\n"), "",
         "[markers]"},
        {"chunked, trailer", Reply("200 OK", te, Chunked(body, {4}).substr(0, Chunked(body, {4}).size() - 2) +
                                                    "X-T: 1\r\n\r\n"), "hello\r\nworld", ""},
        {"chunked wins over Content-Length", Reply("200 OK", te + "Content-Length: 5\r\n", Chunked(body, {7})),
         "hello\r\nworld", ""},
        {"gzip then chunked", Reply("200 OK", "Transfer-Encoding: gzip, chunked\r\n", Chunked(body, {})),
         "hello\r\nworld", ""},
        {"chunked, cut short", Reply("200 OK", te, Chunked(body, {6}).substr(0, 20)), "", "[reply] body cut short"},
        {"chunked, bad size", Reply("200 OK", te, "zz\r\nabc\r\n0\r\n\r\n"), "", "[reply] bad chunk size"},
        {"chunked, huge size", Reply("200 OK", te, "fffffffff\r\n"), "", "[reply] chunk size too long"},
        {"chunked, unclosed chunk", Reply("200 OK", te, "3\r\nabcdef\r\n0\r\n\r\n"), "", "[reply] chunk not closed"},
        {"sized, cut short", Reply("200 OK", "Content-Length: 500\r\n", body), "", "[reply] body cut short"},
        {"two lengths", Reply("200 OK", "Content-Length: 5\r\nContent-Length: 6\r\n", body), "",
         "[reply] bad Content-Length"},
        {"overlong length", Reply("200 OK", "Content-Length: 66666666666666666666666\r\n", body), "",
         "[reply] bad Content-Length"},
        {"500 with markers", Reply("500 Internal Server Error", "", body), "", "[status] 500 Internal Server Error"},
        {"404", Reply("404 Not Found", "", "gone"), "", "[status] 404 Not Found"},
        {"301", Reply("301 Moved Permanently", "Location: https://scores.example/x\r\n", body), "",
         "[status] 301 Moved Permanently, redirect to https://scores.example/x not followed"},
        {"302 without Location", Reply("302 Found", "", ""), "", "(no Location) not followed"},
        {"Location made printable", Reply("307 T", "Location: a\x01" "b\r\n", ""), "", "redirect to a?b "},
        {"no markers", Sized("OnlineScores{x{"), "", "[markers] no markers in the reply (15 body bytes)"},
        {"no end marker", Sized(kDataMarker + "open ended"), "", "[markers] no end marker"},
        {"end before data", Sized(kEndMarker + "x" + kDataMarker + "abc"), "", "[markers] no end marker"},
        {"first pair only", Sized(kDataMarker + "one" + kEndMarker + kDataMarker + "two" + kEndMarker), "one", ""},
        {"control bytes dropped", Sized(kDataMarker.substr(0, 4) + std::string("\0\xff", 2) + kDataMarker.substr(4) +
                                        "a\x01" "b" + kEndMarker), "ab", ""},
        {"empty", "", "", "[reply] closed without a reply"},
        {"head cut short", "HTTP/1.1 200 OK\r\nContent-Le", "", "[reply] closed before the headers ended"},
        {"not HTTP", "<html>" + body, "", "[reply] not an HTTP reply"},
        {"bad status line", "HTTP/1.1 2000 OK\r\n\r\n" + body, "", "[reply] bad status line"},
    };
    for (auto& c : cases) {
        // The old text in got must be gone after a failure, so that a caller cannot take an
        // earlier reply for the new one.
        std::string got = "stale", failure;
        bool ok = ZOLTSys::URLParseReply(c.raw, got, failure);
        EXPECT_EQ(ok, std::string(c.failure).empty()) << c.what << ": " << failure;
        EXPECT_EQ(got, c.want) << c.what;
        // Searching for an empty string finds it at position 0, so this line only tests the rows
        // that expect a failure.
        EXPECT_NE(failure.find(c.failure), std::string::npos) << c.what << ": " << failure;
    }
}

// Reading stops early only when a sized or chunked reply has all its
// bytes: no prefix of one is complete, wherever the reads split it.
TEST(UrlReply, CompleteOnlyWhenWhole) {
    const std::string body = "ab" + kDataMarker + "OnlineScores{x{" + kEndMarker;
    struct Case { const char* what; std::string raw; bool completes; } cases[] = {
        {"sized", Sized(body), true},
        {"chunked", Reply("200 OK", "Transfer-Encoding: chunked\r\n", Chunked(body, {3, 9})), true},
        {"close-delimited", Reply("200 OK", "", body), false},
    };
    for (auto& c : cases) {
        // The loop stops one byte short of the whole reply, which is tested on its own below. A
        // reply ended by the close of the connection gives no sign of its length, so even the
        // whole of it must not count as complete.
        for (size_t cut = 0; cut < c.raw.size(); cut++)
            EXPECT_FALSE(ZOLTSys::URLReplyComplete(c.raw.substr(0, cut))) << c.what << " cut at " << cut;
        EXPECT_EQ(ZOLTSys::URLReplyComplete(c.raw), c.completes) << c.what;
    }
}

// The real reader against a loopback server that cuts the reply in two at
// every position of both markers (and around the head): the same framed
// text every time.
TEST_F(OnlineTest, ReplySplitAnywhereReadsTheSame) {
    const std::string framed = Block("OnlineScores", {{"CAROL", 800}});
    const std::string body = "pre " + kDataMarker + framed + kEndMarker + " post";
    const std::string whole = Sized(body);
    std::ofstream(Path("whole.txt"), std::ios::binary) << whole;
    // The second cut falls between the two CR LF pairs that end the head, so the reader sees one
    // line end and has to wait for the other.
    std::vector<size_t> cuts = {1, whole.find("\r\n\r\n") + 2};
    size_t data = whole.find(kDataMarker), end = whole.find(kEndMarker);
    // Both loops include the position just before the marker and the one just after it. That makes
    // 11 cuts for the data marker and 10 for the end marker, 23 connections with the two above.
    for (size_t i = 0; i <= kDataMarker.size(); i++) cuts.push_back(data + i);
    for (size_t i = 0; i <= kEndMarker.size(); i++) cuts.push_back(end + i);
    // One helper serves the connections in order, one cut each.
    std::vector<std::string> args = {ServerScript()};
    for (size_t cut : cuts) {
        // A plus sign separates the jobs of the helper. The script path is already in args, so a
        // size above 1 means that a job has been added before.
        if (args.size() > 1) args.push_back("+");
        for (std::string a : {std::string("raw"), Path("whole.txt"), std::string("--cut"), std::to_string(cut)})
            args.push_back(a);
    }
    Helper h(args);
    ASSERT_GT(h.port, 0) << h.firstLine;
    // The order must be that of the argument list, because the helper gives each connection the
    // next cut. An additional request in this loop would shift the cuts that follow.
    for (size_t cut : cuts) {
        testing::internal::CaptureStdout();
        ASys.URLData(h.Host(), "x");
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ASys.URLGrabbed, framed) << "cut at " << cut << ": " << log;
    }
}

TEST_F(OnlineTest, RequestLineIsEscapedAndHeadersFixed) {
    Helper echo({ServerScript(), "echo"});
    PointAt(echo);
    // Only the last argument is escaped: the question mark and ampersand of the path stay, while
    // those characters in the data would become tokens. The line break in the data turns into
    // %0D%0A, so what looks like a header stays inside the request line.
    std::string got = G.GetURL(echo.Host(), "Scores.php?Game=0001&Score=", "a b&c\r\nX-Evil: 1");
    EXPECT_EQ(got, "GET /Scores.php?Game=0001&Score=a*!U!*b*!A!*c%0D%0AX-Evil:*!U!*1 HTTP/1.1\r\nHost: " +
                       echo.Host() + "\r\nUser-Agent: Quillhop/1 ZOLTFrame/v0.95\r\nConnection: close");
    // The blocking-connect form sends the same request.
    ASys.URLDataOld(echo.Host(), "x y");
    // The text goes to URLDataOld directly and not through GetURL, so its space comes out as %20
    // and not as a token. The 21 characters compared are the request line with its CR LF.
    EXPECT_EQ(ASys.URLGrabbed.substr(0, 21), "GET /x%20y HTTP/1.1\r\n");
}

// The started form sends the same request and hands its reply over once.
TEST_F(OnlineTest, StartedExchangeHandsItsReplyOverOnce) {
    std::string reply = "untouched";
    // With nothing started the call must return 0 and leave the caller's string alone, so a caller
    // may poll at any time.
    EXPECT_EQ(G.URLReply(reply), 0) << "nothing was started";
    EXPECT_EQ(reply, "untouched");
    Helper echo({ServerScript(), "echo"});
    PointAt(echo);
    G.StartURL(echo.Host(), "Scores.php?Game=0001&Score=", "a b");
    // The reply is expected at the first poll, without a waiting loop. The 44 characters compared
    // below reach just past the escaped data.
    ASSERT_EQ(G.URLReply(reply), 1);
    EXPECT_EQ(reply.substr(0, 44), "GET /Scores.php?Game=0001&Score=a*!U!*b HTTP");
    EXPECT_EQ(G.URLReply(reply), 0) << "the same reply handed over twice";
}

// In a browser the reply comes some updates after the start. The tables
// are applied when it comes, once; a reply that a later submission made
// stale (here one that sends nothing) is never applied.
TEST_F(OnlineTest, RepliesAreAppliedWhenTheyComeAndOnlyOnce) {
    testing::internal::CaptureStdout();
    G.OnlineAvailable = 0;
    G.OnlinePending = 1;
    // The state is set by hand in place of a real exchange: 1 while it runs, 2 once the reply is
    // there. The reply text is already in place at state 1, so the first poll shows that the state
    // decides, not the text.
    ASys.URLState = 1;
    ASys.URLGrabbed = Block("OnlineScores", {{"LATE", 77}});
    G.PollOnlineScores();
    EXPECT_EQ(G.OnlineAvailable, 0) << "applied while the exchange still ran";
    ASys.URLState = 2;
    G.PollOnlineScores();
    EXPECT_EQ(G.OnlineAvailable, 1);
    EXPECT_EQ(G.OnlineScore[20], 77);
    // Clearing the score makes a second application visible: it would bring the 77 back.
    G.OnlineScore[20] = 0;
    G.PollOnlineScores();
    EXPECT_EQ(G.OnlineScore[20], 0) << "the same reply applied twice";

    G.OnlinePending = 1;
    ASys.URLState = 1;
    // Without a name SendScores sends nothing, yet it must still cancel the pending reply and take
    // the online page away, which the first half had made available. The reply that then arrives
    // has to be ignored.
    SetPlayer("ALICEA", "");
    G.SendScores(0);
    ASys.URLState = 2;
    G.PollOnlineScores();
    EXPECT_EQ(G.OnlineAvailable, 0) << "a stale reply was applied";
    std::string log = testing::internal::GetCapturedStdout();
    size_t received = 0;
    for (size_t at = log.find("tables received"); at != std::string::npos; at = log.find("tables received", at + 1))
        received++;
    EXPECT_EQ(received, 1u) << log;
}

TEST_F(OnlineTest, HostsThatCouldChangeTheRequestAreRefused) {
    // The list covers a space, a line break, ports of 0, above 65535 and with a letter, an empty
    // name, an unclosed bracket and a second colon.
    for (const char* host : {"a b", "x\r\nEvil: 1", "h:0", "h:99999", "h:8a", "", "[::1", "a:1:2"}) {
        ASys.URLGrabbed = "previous";
        testing::internal::CaptureStdout();
        ASys.URLData(host, "x");
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ASys.URLGrabbed, "") << host;
        EXPECT_NE(log.find("HTTP: [host] refused"), std::string::npos) << host << ": " << log;
        // One line end in the log also shows that the CR LF of the second host is not printed as
        // it came.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

//------------------------------------------------------------------------
// Record and reply parsing
//------------------------------------------------------------------------
TEST_F(OnlineTest, RecordText) {
    SetPlayer("ABCDEF", "AB");
    G.Settings[25] = G.SixDigitString("GHIJKL");
    G.Settings[26] = G.SixDigitString("MN");
    // The table holds 20 entries per speed, with the best at speed * 20 and the latest five places
    // on. Entries 20, 60 and 65 therefore give the pairs 120 and 1, 0 and 0, 50 and 30.
    G.ScoreTable[20] = 120;  // best with no latest: latest sent as 1
    G.ScoreTable[60] = 50;
    G.ScoreTable[65] = 30;
    EXPECT_EQ(G.ScoreRecord(0), "ABCDEFGHIJKLMN{AB          {0011{0001{0000{120{1{0{0{50{30{ZOLT{");
    // The argument appears as the fifth field, padded to four digits. The 43 characters compared
    // end with it: 14 letters, 12 of name and three fields of 4, plus five separators.
    EXPECT_EQ(G.ScoreRecord(7).substr(0, 43), "ABCDEFGHIJKLMN{AB          {0011{0001{0007{");
}

TEST_F(OnlineTest, ReplyParsing) {
    // Blocks are taken by position and checked by title. A wrong title leaves the table of that
    // speed as it was, and the following block still goes to the next speed. One good block is
    // enough to make the online page available.
    std::string one = Block("OnlineScores", {{"ANNA", 900}, {"BOB", 800}, {"CY", 700}, {"DEE", 600}, {"EVE", 500}});
    std::string two = Block("OnlineScores", {{"LONGNAMEISCUTHERE", 42}});
    std::string three = Block("OnlineScores", {{"ZED", 7}});
    struct Case {
        const char* what;
        std::string reply;
        int available;
        int s1, s2, s3;           // rank-1 scores per speed, -1 = unchanged
        const char* n1;           // rank-1 name of speed 1
    } cases[] = {
        {"one block", one, 1, 900, -1, -1, "ANNA"},
        {"three blocks", one + two + three, 1, 900, 42, 7, "ANNA"},
        {"middle block broken", one + Block("OnlineScorez", {{"NO", 1}}) + three, 1, 900, -1, 7, "ANNA"},
        {"first block broken", Block("Online", {{"NO", 1}}) + two, 1, -1, 42, -1, "OLD"},
        {"short", "OnlineScor", 0, -1, -1, -1, "OLD"},
        {"garbage", "<html>Error 500</html>{{{{{{{", 0, -1, -1, -1, "OLD"},
        {"cut short", "OnlineScores{x{ONLY{5", 1, 5, -1, -1, "ONLY"},
    };
    for (auto& c : cases) {
        // Known old values in the first place of each speed let the rows tell a table left alone
        // (-1 and OLD) from one that was overwritten with zeros.
        for (int s = 1; s <= 3; s++) {
            G.OnlineScore[s * 20] = -1;
            snprintf(G.OnlineName[s * 20], 16, "OLD");
        }
        G.OnlineAvailable = 0;
        G.ParseOnlineScores(c.reply);
        EXPECT_EQ(G.OnlineAvailable, c.available) << c.what;
        EXPECT_EQ(G.OnlineScore[20], c.s1) << c.what;
        EXPECT_EQ(G.OnlineScore[40], c.s2) << c.what;
        EXPECT_EQ(G.OnlineScore[60], c.s3) << c.what;
        EXPECT_STREQ(G.OnlineName[20], c.n1) << c.what;
    }
    G.ParseOnlineScores(one + two);
    EXPECT_STREQ(G.OnlineName[24], "EVE");
    EXPECT_STREQ(G.OnlineName[40], "LONGNAMEISCU");  // cut to 12
    // An empty name field that is present stays empty, while a field missing from a cut reply
    // gives the dashes tested below.
    EXPECT_STREQ(G.OnlineName[41], "");
    G.ParseOnlineScores("OnlineScores{x{ONLY{5");
    EXPECT_STREQ(G.OnlineName[21], "-=+=-");         // absent field
    EXPECT_EQ(G.OnlineScore[21], 0);
}

//------------------------------------------------------------------------
// When an exchange happens
//------------------------------------------------------------------------
TEST_F(OnlineTest, NothingIsSentWithoutNameHostOrKeyword) {
    // A working server is kept running so that a request sent by mistake would succeed and replace
    // the text in URLGrabbed. The conditions are then removed one at a time, with the earlier ones
    // restored.
    Helper echo({ServerScript(), "echo"});
    PointAt(echo);
    ASys.URLGrabbed = "untouched";

    SetPlayer("ALICEA", "");
    std::string log = SendCaptured();
    EXPECT_EQ(log, "");
    EXPECT_EQ(ASys.URLGrabbed, "untouched");

    SetPlayer("ALICEA", "ALICE");
    G.ServerHost[0] = 0;
    log = SendCaptured();
    EXPECT_NE(log.find("no score server configured"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(ASys.URLGrabbed, "untouched");

    snprintf(G.ServerHost, sizeof G.ServerHost, "127.0.0.1");
    G.GameKey[0] = 0;
    log = SendCaptured();
    EXPECT_NE(log.find("not configured, nothing sent"), std::string::npos) << log;
    EXPECT_EQ(ASys.URLGrabbed, "untouched");
    EXPECT_EQ(G.OnlineAvailable, 0);
}

// Only a new local best is submitted (an equal score ranks second).
TEST_F(OnlineTest, NewBestSubmitsEqualScoreDoesNot) {
    Helper echo({ServerScript(), "echo"});
    PointAt(echo);
    G.Settings[101] = 1;
    testing::internal::CaptureStdout();
    // Only the first 50 and the 60 take first place. The second 50 ranks behind its equal and the
    // 40 is lower, so two sends are expected.
    for (int s : {50, 50, 40, 60}) {
        G.Score = (float)s;
        G.HandleDefaultScoreboards();
    }
    std::string log = testing::internal::GetCapturedStdout();
    size_t sends = 0;
    for (size_t at = log.find("Sending Highscores"); at != std::string::npos; at = log.find("Sending Highscores", at + 1))
        sends++;
    EXPECT_EQ(sends, 2u) << log;
}

//------------------------------------------------------------------------
// The reference score server
//------------------------------------------------------------------------
TEST_F(OnlineTest, RealServerKeepsBestPerSpeedAndAnswersTables) {
    // The server needs the same keyword as the game, or it refuses the scrambled record. Port 0
    // lets the system choose a free port, which PointAt then takes from the helper.
    std::string cfg = Path("server.cfg");
    // The plain exchange's tables (the service shows only verified rounds
    // by default).
    std::ofstream(cfg) << "host=127.0.0.1\nkeyword=" << kTestKeyword << "\nonline_tables=plain\n";
    Helper server({std::string(QH_SOURCE_DIR) + "/tools/scoreserver.py", "--port", "0", "--config", cfg, "--db",
                   Path("scores.sqlite3")});
    PointAt(server);

    G.ScoreTable[20] = 300;
    G.ScoreTable[40] = 1000;
    SendCaptured();
    ASSERT_EQ(G.OnlineAvailable, 1);
    EXPECT_STREQ(G.OnlineName[20], "ALICE");
    EXPECT_EQ(G.OnlineScore[20], 300);
    EXPECT_EQ(G.OnlineScore[40], 1000);
    EXPECT_EQ(G.OnlineScore[60], 0);

    SetPlayer("BOBBYB", "BOB");
    // The local table is shared by both players in this test, so it is cleared; otherwise the
    // second player would also submit the 1000 of speed 2.
    std::memset(G.ScoreTable, 0, sizeof G.ScoreTable);
    G.ScoreTable[20] = 500;
    G.ScoreTable[25] = 12;
    SendCaptured();
    EXPECT_STREQ(G.OnlineName[20], "BOB");
    EXPECT_EQ(G.OnlineScore[20], 500);
    EXPECT_STREQ(G.OnlineName[21], "ALICE");
    EXPECT_EQ(G.OnlineScore[21], 300);

    // A lower score later does not replace a player's best.
    SetPlayer("ALICEA", "ALICE");
    G.ScoreTable[20] = 100;
    SendCaptured();
    EXPECT_EQ(G.OnlineScore[21], 300);
    // An empty third place shows that the second submission did not add another row for the same
    // player.
    EXPECT_EQ(G.OnlineScore[22], 0);

    // The panel's online page shows the server's table.
    G.Settings[101] = 1;
    G.BoardPage = 2;
    G.BoardTimer = 100;
    int saved = iFrames[ASys.FontImage];
    iFrames[ASys.FontImage] = 220;
    ASys.DrawTo = 0;
    G.DisplayScoreboard();
    // Rebuilds the drawn text from the draw list. A record whose first slot is 11 carries a
    // character in slot 27 as its ASCII code less 32, so B (66) is stored as 34. Name and score
    // follow each other directly, with the score padded to eight digits.
    std::string drawn;
    for (int i = 0; i < ASys.DrawTo; i++)
        if (ASys.Draw[i * kDrawSlots] == 11) drawn += (char)((int)ASys.Draw[i * kDrawSlots + 27] + 32);
    // The frame count belongs to global image data that later tests also use, so the old value
    // goes back before the check.
    iFrames[ASys.FontImage] = saved;
    EXPECT_NE(drawn.find("BOB00000500"), std::string::npos) << drawn;

    // A record scrambled with another keyword is refused: nothing changes
    // but the availability of the online page.
    G.SetKeyword("Another phrase entirely which the server does not know 12345");
    G.ScoreTable[20] = 99999;
    SendCaptured();
    EXPECT_EQ(G.OnlineAvailable, 0);
    EXPECT_EQ(G.OnlineScore[20], 500);
}

// The reference server's chunked switch: the same tables.
TEST_F(OnlineTest, RealServerAnswersChunked) {
    std::string cfg = Path("server.cfg");
    // The plain exchange's tables (the service shows only verified rounds
    // by default).
    std::ofstream(cfg) << "host=127.0.0.1\nkeyword=" << kTestKeyword << "\nonline_tables=plain\n";
    Helper server({std::string(QH_SOURCE_DIR) + "/tools/scoreserver.py", "--port", "0", "--config", cfg, "--db",
                   Path("scores.sqlite3"), "--chunked"});
    PointAt(server);
    // Entry 60 is the first place of speed 3, whose block comes last, so the chunks have to be
    // joined right up to the end of the tables.
    G.ScoreTable[60] = 4321;
    std::string log = SendCaptured();
    ASSERT_EQ(G.OnlineAvailable, 1) << log;
    EXPECT_STREQ(G.OnlineName[60], "ALICE");
    EXPECT_EQ(G.OnlineScore[60], 4321);
}

//------------------------------------------------------------------------
// Misbehaving servers
//------------------------------------------------------------------------
// Whatever the server does, the call returns within its deadline, writes
// one log line naming the stage, shows no online page and keeps the
// online tables as they were.
TEST_F(OnlineTest, HostileServersLeaveThePreviousTables) {
    std::string good = kDataMarker + Block("OnlineScores", {{"GOOD", 321}}) + kEndMarker;
    std::string nomarkers = Block("OnlineScores", {{"BAD", 1}});
    // 256 << 10 is 262144, the number the log line of the huge reply must show.
    ASys.URLReplyCap = 256 << 10;
    struct Case { const char* what; std::vector<std::string> args; const char* logged; } cases[] = {
        {"silence", {"silence"}, "HTTP: [timeout] no complete reply within 2 s (0 bytes read)"},
        {"trickle", {"trickle"}, "HTTP: [timeout] no complete reply within 2 s"},
        {"huge", {"huge"}, "HTTP: [size] reply too large: more than 262144 bytes"},
        {"big", {"big"}, "HTTP: [size] reply too large"},
        {"garbage", {"garbage"}, "HTTP: [reply] not an HTTP reply"},
        {"reset", {"reset"}, "HTTP: [reply] connection lost"},
        {"no markers", {"reply", WriteReply(nomarkers)}, "HTTP: [markers] no markers"},
        {"500 with markers", {"status", "500", WriteReply(good)}, "HTTP: [status] 500 Internal Server Error"},
        {"404", {"status", "404"}, "HTTP: [status] 404 Not Found"},
        {"301", {"status", "301", WriteReply(good)},
         "HTTP: [status] 301 Moved Permanently, redirect to https://scores.example.org/Scores.php not followed"},
    };
    for (auto& c : cases) {
        // The state is rebuilt for each server, with the page available and one known entry. A row
        // can then only pass if its own exchange takes the page away and leaves the entry.
        std::memset(G.OnlineScore, 0, sizeof G.OnlineScore);
        std::memset(G.OnlineName, 0, sizeof G.OnlineName);
        snprintf(G.OnlineName[20], 16, "PREVIOUS");
        G.OnlineScore[20] = 77;
        G.OnlineAvailable = 1;
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), ServerScript());
        Helper h(args);
        PointAt(h);
        ASys.URLGrabbed = "stale";
        auto t0 = std::chrono::steady_clock::now();
        std::string log = SendCaptured();
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(secs, 15) << c.what;  // bounded (deadline 2 s), with room for a loaded machine
        EXPECT_EQ(ASys.URLGrabbed, "") << c.what;
        EXPECT_EQ(G.OnlineAvailable, 0) << c.what;
        EXPECT_STREQ(G.OnlineName[20], "PREVIOUS") << c.what;
        EXPECT_EQ(G.OnlineScore[20], 77) << c.what;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << c.what << ": " << log;  // sending + failure
    }
}

// Sized, chunked and close-delimited replies, and one whose markers come a
// byte per read, all give the same tables.
TEST_F(OnlineTest, ReplyFormsGiveTheSameTables) {
    std::string file = WriteReply(kDataMarker + Block("OnlineScores", {{"CAROL", 800}, {"DAVE", 700}}) +
                                  Block("OnlineScores", {{"ERIN", 5}}) + kEndMarker);
    for (const char* mode : {"reply", "sized", "chunked", "drip"}) {
        Helper h({ServerScript(), mode, file});
        PointAt(h);
        // Page and scores are cleared for each mode, since the results of the previous one are the
        // same and would hide a reply that was not read.
        G.OnlineAvailable = 0;
        std::memset(G.OnlineScore, 0, sizeof G.OnlineScore);
        std::string log = SendCaptured();
        EXPECT_EQ(G.OnlineAvailable, 1) << mode << ": " << log;
        EXPECT_STREQ(G.OnlineName[20], "CAROL") << mode;
        EXPECT_EQ(G.OnlineScore[20], 800) << mode;
        EXPECT_EQ(G.OnlineScore[21], 700) << mode;
        EXPECT_EQ(G.OnlineScore[40], 5) << mode;
        // The reply has two blocks for three speeds, so the summary names no first place after the
        // 3.
        EXPECT_NE(log.find("tables received, first places 1:CAROL 800 2:ERIN 5 3:"), std::string::npos) << log;
    }
}

// After a good exchange, one that cannot connect returns nothing: no old
// reply is parsed again and no online page is shown.
TEST_F(OnlineTest, FailedExchangeAfterAGoodOneShowsNoOnlinePage) {
    std::string good = kDataMarker + Block("OnlineScores", {{"GOOD", 321}}) + kEndMarker;
    {
        // The inner scope ends the helper before the failing exchanges start, and the connection
        // is pointed elsewhere below.
        Helper ok({ServerScript(), "sized", WriteReply(good)});
        PointAt(ok);
        SendCaptured();
    }
    ASSERT_EQ(G.OnlineAvailable, 1);
    ASSERT_EQ(G.OnlineScore[20], 321);
    // A refusal that arrives while the connection is awaited, and a connect
    // call that fails at once (a TCP connect to the broadcast address is
    // refused locally), both fail at the connect stage.
    struct Case { const char* host; int port; const char* logged; } cases[] = {
        {"127.0.0.1", 1, "HTTP: [connect] 127.0.0.1:1: Connection refused"},
        {"255.255.255.255", 1, "HTTP: [connect] 255.255.255.255:1: "},
        {"name.invalid", 80, "HTTP: [lookup] "},
    };
    for (auto c : cases) {
        snprintf(G.ServerHost, sizeof G.ServerHost, "%s", c.host);
        G.ServerPort = c.port;
        // Set again on each pass, because the failure before has already cleared it and the check
        // would pass without any effect of the current one.
        G.OnlineAvailable = 1;
        std::string log = SendCaptured();
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.host << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << c.host << ": " << log;
        EXPECT_EQ(G.OnlineAvailable, 0) << c.host;
        EXPECT_EQ(ASys.URLGrabbed, "") << c.host;
        EXPECT_STREQ(G.OnlineName[20], "GOOD") << c.host;
    }
}

// A name server that never answers costs the deadline, not more: the
// exchange gives up on the lookup and says so.
TEST_F(OnlineTest, NameLookupCountsInsideTheDeadline) {
    ASys.URLDeadlineMs = 1000;
    ASys.URLGrabbed = "stale";
    auto t0 = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    ASys.URLData("never-answers.test", "x");
    std::string log = testing::internal::GetCapturedStdout();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The limit is wide enough for a slow machine at a deadline of one second, and still half of
    // what waiting for the resolver would take.
    EXPECT_LT(secs, 60);  // the lookup itself would take 120 s
    EXPECT_NE(log.find("HTTP: [lookup] no answer for never-answers.test within the deadline"), std::string::npos)
        << log;
    EXPECT_EQ(ASys.URLGrabbed, "");
}

// The shipped deadline, once: a server trickling bytes forever is cut off
// after about ten seconds.
TEST_F(OnlineTest, DefaultDeadlineEndsATrickle) {
    ASys.URLDeadlineMs = 10000;
    Helper h({ServerScript(), "trickle"});
    PointAt(h);
    auto t0 = std::chrono::steady_clock::now();
    std::string log = SendCaptured();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The lower limit shows that the bytes trickling in did not end the exchange early, the upper
    // one that they did not keep extending it.
    EXPECT_GE(secs, 9.5);
    EXPECT_LT(secs, 30);
    EXPECT_NE(log.find("HTTP: [timeout] no complete reply within 10 s"), std::string::npos) << log;
    EXPECT_EQ(G.OnlineAvailable, 0);
}

//------------------------------------------------------------------------
// Deployment config
//------------------------------------------------------------------------
TEST_F(OnlineTest, ConfigLines) {
    // A bad line is dropped by itself: the row with port 99999 keeps its host and falls back to
    // port 80. Each call also starts from an empty host and port 80, since the second row expects
    // 80 right after the first one set 8080. A port belongs on its own line, so a host with a
    // colon and number is refused.
    struct Case { const char* text; const char* host; int port; } cases[] = {
        {"host=127.0.0.1\nport=8080\n", "127.0.0.1", 8080},
        {"# comment\n\nhost = scores.example.org \r\n", "scores.example.org", 80},
        {"host=\nport=81\n", "", 81},
        {"host=evil host\n", "", 80},
        {"host=a.b:90\n", "", 80},
        {"host=[::1]\nport=99999\n", "[::1]", 80},
        {"port=0\nhost=h", "h", 80},
        {"nonsense\nhost=x\n", "x", 80},
    };
    for (auto c : cases) {
        testing::internal::CaptureStdout();
        G.ApplyServerConfig(c.text);
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(G.ServerHost, c.host) << c.text;
        EXPECT_EQ(G.ServerPort, c.port) << c.text;
    }
}

// The shipped config: no host (nothing is ever sent), the keyword handed to
// the scrambler and never written to the log.
TEST_F(OnlineTest, ShippedConfigSetsKeywordWithoutLoggingIt) {
    std::ifstream in(std::string(QH_SOURCE_DIR) + "/Data/11/server.cfg");
    std::string line, keyword;
    // The keyword is read from the file so that it need not be repeated here. The 8 is the length
    // of "keyword=", and rfind from position 0 matches only at the start of the line.
    while (std::getline(in, line))
        if (line.rfind("keyword=", 0) == 0) keyword = line.substr(8);
    ASSERT_FALSE(keyword.empty());

    // The config is looked up below the home folder, so home points at the source tree for this
    // call. SetUp has stored a test keyword and a host; clearing the key and expecting an empty
    // host shows that both results come from the loaded file.
    snprintf(G.home, sizeof G.home, "%s", QH_SOURCE_DIR);
    G.GameKey[0] = 0;
    testing::internal::CaptureStdout();
    G.LoadServerConfig();
    G.SendScores(0);
    std::string log = testing::internal::GetCapturedStdout();
    snprintf(G.home, sizeof G.home, "%s", dir.c_str());
    EXPECT_STREQ(G.GameKey, keyword.c_str());
    EXPECT_STREQ(G.ServerHost, "");
    EXPECT_EQ(log.find(keyword), std::string::npos);
    // A log line that printed a shortened keyword would pass the check above, so its first 16
    // characters are searched for as well.
    EXPECT_EQ(log.find(keyword.substr(0, 16)), std::string::npos);
    EXPECT_NE(log.find("no score server configured"), std::string::npos) << log;
}

//------------------------------------------------------------------------
// Browser
//------------------------------------------------------------------------
TEST_F(OnlineTest, BrowserGetsTheAddressAsOneArgument) {
    std::string bin = dir + "/bin";
    std::filesystem::create_directories(bin);
    std::string script = bin + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << dir << "/args\"\nexit 3\n";
    chmod(script.c_str(), 0755);
    // The old value is copied because the pointer from getenv may no longer be valid after setenv.
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    // A shell would split this text at the space and the semicolon and run the parts in backquotes
    // and $( ). The file named after touch would then exist, so its absence is checked below.
    std::string address = "http://example.invalid/a b;touch " + dir + "/pwned&x=`id`$(id)";
    int status = G.OpenBrowser(address);
    // Reading the file at once relies on OpenBrowser waiting for the opener to end, which
    // returning its exit status requires anyway.
    std::ifstream in(dir + "/args");
    std::string count, arg;
    std::getline(in, count);
    std::getline(in, arg);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, address);
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));

    // With the record of the first call gone, a new args file could only come from a launch. The
    // two refused addresses start with a dash, like an option, or contain a line break, and must
    // return -1 without starting anything.
    std::filesystem::remove(dir + "/args");
    EXPECT_EQ(G.OpenBrowser("--help"), -1);
    EXPECT_EQ(G.OpenBrowser("http://x/\nsecond"), -1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/args"));
    setenv("PATH", oldPath.c_str(), 1);
}
