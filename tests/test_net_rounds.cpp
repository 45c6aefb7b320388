// Rounds on the network: the POST and whole-body GET requests and their
// bounds, the upload of a new best round after the score exchange, refused
// uploads, and the download of online rounds, against a recording score
// server on loopback (tests/round_server.py).
#include <algorithm>

#include "test_helper_process.h"
#include "test_persist_fixture.h"

namespace {

// Both ends need the same phrase: the fixture hands it to the game through SetKeyword, and the
// tests of the real service write it into that service's config.
const char* const kTestKeyword = "Test phrase of ten words 4 the loopback score server here ok";

// A round file as far as the network cares: the magic, then bytes that a
// text path would mangle (NUL, CR LF, high bytes).
std::string RoundBytes(size_t size) {
    // The size must be at least 8, since indexes 5 to 7 are overwritten below; the smallest used
    // here is 9.
    std::string s = "QHRP";
    // Counting from 4 makes the magic part of the size. RoundBytes(9) is "QHRP", then 159 (4 * 37
    // + 11), the three bytes set below, and 51 (307 & 255). As 37 is odd, 256 bytes in a row run
    // through every byte value.
    for (size_t i = 4; i < size; i++) s += (char)((i * 37 + 11) & 0xff);
    s[5] = 0;
    s[6] = '\r';
    s[7] = '\n';
    return s;
}

}  // namespace

//------------------------------------------------------------------------
// Request text
//------------------------------------------------------------------------
TEST(NetRequest, TextAndBounds) {
    using R = ZOLTSys::URLRequest;
    // Rows are framed unless they say otherwise. The one that passes false shows that the flag,
    // which concerns how the reply is read, leaves the request text alone.
    auto req = [](const char* method, const char* target, std::string body, bool framed = true) {
        R r;
        r.method = method;
        r.target = target;
        r.body = std::move(body);
        r.framed = framed;
        return r;
    };
    // As long as the limit passed to URLRequestText below, so this body must still go through,
    // while one more byte (65537) must be refused.
    const std::string big(65536, 'x');
    // Ends right before the length, so that each row using it adds its own digits and the rest of
    // the request.
    const std::string head = "POST /Replay.php?Game=0011&Score=ab HTTP/1.1\r\nHost: h:81\r\nUser-Agent: Q/1\r\n"
                             "Content-Type: application/octet-stream\r\nContent-Length: ";
    // An empty failure means the request must be built; otherwise it is the start of the expected
    // message, and want stays empty. CR, LF and space in the target become %0D, %0A and %20, so
    // the target cannot end the request line or add a header. In the agent, CR and LF each turn
    // into "?". The backslash in "Q?\?/1" keeps the compiler from reading a trigraph.
    struct Case {
        const char* what;
        std::string host, agent;
        R r;
        std::string want, failure;
    } cases[] = {
        {"GET as the exchange sends it", "h:81", "Q/1", req("GET", "Scores.php?Game=0011&Score=a*!U!*b", ""),
         "GET /Scores.php?Game=0011&Score=a*!U!*b HTTP/1.1\r\nHost: h:81\r\nUser-Agent: Q/1\r\nConnection: close\r\n\r\n",
         ""},
        {"GET of a whole body is the same request", "h", "", req("GET", "Replay.php?Speed=1", "", false),
         "GET /Replay.php?Speed=1 HTTP/1.1\r\nHost: h\r\nUser-Agent: ZOLTFrame/v0.95\r\nConnection: close\r\n\r\n", ""},
        {"POST with a binary body", "h:81", "Q/1", req("POST", "Replay.php?Game=0011&Score=ab", RoundBytes(9)),
         head + "9\r\nConnection: close\r\n\r\n" + RoundBytes(9), ""},
        {"POST without a body", "h:81", "Q/1", req("POST", "Replay.php?Game=0011&Score=ab", ""),
         head + "0\r\nConnection: close\r\n\r\n", ""},
        {"POST of exactly the bound", "h:81", "Q/1", req("POST", "Replay.php?Game=0011&Score=ab", big),
         head + "65536\r\nConnection: close\r\n\r\n" + big, ""},
        {"POST over the bound", "h", "Q/1", req("POST", "x", big + "y"), "",
         "[request] refused: body of 65537 bytes, more than 65536"},
        {"controls in the target", "h", "Q/1", req("POST", "x\r\nX-Evil: 1 ", "b"),
         "POST /x%0D%0AX-Evil:%201%20 HTTP/1.1\r\nHost: h\r\nUser-Agent: Q/1\r\nContent-Type: "
         "application/octet-stream\r\nContent-Length: 1\r\nConnection: close\r\n\r\nb",
         ""},
        {"agent made printable", "h", "Q\r\n/1", req("GET", "x", ""),
         "GET /x HTTP/1.1\r\nHost: h\r\nUser-Agent: Q?\?/1\r\nConnection: close\r\n\r\n", ""},
        {"other method", "h", "Q/1", req("PUT", "x", "b"), "", "[request] refused: method \"PUT\""},
        {"GET with a body", "h", "Q/1", req("GET", "x", "b"), "", "[request] refused: a GET carries no body"},
        {"host with a header in it", "h\r\nX: 1", "Q/1", req("POST", "x", "b"), "", "[host] refused"},
    };
    for (auto& c : cases) {
        // Starting with old text proves that a refusal empties it: the refused rows want "" back,
        // not "stale".
        std::string text = "stale", failure;
        bool ok = ZOLTSys::URLRequestText(c.host, c.agent, c.r, 65536, text, failure);
        EXPECT_EQ(ok, c.failure.empty()) << c.what << ": " << failure;
        EXPECT_EQ(text, c.want) << c.what;
        // Compares just the expected beginning, so a message may carry further detail. For a row
        // that should succeed this compares two empty strings, and the check of ok above does the
        // work.
        EXPECT_EQ(failure.substr(0, c.failure.size()), c.failure) << c.what << ": " << failure;
    }
}

// A whole-body reply keeps its bytes; its status is judged like the
// exchange's.
TEST(NetRequest, WholeBodyReplies) {
    // 40 bytes is 28 in hex, the chunk size in the chunked row. The round has a CR LF of its own
    // at index 6, so a parser that looked for line ends instead of counting bytes would cut it.
    const std::string round = RoundBytes(40);
    // The last row announces 41 bytes and delivers 40: a body that is one byte short must be
    // reported and must not be handed over in part.
    struct Case {
        const char* what;
        std::string raw, want, failure;
    } cases[] = {
        {"sized", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n" + round, round, ""},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n28\r\n" + round + "\r\n0\r\n\r\n", round, ""},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnone", "", "[status] 404 Not Found"},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 41\r\n\r\n" + round, "", "[reply] body cut short"},
    };
    for (auto& c : cases) {
        std::string body = "stale", failure;
        bool ok = ZOLTSys::URLParseBody(c.raw, body, failure);
        EXPECT_EQ(ok, c.failure.empty()) << c.what << ": " << failure;
        EXPECT_EQ(body, c.want) << c.what;
        EXPECT_EQ(failure.substr(0, c.failure.size()), c.failure) << c.what << ": " << failure;
    }
}

//------------------------------------------------------------------------
// Upload and download against the recording server
//------------------------------------------------------------------------
class NetRoundsTest : public PersistTest {
protected:
    // The directory where the recording server leaves the requests it receives. Serve passes it
    // on, Requests reads it back, and tests with several cases empty it between them.
    std::string reqDir;

    // Puts the network state back to idle. As the tests below use them, UploadState is 0 for
    // nothing to do, 1 for queued and 2 for on its way, and URLState is 1 while a request runs and
    // 2 once its reply is there.
    void SetUp() override {
        PersistTest::SetUp();
        ASys.URLDeadlineMs = 10000;
        ASys.URLGrabbed.clear();
        ASys.URLState = 0;
        G.SetKeyword(kTestKeyword);
        G.Settings[24] = G.SixDigitString("ALICEA");
        G.Settings[25] = G.Settings[26] = 0;
        SetName("ALICE");
        snprintf(G.ServerHost, sizeof G.ServerHost, "127.0.0.1");
        G.UploadState = G.DownloadState = 0;
        G.OnlinePending = 0;
        G.LastRecord.clear();
        G.Overlay = 0;
        G.Settings[101] = 2;
        reqDir = Path("requests");
        std::filesystem::create_directories(reqDir);
    }
    void TearDown() override {
        ASys.URLDeadlineMs = 10000;
        PersistTest::TearDown();
    }

    void SetName(const std::string& name) {
        // The loop below ORs its bits in, so what is left of an earlier name has to go first.
        for (int i = 50; i < 56; i++) G.Settings[i] = 0;
        for (int k = 0; k < 12 && k < (int)name.size(); k++)
            G.Settings[50 + k / 2] |= (G.Int64(name[k]) & 63) << (k % 2 ? 8 : 0);
    }

    // Starts the recording server and points the game at its port. The caller must hold on to the
    // result, because the server goes away with it, while G.ServerPort keeps the old number.
    std::unique_ptr<Helper> Serve(std::vector<std::string> extra) {
        std::vector<std::string> args = {std::string(QH_SOURCE_DIR) + "/tests/round_server.py", reqDir};
        args.insert(args.end(), extra.begin(), extra.end());
        auto h = std::make_unique<Helper>(args);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_GT(h->port, 0) << "round server did not start: " << h->firstLine;
        G.ServerPort = h->port;
        return h;
    }

    // The requests the server kept, in the order they came. The server
    // writes each one before it answers, so all are there once the game
    // has its replies.
    std::vector<std::string> Requests() {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(reqDir)) names.push_back(e.path().string());
        // A directory is listed in no particular order. Sorting by path restores the order of
        // arrival, which relies on the server giving its files names that sort that way.
        std::sort(names.begin(), names.end());
        std::vector<std::string> out;
        for (auto& n : names) out.push_back(Slurp(n));
        return out;
    }

    // Reads in binary mode so that CR LF and NUL bytes survive. A file that is missing or cannot
    // be opened gives an empty string, so a comparison with real content fails instead of
    // crashing.
    static std::string Slurp(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    void WriteRound(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(Path("Replays"));
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before the game looks for it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    // A round of speed 2 that beats the empty table, settled as the menu
    // settles it, then the next update's turn for the round's request.
    std::string NewBest() {
        // Both steps log to stdout, and the callers check that text. The score of 120 is a new
        // best only while the table has nothing as high, so a test that calls this again clears
        // G.ScoreTable first.
        testing::internal::CaptureStdout();
        G.Score = 120;
        G.HandleDefaultScoreboards();
        G.PollReplayNet();
        return testing::internal::GetCapturedStdout();
    }

    // The text after "Score=" in a request line, up to the space.
    static std::string RecordOf(const std::string& request) {
        size_t at = request.find("Score=");
        if (at == std::string::npos) return "(no record)";
        // Skips the 6 characters of "Score=". In "GET /Scores.php?Game=0011&Score=ab HTTP/1.1" the
        // match is at 26 and the next space at 34, so the length is 34 - 26 - 6 = 2, giving "ab".
        return request.substr(at + 6, request.find(' ', at) - at - 6);
    }
};

TEST_F(NetRoundsTest, UploadFollowsTheExchangeWithTheSameRecord) {
    auto server = Serve({});
    const std::string round = RoundBytes(3000);
    WriteRound("Replays/Best_2.qhr", round);
    std::string log = NewBest();

    std::vector<std::string> reqs = Requests();
    // ASSERT, since the lines below index both requests.
    ASSERT_EQ(reqs.size(), 2u) << log;
    EXPECT_EQ(reqs[0].substr(0, 32), "GET /Scores.php?Game=0011&Score=") << reqs[0];
    EXPECT_EQ(reqs[1].substr(0, 33), "POST /Replay.php?Game=0011&Score=") << reqs[1];
    EXPECT_EQ(RecordOf(reqs[1]), RecordOf(reqs[0]));
    // Guards the comparison above: if both requests lacked a record, both would read "(no record)"
    // and match, but that is just 11 characters.
    EXPECT_GT(RecordOf(reqs[0]).size(), 40u);
    // The 4 takes in the blank line that ends the headers, so what follows head is exactly the
    // body.
    std::string head = reqs[1].substr(0, reqs[1].find("\r\n\r\n") + 4);
    EXPECT_NE(head.find("\r\nContent-Type: application/octet-stream\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Length: 3000\r\n"), std::string::npos) << head;
    EXPECT_EQ(reqs[1].substr(head.size()), round) << "the body is not the round file byte for byte";

    // The upload's reply is applied as the exchange's is.
    EXPECT_EQ(G.OnlineAvailable, 1);
    // The recording server answers the upload with the name UPLD1 and the exchange with EXCH1, so
    // this slot tells which reply was applied last.
    EXPECT_STREQ(G.OnlineName[40], "UPLD1") << log;
    EXPECT_EQ(G.UploadState, 0);
    EXPECT_NE(log.find("Replay: [upload] sending Replays/Best_2.qhr (3000 bytes)"), std::string::npos) << log;
    EXPECT_NE(log.find("Replay: [upload] speed 2 accepted"), std::string::npos) << log;
}

// A refused upload is one log line; the exchange's tables stay and
// nothing is left waiting.
TEST_F(NetRoundsTest, RefusedUploadsChangeNothingElse) {
    // The status goes to the server as its answer to uploads; the line is what the game must log
    // for it.
    struct Case {
        const char* status;
        const char* line;
    } cases[] = {
        {"422", "HTTP: [status] 422 Unprocessable Entity"},
        {"413", "HTTP: [status] 413 Payload Too Large"},
        {"409", "HTTP: [status] 409 Conflict"},
        {"503", "HTTP: [status] 503 Service Unavailable"},
    };
    WriteRound("Replays/Best_2.qhr", RoundBytes(500));
    for (auto& c : cases) {
        // Each case counts its own requests, so those of the case before must be gone. The score
        // table is cleared as well, or 120 would no longer be a new best and no upload would be
        // queued.
        std::filesystem::remove_all(reqDir);
        std::filesystem::create_directories(reqDir);
        std::memset(G.ScoreTable, 0, sizeof G.ScoreTable);
        auto server = Serve({"--upload", c.status});
        std::string log = NewBest();
        EXPECT_EQ(Requests().size(), 2u) << c.status << ": " << log;
        EXPECT_STREQ(G.OnlineName[40], "EXCH1") << c.status;
        EXPECT_EQ(G.UploadState, 0) << c.status;
        size_t sent = log.find("Replay: [upload] sending");
        ASSERT_NE(sent, std::string::npos) << log;
        // Starts just past the end of the "sending" line. One newline in the rest means that the
        // refusal added one line and nothing else.
        std::string after = log.substr(log.find('\n', sent) + 1);
        EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << c.status << ": " << after;
        EXPECT_NE(after.find(c.line), std::string::npos) << c.status << ": " << after;
    }

    // Nothing listening: both requests fail with their line; the game goes on.
    std::memset(G.ScoreTable, 0, sizeof G.ScoreTable);
    { auto gone = Serve({}); }
    // The server above lived only inside its braces, but G.ServerPort still names its port, so the
    // exchange and the upload both fail to connect.
    std::string log = NewBest();
    EXPECT_EQ(G.UploadState, 0);
    size_t sent = log.find("Replay: [upload] sending");
    ASSERT_NE(sent, std::string::npos) << log;
    // Searches from the "sending" line on, because the exchange has logged a connect failure of
    // its own before it.
    EXPECT_NE(log.find("HTTP: [connect]", sent), std::string::npos) << log;
}

TEST_F(NetRoundsTest, OnlyKeptRoundsOfNamedPlayersGoUp) {
    auto server = Serve({});
    // Without a name even the exchange stays away, hence 0 requests; with one, the exchange goes
    // out and the upload does not, hence 1. The rounds are one byte over 65536, or have the magic
    // somewhere other than at the start. The empty line of the first row is found in any log, so
    // that row rests on its count.
    struct Case {
        const char* what;
        const char* name;
        std::string round;  // "" for none
        size_t requests;
        const char* line;
    } cases[] = {
        {"no online name", "", RoundBytes(100), 0, ""},
        {"no round kept", "ALICE", "", 1, "Replay: [upload] Replays/Best_2.qhr missing, nothing sent"},
        {"too large", "ALICE", RoundBytes(65537), 1, "Replay: [upload] Replays/Best_2.qhr larger than 64 KiB"},
        {"not a round", "ALICE", "<html>QHRP</html>", 1, "Replay: [upload] Replays/Best_2.qhr not a round file"},
    };
    for (auto& c : cases) {
        std::filesystem::remove_all(reqDir);
        std::filesystem::create_directories(reqDir);
        // Removes the round of the case before, so that "no round kept" really finds no file.
        std::filesystem::remove_all(Path("Replays"));
        std::memset(G.ScoreTable, 0, sizeof G.ScoreTable);
        if (!c.round.empty()) WriteRound("Replays/Best_2.qhr", c.round);
        SetName(c.name);
        std::string log = NewBest();
        EXPECT_EQ(Requests().size(), c.requests) << c.what << ": " << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(G.UploadState, 0) << c.what;
    }
}

// In a browser the exchange's reply comes updates later: the upload waits
// for it (starting would drop it), and an exchange started while an upload
// runs sends the upload again after it.
TEST_F(NetRoundsTest, UploadWaitsForTheExchange) {
    auto server = Serve({});
    WriteRound("Replays/Best_2.qhr", RoundBytes(200));
    testing::internal::CaptureStdout();
    // Fakes an exchange in flight: the state says one is running, but nothing was sent. That is
    // why the server must have no request at all after the first poll.
    G.OnlinePending = 1;
    ASys.URLState = 1;
    G.QueueReplayUpload(2);
    G.PollReplayNet();
    EXPECT_EQ(G.UploadState, 1) << "started while the exchange ran";
    EXPECT_EQ(ASys.URLState, 1) << "the exchange in flight was dropped";
    EXPECT_TRUE(Requests().empty());

    // The faked exchange ends with an empty reply. PollOnlineScores has to take it first; the next
    // PollReplayNet then finds the line free and sends the queued upload.
    ASys.URLState = 2;
    ASys.URLGrabbed = "";
    G.PollOnlineScores();
    G.PollReplayNet();
    EXPECT_EQ(G.UploadState, 0);
    std::vector<std::string> reqs = Requests();
    // One and not two, as the exchange was never really sent.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].substr(0, 17), "POST /Replay.php?");

    G.UploadState = 2;  // as if still on its way
    G.SendScores(0);
    // Starting the exchange put the upload back from 2 to 1, so the next poll sends it afresh.
    EXPECT_EQ(G.UploadState, 1) << "the dropped upload was forgotten";
    G.PollReplayNet();
    // The text is not needed, but the capture has to end here: gtest allows one stdout capture at
    // a time.
    testing::internal::GetCapturedStdout();
    // The first upload, the exchange from SendScores and the upload sent again.
    EXPECT_EQ(Requests().size(), 3u);
}

// Downloads keep a sound round file, replaced the crash-safe way; anything
// else leaves the kept file as it was.
TEST_F(NetRoundsTest, DownloadsKeepOnlyRoundFiles) {
    const std::string good = RoundBytes(1500);
    const std::string kept = RoundBytes(64);
    // These lie outside Replays, which is removed before each case, so the server can still read
    // them.
    std::ofstream(Path("good.qhr"), std::ios::binary) << good;
    std::ofstream(Path("foreign.bin"), std::ios::binary) << "PK\x03\x04 not a round";
    std::ofstream(Path("huge.qhr"), std::ios::binary) << RoundBytes(65537);
    // Here file is what Online_3_2.qhr must hold afterwards. In the failing cases that is the old
    // content, which also tells the loop to put it there first; the good case starts with no file.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string file;
        const char* line;
    } cases[] = {
        {"a round", {"--download", Path("good.qhr")}, good, "Replay: [download] saved Replays/Online_3_2.qhr (1500 bytes)"},
        {"none at that place", {}, kept, "HTTP: [status] 404 Not Found"},
        {"not a round", {"--download", Path("foreign.bin")}, kept, "Replay: [download] refused: not a round file"},
        {"too large", {"--download", Path("huge.qhr")}, kept, "Replay: [download] refused: larger than 65536 bytes"},
    };
    for (auto& c : cases) {
        std::filesystem::remove_all(reqDir);
        std::filesystem::create_directories(reqDir);
        std::filesystem::remove_all(Path("Replays"));
        if (c.file == kept) WriteRound("Replays/Online_3_2.qhr", kept);
        auto server = Serve(c.args);
        testing::internal::CaptureStdout();
        // Speed 3 and rank 2, which return both in the request's query and in the file name
        // Online_3_2.qhr.
        G.QueueReplayDownload(3, 2);
        G.PollReplayNet();
        std::string log = testing::internal::GetCapturedStdout();
        std::vector<std::string> reqs = Requests();
        ASSERT_EQ(reqs.size(), 1u) << c.what << ": " << log;
        EXPECT_EQ(reqs[0].substr(0, 47), "GET /Replay.php?Game=0011&Speed=3&Rank=2 HTTP/1") << c.what;
        EXPECT_EQ(Slurp(Path("Replays/Online_3_2.qhr")), c.file) << c.what << ": " << log;
        // The download is written under this name before it replaces the kept file; neither
        // success nor refusal may leave it behind.
        EXPECT_FALSE(std::filesystem::exists(Path("Replays/Online_3_2.qhr.part"))) << c.what;
        EXPECT_NE(log.find(c.line), std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(G.DownloadState, 0) << c.what;
    }
}

//------------------------------------------------------------------------
// The real score service
//------------------------------------------------------------------------
// A round the service cannot verify is refused; the game keeps the
// exchange's tables and goes on.
TEST_F(NetRoundsTest, RealServiceRefusesWhatItCannotVerify) {
    std::string cfg = Path("server.cfg");
    // The verifier path names a program that is not there, so the service cannot judge the round
    // and must answer 503 rather than accept it.
    std::ofstream(cfg) << "host=127.0.0.1\nkeyword=" << kTestKeyword
                       << "\nrequests_per_minute=0\nrefused_uploads_per_minute=0\nverifier=" << Path("no-verifier")
                       << "\n";
    // Port 0 lets the system pick a free port, which the helper reports in server.port.
    Helper server({std::string(QH_SOURCE_DIR) + "/tools/scoreserver.py", "--port", "0", "--config", cfg, "--db",
                   Path("scores.sqlite3")});
    ASSERT_GT(server.port, 0) << server.firstLine;
    G.ServerPort = server.port;
    WriteRound("Replays/Best_2.qhr", RoundBytes(800));
    std::string log = NewBest();
    EXPECT_NE(log.find("Scores: [online] tables received"), std::string::npos) << log;
    size_t sent = log.find("Replay: [upload] sending Replays/Best_2.qhr (800 bytes)");
    ASSERT_NE(sent, std::string::npos) << log;
    std::string after = log.substr(log.find('\n', sent) + 1);
    EXPECT_NE(after.find("HTTP: [status] 503 Service Unavailable"), std::string::npos) << after;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << after;
    // The tables from the exchange stay available although the upload after it was refused.
    EXPECT_EQ(G.OnlineAvailable, 1);
    EXPECT_EQ(G.UploadState, 0);

    // No verified round at any rank yet.
    testing::internal::CaptureStdout();
    G.QueueReplayDownload(2, 1);
    G.PollReplayNet();
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("HTTP: [status] 404 Not Found"), std::string::npos) << log;
    // A failed download must not leave an empty or partial file that could pass for a round.
    EXPECT_FALSE(std::filesystem::exists(Path("Replays/Online_2_1.qhr")));
}

// A round the verifier plays to the record's best goes on the tables, and
// the same bytes come back as the first place's round.
TEST_F(NetRoundsTest, RealServiceKeepsVerifiedRoundsAndServesThem) {
    const std::string tool = QH_REPLAY_TOOL;
    std::filesystem::create_directories(Path("Replays"));
    std::string made = Path("Replays/Best_2.qhr");
    // A real round that scores (the service's tests keep a few), checked
    // by the verifier for its score.
    std::filesystem::copy_file(std::string(QH_SOURCE_DIR) + "/tests/service/rounds/speed2-seed9.qhr", made,
                               std::filesystem::copy_options::overwrite_existing);
    int score = 0;
    std::string cmd = tool + " verify " + made + " > " + Path("verified.txt");
    // The verifier's exit code of 0 means that it accepts the round; its output gives the score as
    // "score N", which the sscanf below reads.
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    ASSERT_EQ(sscanf(Slurp(Path("verified.txt")).c_str(), "score %d", &score), 1);
    ASSERT_GT(score, 0) << "the kept round scores";
    // Kept in memory because Best_2.qhr is overwritten further down, and the download is compared
    // with these bytes.
    const std::string round = Slurp(made);

    std::string cfg = Path("server.cfg");
    std::ofstream(cfg) << "host=127.0.0.1\nkeyword=" << kTestKeyword
                       << "\nrequests_per_minute=0\nrefused_uploads_per_minute=0\nverifier=" << tool << "\n";
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer build of the verifier reserves terabytes of address space
    // at start: the service's usual memory limit would stop every run.
    std::ofstream(cfg, std::ios::app) << "verify_memory_mb=67108864\n";
#endif
    Helper server({std::string(QH_SOURCE_DIR) + "/tools/scoreserver.py", "--port", "0", "--config", cfg, "--db",
                   Path("scores.sqlite3")});
    ASSERT_GT(server.port, 0) << server.firstLine;
    G.ServerPort = server.port;

    testing::internal::CaptureStdout();
    // The record has to claim the score that the verifier finds in the round, or the service would
    // refuse the upload.
    G.Score = (float)score;
    G.HandleDefaultScoreboards();
    G.PollReplayNet();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Replay: [upload] speed 2 accepted"), std::string::npos) << log;
    EXPECT_STREQ(G.OnlineName[40], "ALICE") << log;
    EXPECT_EQ(G.OnlineScore[40], score) << log;

    testing::internal::CaptureStdout();
    G.QueueReplayDownload(2, 1);
    G.PollReplayNet();
    log = testing::internal::GetCapturedStdout();
    // Both the upload and the download must be exact for this to hold: the round has gone to the
    // service and come back under another name.
    EXPECT_EQ(Slurp(Path("Replays/Online_2_1.qhr")), round) << log;

    // A round the verifier does not reach is refused.
    WriteRound("Replays/Best_2.qhr", RoundBytes(800));
    testing::internal::CaptureStdout();
    // Five more than the score now in the table makes it a new best, without which no upload would
    // be tried. The file now holds filler bytes after the magic, so the verifier cannot reach that
    // score.
    G.Score = (float)score + 5;
    G.HandleDefaultScoreboards();
    G.PollReplayNet();
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("HTTP: [status] 422 Unprocessable Entity"), std::string::npos) << log;
    // The exchange already sent the record with the higher score, yet the table still shows the
    // verified one.
    EXPECT_EQ(G.OnlineScore[40], score) << log;
}
