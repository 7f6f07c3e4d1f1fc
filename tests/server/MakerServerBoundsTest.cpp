// The maker's server against hostile clients: control only for the one who started it, nothing outside
// its folder, HTTP as peers expect, every request logged (escaped) and counted, and bounded time for
// everyone however slow or many the others are.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "ServerFixture.h"
#include "app/server/MakerServer.h"

namespace game::test {
namespace {

using app::server::HttpLimits;
using app::server::MakerServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::filesystem::path kContent = std::filesystem::path(STUNTS_SOURCE_DIR) / "content" / "server";

// Starts the server while it is being constructed, so a test that holds one has a listening port.
// A failed start throws because a fatal gtest assertion cannot be used in a constructor; gtest
// reports the exception as a failure of that test.
struct Started {
    MakerServer server;
    explicit Started(const std::filesystem::path& root = kContent, HttpLimits limits = {}) : server(root, limits) {
        if (!server.start()) throw std::runtime_error("the server did not start");
    }
    [[nodiscard]] int port() const { return server.port(); }
    // Returns the whole query pair, not the bare token, so callers join it straight onto a "&". A
    // cut such as substr(0, 20) therefore keeps "token=" and the first 14 characters of the token.
    [[nodiscard]] std::string token() const { return "token=" + server.controlToken(); }
};

// The status alone would not prove that a refusal changed nothing. So after each control request a
// plain GET of the same path shows whether the fault is in force: 503 if it was switched on, 200
// if not.
TEST(MakerServerControl, SwitchesOnlyForTheOneWhoStartedIt) {
    Started s;
    const std::string fault = "/control/fault?path=/ads/housead.json&kind=error&status=503&";
    struct Case {
        const char* what;
        std::string request;
        int status;
        bool switched;
    } cases[] = {
        {"GET with the token", get(fault + s.token()), 200, true},
        {"no token", get("/control/fault?path=/ads/housead.json&kind=error&status=503"), 403, false},
        {"a wrong token", get(fault + "token=00000000000000000000000000000000"), 403, false},
        {"the token cut short", get(fault + s.token().substr(0, 20)), 403, false},
        {"a page's name for the host", get(fault + s.token(), "Host: evil.example:80\r\n"), 403, false},
        {"a name that ends like loopback", get(fault + s.token(), "Host: 127.0.0.1.evil.example\r\n"), 403, false},
        {"localhost", get(fault + s.token(), "Host: localhost:1\r\n"), 200, true},
        {"HEAD", get(fault + s.token(), "Host: 127.0.0.1\r\n", "HEAD"), 405, false},
        {"POST", get(fault + s.token(), "Host: 127.0.0.1\r\n", "POST"), 405, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults last until they are cleared. Without this the 503 set by the first case would
        // still be there in the second, and the refused request would look as if it had switched
        // something.
        s.server.clearFaults();
        const std::string reply = exchange(s.port(), c.request);
        EXPECT_EQ(statusOf(reply), c.status) << reply;
        // Control paths accept GET alone, so HEAD is refused here although the content paths take
        // it and answer "Allow: GET, HEAD".
        if (c.status == 405) {
            EXPECT_NE(reply.find("\r\nAllow: GET\r\n"), std::string::npos) << reply;
        }
        EXPECT_EQ(statusOf(exchange(s.port(), get("/ads/housead.json"))), c.switched ? 503 : 200);
    }
}

// The correct token goes with every query, so a refusal comes from the values and not from missing
// rights. The first row is a valid request, which shows that the shape shared by the others is
// accepted.
TEST(MakerServerControl, RefusesValuesOutOfRange) {
    Started s;
    struct Case {
        const char* query;
        int status;
    } cases[] = {
        {"fault?path=/a.json&kind=error&status=503", 200},
        {"fault?path=/a.json&kind=error&status=-1", 400},
        {"fault?path=/a.json&kind=error&status=0", 400},
        {"fault?path=/a.json&kind=error&status=99999", 400},
        {"fault?path=/a.json&kind=error&status=50x", 400},
        {"fault?path=/a.json&kind=delay&ms=-5", 400},
        {"fault?path=/a.json&kind=delay&ms=99999999999", 400},
        {"fault?path=/a.json&kind=oversized&bytes=2000000000000", 400},
        {"fault?path=/a.json&kind=delay&speed=3", 400},
        {"fault?path=a.json&kind=delay", 400},
        {"fault?path=/a.json&kind=delay&kind=stall", 400},
        {"fault?path=/a.json&kind=sideways", 400},
        {"fault?path=%zz&kind=delay", 400},
        {"clear?all=1", 400},
        {"variant?name=../..", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string q(c.query);
        // The queries above already have a "?", so the token joins with "&": "clear?all=1" becomes
        // "/control/clear?all=1&token=...".
        const std::string target = "/control/" + q + (q.find('?') == std::string::npos ? "?" : "&") + s.token();
        EXPECT_EQ(statusOf(exchange(s.port(), get(target))), c.status);
    }
}

// A root of its own with links inside it and out of it.
class LinkedRoot {
public:
    // Builds root/ads beside outside/, with three links that leave the root (a file, a folder and
    // a relative path) and one that stays in it. The root itself must be a subfolder, so that
    // there is something next to it to escape to.
    LinkedRoot() {
        namespace fs = std::filesystem;
        fs::create_directories(dir_.path() / "root" / "ads");
        fs::create_directories(dir_.path() / "outside");
        std::ofstream(dir_.path() / "root" / "ads" / "config.json") << "{}";
        std::ofstream(dir_.path() / "outside" / "secret.json") << "{\"secret\": true}";
        fs::create_symlink(dir_.path() / "outside" / "secret.json", root() / "ads" / "out.json");
        // A link in the middle of a path: the last part of /ads/outdir/secret.json is an ordinary
        // file, so a check of the final name alone would let it through.
        fs::create_symlink(dir_.path() / "outside", root() / "ads" / "outdir");
        // A relative target is resolved from the folder of the link, so from root/ads the two
        // steps up lead to the folder that holds both root and outside.
        fs::create_symlink("../../outside/secret.json", root() / "ads" / "relative.json");
        fs::create_symlink("config.json", root() / "ads" / "in.json");
    }
    [[nodiscard]] std::filesystem::path root() const { return dir_.path() / "root"; }

private:
    ScratchDir dir_;
};

// Two kinds of refusal are kept apart. A target whose text is unacceptable (dot segments, encoded
// slashes, backslashes, an encoded NUL, a doubly encoded dot) gets 400. A well-formed one that
// leads outside through a link gets 404, just as if nothing were there.
TEST(MakerServerPaths, NothingOutsideTheRootIsServed) {
    // Declared before the server, so it is destroyed after it and the folder outlives whatever is
    // serving from it.
    LinkedRoot linked;
    Started s(linked.root());
    struct Case {
        const char* target;
        int status;
    } cases[] = {
        {"/ads/config.json", 200},
        {"/ads/in.json", 200},  // a link that stays inside
        {"/../outside/secret.json", 400},
        {"/ads/../../outside/secret.json", 400},
        {"/ads/..", 400},
        {"/%2e%2e/outside/secret.json", 400},
        {"/%2E%2E/outside/secret.json", 400},
        {"/ads/.%2e/.%2e/outside/secret.json", 400},
        {"/ads%2f..%2f..%2foutside%2fsecret.json", 400},
        {"/ads/%2e%2e%2f%2e%2e%2foutside/secret.json", 400},
        {"/%252e%252e/outside/secret.json", 400},
        {"/ads\\..\\..\\outside\\secret.json", 400},
        {"/ads/config.json%00.png", 400},
        {"/ads/out.json", 404},
        {"/ads/relative.json", 404},
        {"/ads/outdir/secret.json", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string reply = exchange(s.port(), get(c.target));
        EXPECT_EQ(statusOf(reply), c.status) << reply;
        // Many of these targets contain the word themselves, so this also fails an error reply
        // that echoes the requested path, not only one that carries the file's content.
        EXPECT_EQ(reply.find("secret"), std::string::npos);
    }
    // Refused requests count like served ones: one for each of the 16 rows.
    EXPECT_EQ(s.server.totalRequests(), static_cast<long long>(std::size(cases)));
}

TEST(MakerServerHttp, AnswersAsPeersExpectAndLogsEveryRequest) {
    Started s;
    const std::string config = "/ads/config.json";
    struct Case {
        std::string what, request;
        int status;
        std::string logLine;  // what the request log shows of it
        std::string inReply;  // "" for anything
    } cases[] = {
        {"absolute form", get("http://127.0.0.1:" + std::to_string(s.port()) + config), 200, "GET /ads/config.json 200",
         "\"BundleId\""},
        {"HEAD", get(config, "Host: 127.0.0.1\r\n", "HEAD"), 200, "HEAD /ads/config.json 200", "Content-Length: "},
        {"POST", get(config, "Host: 127.0.0.1\r\n", "POST"), 405, "POST /ads/config.json 405",
         "\r\nAllow: GET, HEAD\r\n"},
        {"PUT", get(config, "Host: 127.0.0.1\r\n", "PUT"), 405, "PUT /ads/config.json 405", "\r\nAllow: GET, HEAD\r\n"},
        {"DELETE", get(config, "Host: 127.0.0.1\r\n", "DELETE"), 405, "DELETE /ads/config.json 405",
         "Allow: GET, HEAD"},
        {"an escaped newline", get("/ads/%0Aconfig.json"), 400, "GET /ads/%0Aconfig.json 400", ""},
        {"a raw ESC", get("/ads/\x1b[2Jconfig.json"), 400, "GET /ads/\\x1B[2Jconfig.json 400", ""},
        {"no Host", "GET /ads/config.json HTTP/1.1\r\nConnection: close\r\n\r\n", 400, "GET /ads/config.json 400", ""},
        {"one range", get(config, "Host: 127.0.0.1\r\nRange: bytes=0-9\r\n"), 206, "GET /ads/config.json 206",
         "Content-Range: bytes 0-9/"},
        {"a range past the end", get(config, "Host: 127.0.0.1\r\nRange: bytes=99999-\r\n"), 416,
         "GET /ads/config.json 416", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and the total are compared exactly below, so whatever the previous case left
        // must go first.
        s.server.resetCounts();
        const std::string reply = exchange(s.port(), c.request);
        EXPECT_EQ(statusOf(reply), c.status) << reply;
        if (!c.inReply.empty()) {
            EXPECT_NE(reply.find(c.inReply), std::string::npos) << reply;
        }
        // HEAD must announce the length, as the row's Content-Length check shows, and still send
        // no body.
        if (c.what == "HEAD") {
            EXPECT_EQ(bodyOf(reply), "");
        }
        // The log shows the target as it was sent: "%0A" stays as it is, being printable, while a
        // raw ESC byte is written as \x1B. An absolute-form target is logged by its path alone.
        EXPECT_EQ(s.server.requestLog(), std::vector<std::string>{c.logLine});
        EXPECT_EQ(s.server.totalRequests(), 1);
    }
    // The newline is counted under its path, escaped like the log.
    s.server.resetCounts();
    exchange(s.port(), get("/ads/%0Aconfig.json"));
    // Unlike the log, the count is kept under the decoded path. The log line keeps "%0A"; the key
    // holds the newline it stands for, written as \x0A.
    EXPECT_EQ(s.server.count("/ads/\\x0Aconfig.json"), 1);

    // A thousand overlapping ranges do not multiply the reply: the whole body, once.
    std::string ranges = "bytes=0-";
    // Adds 3,000 characters to the header, well short of the 20,000 that get a head refused in a
    // later test, so the request is judged by its ranges and not by its size.
    for (int i = 0; i < 1000; ++i) ranges += ",0-";
    const std::string whole = exchange(s.port(), get(config));
    const std::string many = exchange(s.port(), get(config, "Host: 127.0.0.1\r\nRange: " + ranges + "\r\n"));
    EXPECT_EQ(statusOf(many), 200);
    EXPECT_EQ(bodyOf(many), bodyOf(whole));
}

TEST(MakerServerBounds, AHeadTooSlowOrTooLargeIsCut) {
    HttpLimits limits;
    // Short enough that the slow head is cut after about eight of its bytes.
    limits.headDeadline = milliseconds(800);
    Started s(kContent, limits);
    // A byte every 100 ms would take 4 s for this head.
    const int slow = connectLoopback(s.port());
    ASSERT_GE(slow, 0);
    const std::string head = get("/ads/config.json");
    const auto start = Clock::now();
    std::string reply;
    for (char c : head) {
        // A failed send means the server has closed the connection, which also ends the loop.
        if (!sendAll(slow, std::string(1, c))) break;
        // The poll sets the pace of 100 ms a byte and also watches for an early reply. Writing on
        // to a connection the server has closed could bring a reset, and the unread 408 might be
        // lost with it.
        pollfd p{slow, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) break;  // the server answered already
    }
    reply = readAll(slow);
    ::close(slow);
    EXPECT_EQ(statusOf(reply), 408) << reply;
    // The bound lies between the 0.8 s deadline and the 4 s the whole head would need, so meeting
    // it shows that the server cut the head and did not wait for its end.
    EXPECT_LT(Clock::now() - start, milliseconds(3000));

    const std::string big =
        get("/ads/config.json", "Host: 127.0.0.1\r\nX-Filler: " + std::string(20'000, 'a') + "\r\n");
    // The same 20,000 characters give 431 in a header but 414 in the target.
    EXPECT_EQ(statusOf(exchange(s.port(), big)), 431);
    EXPECT_EQ(statusOf(exchange(s.port(), get("/" + std::string(20'000, 'a')))), 414);
    // A head that was refused is not counted under its path, even where the target was plainly
    // /ads/config.json. The three are the 408, the 431 and the 414.
    EXPECT_EQ(s.server.count(MakerServer::kOtherPaths), 3) << "refused heads are counted too";
}

TEST(MakerServerBounds, SlowClientsDoNotDelayANormalOne) {
    Started s;
    // A hundred clients each a few bytes into a head they never finish.
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        const int fd = connectLoopback(s.port());
        ASSERT_GE(fd, 0);
        sendAll(fd, "GET /ads/con");
        slow.push_back(fd);
    }
    // Lets the server take in the unfinished heads before the normal client is timed; otherwise it
    // might get in ahead of them.
    std::this_thread::sleep_for(milliseconds(100));
    const auto start = Clock::now();
    const std::string reply = exchange(s.port(), get("/ads/config.json"));
    const auto took = Clock::now() - start;
    EXPECT_EQ(statusOf(reply), 200);
    // A behaviour bound, not a speed figure: a server that gave each slow client a worker waits seconds.
    EXPECT_LT(took, milliseconds(1000));
    // They stay open until the measurement is over, since closing them earlier would take away the
    // load under test.
    for (int fd : slow) ::close(fd);
}

TEST(MakerServerBounds, FiveHundredClientsAreAllAnswered) {
    Started s;
    constexpr int kClients = 500, kRequests = 10;
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            // All connected before any asks, so the backlog holds them all at once.
            const int fd = connectLoopback(s.port());
            // A client that cannot connect just adds nothing, and the total below then falls short
            // of 5,000.
            if (fd < 0) return;
            std::string ask;
            for (int r = 0; r < kRequests; ++r) {
                // All ten requests go out in one send. Only the last asks for the connection to
                // close, which is what ends readAll; without it the client would wait for the
                // server to give up.
                ask += "GET /ads/housead.json HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                       std::string(r + 1 == kRequests ? "Connection: close\r\n" : "") + "\r\n";
            }
            sendAll(fd, ask);
            const std::string replies = readAll(fd);
            ::close(fd);
            // Counts status lines in the joined replies, which works as long as the served
            // document does not contain that text itself.
            for (size_t at = replies.find("HTTP/1.1 200"); at != std::string::npos;
                 at = replies.find("HTTP/1.1 200", at + 1)) {
                ++answered;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(answered.load(), kClients * kRequests);
    EXPECT_EQ(s.server.count("/ads/housead.json"), kClients * kRequests);
}

TEST(MakerServerBounds, TheLogAndTheCountsStayBounded) {
    HttpLimits limits;
    // Raised above the 3,000 requests sent here, so that the connection is not ended by this limit
    // halfway.
    limits.maxRequestsPerConnection = 10'000;
    Started s(kContent, limits);
    const int fd = connectLoopback(s.port());
    ASSERT_GE(fd, 0);
    // Pipelined on one connection: 3000 distinct long paths.
    constexpr int kRequests = 3000;
    // Reads while the loop below writes. If nobody took the replies, the socket buffers could fill
    // in both directions, and server and test would each wait for the other.
    std::thread reader([fd] { readAll(fd); });
    for (int i = 0; i < kRequests; ++i) {
        sendAll(fd, "GET /" + std::to_string(i) + std::string(1000, 'x') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                        (i + 1 == kRequests ? "Connection: close\r\n" : "") + "\r\n");
    }
    // Returns once the server has closed after the last request, so all 3,000 have been handled
    // before the totals are read.
    reader.join();
    ::close(fd);
    EXPECT_EQ(s.server.totalRequests(), kRequests);
    EXPECT_EQ(s.server.requestLog().size(), MakerServer::kLogLines);
    // The first kMaxCountedPaths paths get entries of their own; the extra one is kOtherPaths,
    // which gathers all the later ones.
    EXPECT_EQ(s.server.counts().size(), MakerServer::kMaxCountedPaths + 1);
    EXPECT_EQ(s.server.count(MakerServer::kOtherPaths), kRequests - static_cast<int>(MakerServer::kMaxCountedPaths));
    // Each path is over 1,000 characters long, so a line below 600 must have been shortened.
    for (const std::string& line : s.server.requestLog()) ASSERT_LT(line.size(), 600u) << "cut";
}

}  // namespace
}  // namespace game::test
