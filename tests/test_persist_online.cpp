// The online score exchange: escaping, the request, the reply framing and
// parsing, the deployment config, the real score server on loopback and
// misbehaving servers, and opening a browser without a shell.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_persist_fixture.h"

extern char** environ;

namespace {

// A helper process (python3 with its arguments) that prints its port on
// its first line; stopped when the owner goes away.
struct Helper {
    pid_t pid = -1;
    int port = 0;
    std::string firstLine;

    explicit Helper(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addclose(&fa, fds[1]);
        args.insert(args.begin(), "python3");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "python3", &fa, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        char c;
        while (pid > 0) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n') break;
            firstLine += c;
        }
        close(fds[0]);
        size_t at = firstLine.find_last_of(": ");
        if (at != std::string::npos) port = atoi(firstLine.c_str() + at + 1);
    }
    ~Helper() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
};

const std::string kDataMarker = "[-\r\nData-]";
const std::string kEndMarker = "[-\r\nEnd-]";
const char* const kTestKeyword = "Test phrase of ten words 4 the loopback score server here ok";

// One speed's block of 22 fields.
std::string Block(const std::string& title, std::vector<std::pair<std::string, int>> ranks) {
    std::string s = title + "{x{";
    for (int k = 0; k < 5; k++) {
        auto r = k < (int)ranks.size() ? ranks[k] : std::make_pair(std::string(), 0);
        s += r.first + "{" + std::to_string(r.second) + "{{{";
    }
    return s;
}

}  // namespace

class OnlineTest : public PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        ASys.URLDeadlineMs = 2000;
        ASys.URLReplyCap = 1 << 20;
        ASys.URLGrabbed.clear();
        G.SetKeyword(kTestKeyword);
        SetPlayer("ALICEA", "ALICE");
        snprintf(G.ServerHost, sizeof G.ServerHost, "127.0.0.1");
    }
    void TearDown() override {
        ASys.URLDeadlineMs = 10000;
        PersistTest::TearDown();
    }

    // Sets the identity from six letters and the online name.
    void SetPlayer(const std::string& id, const std::string& name) {
        G.Settings[24] = G.SixDigitString(id);
        G.Settings[25] = G.Settings[26] = 0;
        for (int i = 50; i < 56; i++) G.Settings[i] = 0;
        for (int k = 0; k < 12 && k < (int)name.size(); k++)
            G.Settings[50 + k / 2] |= (G.Int64(name[k]) & 63) << (k % 2 ? 8 : 0);
    }

    void PointAt(const Helper& h) {
        ASSERT_GT(h.port, 0) << "helper did not start: " << h.firstLine;
        G.ServerPort = h.port;
    }

    std::string SendCaptured() {
        testing::internal::CaptureStdout();
        G.SendScores(0);
        return testing::internal::GetCapturedStdout();
    }

    std::string WriteReply(const std::string& body) {
        std::string p = Path("reply.txt");
        std::ofstream(p, std::ios::binary) << body;
        return p;
    }

    std::string ServerScript() { return std::string(QH_SOURCE_DIR) + "/tests/persist_servers.py"; }
};

//------------------------------------------------------------------------
// Escaping, request, framing
//------------------------------------------------------------------------
TEST(UrlEscape, TokensControlsAndHighBytes) {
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

TEST(UrlFrame, OneBlock) {
    struct Case { std::string block, want; } cases[] = {
        {"xyz" + kDataMarker + "hello\r\nworld" + kEndMarker + "tail", "hello\r\nworld"},
        {"HTTP/1.1 200 OK\r\n\r\nno markers at all", ""},
        {kDataMarker + "open ended", "open ended"},
        {kDataMarker + std::string("a\x01\0\xff" "b", 5) + kEndMarker, "ab"},
        {kDataMarker + kEndMarker, ""},
        {kEndMarker + "x" + kDataMarker + "abc", ""},
        {"[-\r\nDa", ""},
        {kDataMarker + "one" + kEndMarker + kDataMarker + "two" + kEndMarker, "one"},
    };
    for (auto& c : cases) {
        std::string html, got;
        ZOLTSys::URLFrameBlock(c.block.data(), c.block.size(), html, got);
        EXPECT_EQ(got, c.want) << c.block;
    }
}

// Framing restarts with every block: data continues only in a block with
// its own data marker, and a marker cut in two is never seen.
TEST(UrlFrame, BlocksAreFramedSeparately) {
    struct Case { std::vector<std::string> blocks; std::string want; } cases[] = {
        {{kDataMarker + "abc", "def" + kEndMarker}, "abc"},
        {{"[-\r\nDa", "ta-]abc" + kEndMarker}, ""},
        {{kDataMarker + "abc" + kEndMarker, kDataMarker + "def" + kEndMarker}, "abcdef"},
    };
    for (auto& c : cases) {
        std::string html, got;
        for (auto& b : c.blocks) ZOLTSys::URLFrameBlock(b.data(), b.size(), html, got);
        EXPECT_EQ(got, c.want);
    }
    // A marker-free megabyte is scanned once, not once per byte.
    std::string big = kDataMarker + std::string(1 << 20, 'q');
    std::string html, got;
    ZOLTSys::URLFrameBlock(big.data(), big.size(), html, got);
    EXPECT_EQ(got.size(), (size_t)1 << 20);
}

TEST_F(OnlineTest, RequestLineIsEscapedAndHeadersFixed) {
    Helper echo({ServerScript(), "echo"});
    PointAt(echo);
    std::string got = G.GetURL(echo.Host(), "Scores.php?Game=0001&Score=", "a b&c\r\nX-Evil: 1");
    EXPECT_EQ(got, "GET /Scores.php?Game=0001&Score=a*!U!*b*!A!*c%0D%0AX-Evil:*!U!*1 HTTP/1.1\r\nHost: " +
                       echo.Host() + "\r\nConnection: close");
    // The blocking-connect form sends the same request.
    ASys.URLDataOld(echo.Host(), "x y");
    EXPECT_EQ(ASys.URLGrabbed.substr(0, 21), "GET /x%20y HTTP/1.1\r\n");
}

TEST_F(OnlineTest, HostsThatCouldChangeTheRequestAreRefused) {
    ASys.URLGrabbed = "previous";
    for (const char* host : {"a b", "x\r\nEvil: 1", "h:0", "h:99999", "h:8a", "", "[::1", "a:1:2"}) {
        ASys.URLData(host, "x");
        EXPECT_EQ(ASys.URLGrabbed, "previous") << host;
    }
}

//------------------------------------------------------------------------
// Record and reply parsing
//------------------------------------------------------------------------
TEST_F(OnlineTest, RecordText) {
    SetPlayer("ABCDEF", "AB");
    G.Settings[25] = G.SixDigitString("GHIJKL");
    G.Settings[26] = G.SixDigitString("MN");
    G.ScoreTable[20] = 120;  // best with no latest: latest sent as 1
    G.ScoreTable[60] = 50;
    G.ScoreTable[65] = 30;
    EXPECT_EQ(G.ScoreRecord(0), "ABCDEFGHIJKLMN{AB          {0011{0001{0000{120{1{0{0{50{30{ZOLT{");
    EXPECT_EQ(G.ScoreRecord(7).substr(0, 43), "ABCDEFGHIJKLMN{AB          {0011{0001{0007{");
}

TEST_F(OnlineTest, ReplyParsing) {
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
    EXPECT_STREQ(G.OnlineName[41], "");
    G.ParseOnlineScores("OnlineScores{x{ONLY{5");
    EXPECT_STREQ(G.OnlineName[21], "-=+=-");         // absent field
    EXPECT_EQ(G.OnlineScore[21], 0);
}

//------------------------------------------------------------------------
// When an exchange happens
//------------------------------------------------------------------------
TEST_F(OnlineTest, NothingIsSentWithoutNameHostOrKeyword) {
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
    std::string cfg = Path("server.cfg");
    std::ofstream(cfg) << "host=127.0.0.1\nkeyword=" << kTestKeyword << "\n";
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
    EXPECT_EQ(G.OnlineScore[22], 0);

    // The panel's online page shows the server's table.
    G.Settings[101] = 1;
    G.BoardPage = 2;
    G.BoardTimer = 100;
    int saved = iFrames[ASys.FontImage];
    iFrames[ASys.FontImage] = 220;
    ASys.DrawTo = 0;
    G.DisplayScoreboard();
    std::string drawn;
    for (int i = 0; i < ASys.DrawTo; i++)
        if (ASys.Draw[i * kDrawSlots] == 11) drawn += (char)((int)ASys.Draw[i * kDrawSlots + 27] + 32);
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

//------------------------------------------------------------------------
// Misbehaving servers
//------------------------------------------------------------------------
// Whatever the server does, the call returns within its deadline and the
// online tables keep their previous contents.
TEST_F(OnlineTest, HostileServersLeaveThePreviousTables) {
    std::string good = kDataMarker + Block("OnlineScores", {{"GOOD", 321}}) + kEndMarker;
    std::string nomarkers = Block("OnlineScores", {{"BAD", 1}});
    struct Case { const char* what; std::vector<std::string> args; const char* logged; } cases[] = {
        {"silence", {"silence"}, ""},
        {"trickle", {"trickle"}, "deadline reached"},
        {"huge", {"huge"}, "size cap reached"},
        {"garbage", {"garbage"}, ""},
        {"no markers", {"reply", WriteReply(nomarkers)}, ""},
        {"marker split over blocks", {"split", Path("split.txt"), "5"}, ""},
    };
    std::ofstream(Path("split.txt"), std::ios::binary) << good;
    for (auto& c : cases) {
        std::memset(G.OnlineScore, 0, sizeof G.OnlineScore);
        std::memset(G.OnlineName, 0, sizeof G.OnlineName);
        snprintf(G.OnlineName[20], 16, "PREVIOUS");
        G.OnlineScore[20] = 77;
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), ServerScript());
        Helper h(args);
        PointAt(h);
        auto t0 = std::chrono::steady_clock::now();
        std::string log = SendCaptured();
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(secs, 15) << c.what;  // bounded (deadline 2 s), with room for a loaded machine
        EXPECT_EQ(G.OnlineAvailable, 0) << c.what;
        EXPECT_STREQ(G.OnlineName[20], "PREVIOUS") << c.what;
        EXPECT_EQ(G.OnlineScore[20], 77) << c.what;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
    }
}

TEST_F(OnlineTest, UnreachableServerKeepsThePreviousResult) {
    std::string good = kDataMarker + Block("OnlineScores", {{"GOOD", 321}}) + kEndMarker;
    {
        Helper h({ServerScript(), "reply", WriteReply("HTTP junk before " + good)});
        PointAt(h);
        SendCaptured();
    }
    ASSERT_EQ(G.OnlineScore[20], 321);
    // A refusal that arrives while the connection is awaited counts as no
    // connection; only a connect call that fails at once is "Could not
    // connect" (a TCP connect to the broadcast address is refused locally).
    struct Case { const char* host; int port; const char* printed; } cases[] = {
        {"127.0.0.1", 1, "\n-=Unable to Connect=-\n\n"},
        {"255.255.255.255", 1, "Could not connect"},
    };
    for (auto c : cases) {
        snprintf(G.ServerHost, sizeof G.ServerHost, "%s", c.host);
        G.ServerPort = c.port;
        std::string log = SendCaptured();
        EXPECT_NE(log.find(c.printed), std::string::npos) << c.host << ": " << log;
        EXPECT_STREQ(G.OnlineName[20], "GOOD") << c.host;
        EXPECT_EQ(G.OnlineScore[20], 321) << c.host;
    }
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
    EXPECT_GE(secs, 9.5);
    EXPECT_LT(secs, 30);
    EXPECT_NE(log.find("deadline reached"), std::string::npos);
    EXPECT_EQ(G.OnlineAvailable, 0);
}

//------------------------------------------------------------------------
// Deployment config
//------------------------------------------------------------------------
TEST_F(OnlineTest, ConfigLines) {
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
    while (std::getline(in, line))
        if (line.rfind("keyword=", 0) == 0) keyword = line.substr(8);
    ASSERT_FALSE(keyword.empty());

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
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    std::string address = "http://example.invalid/a b;touch " + dir + "/pwned&x=`id`$(id)";
    int status = G.OpenBrowser(address);
    std::ifstream in(dir + "/args");
    std::string count, arg;
    std::getline(in, count);
    std::getline(in, arg);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, address);
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));

    std::filesystem::remove(dir + "/args");
    EXPECT_EQ(G.OpenBrowser("--help"), -1);
    EXPECT_EQ(G.OpenBrowser("http://x/\nsecond"), -1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/args"));
    setenv("PATH", oldPath.c_str(), 1);
}
