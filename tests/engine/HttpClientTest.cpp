/*
 * Drives HttpClient over real loopback sockets and checks how each request ends: status, HTTP
 * code, body, error text and URL. A test starts a transfer with get or post, polls isDone between
 * short sleeps, and reads the result only after asserting that the request is done. The fixture
 * owns a server whose routes answer, redirect, stall or send a huge body, and the atomics written
 * by the huge-body handlers tell the test how far the sender got. Tests that need a transfer under
 * way first wait until the server reports a stalled handler. Requests refused up front are checked
 * with no polling.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/support/LoopbackServer.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

// A guard against a hung request only: 30 s of 5 ms frames.
constexpr int kMaxFrames = 6000;

// Stands in for the game's frames: polls once a frame, runs eachFrame, and returns the frame count.
template <typename EachFrame>
int runFramesUntil(EachFrame&& eachFrame, const auto& done) {
    int frames = 0;
    // The condition is tested before the first sleep, so a finished request costs 0 frames.
    // Reaching the cap ends the loop without a failure, so callers assert the condition again
    // afterwards.
    while (!done() && frames < kMaxFrames) {
        eachFrame();
        std::this_thread::sleep_for(5ms);
        ++frames;
    }
    return frames;
}

int runFramesUntilDone(const HttpRequest& request) {
    return runFramesUntil([] {}, [&] { return request.isDone(); });
}

// Bound but never listening, so a connection is refused at once.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing leaves sin_port at 0, which makes bind pick a free port; getsockname then writes
        // the picked port back into addr.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        // The short circuit keeps bind and getsockname from running on a failed socket. The
        // failure is recorded with ADD_FAILURE because gtest's fatal ASSERT macros return from the
        // function and cannot be used in a constructor.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
            ADD_FAILURE() << "could not reserve a loopback port";
        }
        // The port is stored in network byte order. On a little-endian machine 8080 (0x1F90) read
        // without ntohs would come out as 36895 (0x901F).
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() {
        // The descriptor stays open until here, so the port remains reserved while a test connects
        // to it.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    [[nodiscard]] int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Needs no client: finish and cancel compete on a bare request. The first call to end it fixes the
// result, a later cancel changes nothing, and a later finish returns false.
TEST(HttpClientRequest, FirstFinishWinsAndCancelEndsAtOnce) {
    HttpRequest answered("http://example.invalid/a");
    EXPECT_FALSE(answered.isDone());
    EXPECT_TRUE(answered.finish(HttpStatus::Success, 200, "body", {}));
    answered.cancel();
    EXPECT_FALSE(answered.finish(HttpStatus::DataError, 0, {}, "late"));
    ASSERT_TRUE(answered.isDone());
    EXPECT_EQ(answered.result().status, HttpStatus::Success);
    EXPECT_EQ(answered.result().body, "body");
    // finish is not given a URL, so this one comes from the constructor.
    EXPECT_EQ(answered.result().url, "http://example.invalid/a");

    HttpRequest cancelled("http://example.invalid/b");
    cancelled.cancel();
    ASSERT_TRUE(cancelled.isDone());
    // A cancel has no status of its own; callers tell it from other connection errors by the error
    // text.
    EXPECT_EQ(cancelled.result().status, HttpStatus::ConnectionError);
    EXPECT_EQ(cancelled.result().error, "cancelled");
}

TEST(HttpClientScheme, OnlyHttpAndHttpsAreFetched) {
    HttpClient client;
    // The upper-case entry covers a scheme check that would only know lower-case letters, and the
    // last entry has no scheme, which must not be taken as http.
    for (const char* url : {"file:///etc/passwd", "FILE:///etc/passwd", "ftp://127.0.0.1/x", "127.0.0.1/no-scheme"}) {
        SCOPED_TRACE(url);
        const auto request = client.get(url);
        // Decided before any worker or socket is involved.
        ASSERT_TRUE(request->isDone());
        EXPECT_EQ(request->result().status, HttpStatus::ConnectionError);
        EXPECT_TRUE(request->result().body.empty());
        EXPECT_FALSE(request->result().error.empty());
        EXPECT_EQ(request->result().url, url);
    }
}

TEST(HttpClientConnection, RefusedPortIsConnectionError) {
    // Declared before the client, so the port is still reserved while the client is being
    // destroyed.
    RefusingPort port;
    HttpClient client;
    const auto request = client.get("http://127.0.0.1:" + std::to_string(port.port()) + "/x");
    runFramesUntilDone(*request);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result().status, HttpStatus::ConnectionError);
    // No response arrived, so there is no code to report and the field is 0.
    EXPECT_EQ(request->result().httpCode, 0);
    EXPECT_FALSE(request->result().error.empty());
}

constexpr std::size_t kBigBody = 64u * 1024 * 1024;  // far past what loopback socket buffers can absorb
// 65,536 bytes, the size of one sendChunk piece and 1/1024 of kBigBody. A body equal to the cap is
// still accepted, so the chunked route goes over it with its second piece.
constexpr std::size_t kSmallCap = 64u * 1024;

// gtest builds a new fixture object for each test, so the server, the client and the counters
// start fresh every time.
class HttpClientServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        httplib::Server& routes = server_.routes();
        routes.Get("/hello",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        // Group 1 of the pattern is the digits, so "/echo/7" answers "7" and a test can match each
        // answer to its request.
        routes.Get(R"(/echo/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.matches[1].str(), "text/plain");
        });
        routes.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        routes.Get("/choices", [](const httplib::Request&, httplib::Response& res) {
            res.status = 300;  // Multiple Choices: a redirect status, not a success
            res.set_header("Location", "/hello");
        });
        // A body compressed though the client never asked for it, and a harmless "identity".
        routes.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            // The explicit length keeps the zero bytes; built from the pointer alone, the string
            // would end after three bytes.
            res.set_content(std::string("\x1f\x8b\x08\0\0\0\0\0", 8), "application/json");
        });
        routes.Get("/identity", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "identity");
            res.set_content("plain", "text/plain");
        });
        // Each answer points back to the same path, so following never reaches a final response
        // and the client has to give up by itself.
        routes.Get("/redirect-loop",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/redirect-loop"); });
        // get refuses this scheme when asked directly; here it arrives as a redirect target, so
        // the rule has to hold for later hops too.
        routes.Get("/redirect-file",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        // The handler blocks inside stall, which is what stalledNow counts. "late" is written only
        // after stall returns, so a test that sees it has waited too long.
        routes.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            server_.stall();
            res.set_content("late", "text/plain");
        });
        // Headers and one byte, then nothing.
        routes.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                // The provider is called again with the offset advanced by what was written:
                // offset 0 sends the byte, offset 1 goes into the stall.
                if (offset == 0) return sink.write("x", 1);
                server_.stall();
                sink.done();
                return true;
            });
        });
        routes.Get("/big-chunked", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream",
                [this](std::size_t offset, httplib::DataSink& sink) {
                    // A chunked body announces no length, so the provider itself must end it with
                    // done once all of kBigBody is out.
                    if (offset >= kBigBody) {
                        sink.done();
                        return true;
                    }
                    // A false from sendChunk makes httplib drop the transfer, and the completion
                    // callback below then gets success as false.
                    return sendChunk(sink, kBigBody - offset);
                },
                [this](bool success) { bigEnded(success); });
        });
        // Here the length is announced up front and httplib passes in how much is left, so neither
        // the offset nor a call to done is needed.
        routes.Get("/big-sized", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kBigBody, "application/octet-stream",
                [this](std::size_t, std::size_t length, httplib::DataSink& sink) { return sendChunk(sink, length); },
                [this](bool success) { bigEnded(success); });
        });
        // Echoes what a POST carried, so a test sees the bytes, the type and the extra header arrive.
        routes.Post("/post", [](const httplib::Request& req, httplib::Response& res) {
            // The 409 answer carries the same echo as the 200, so a test can check that a
            // refusal's body is kept.
            res.status = req.has_header("X-Refuse") ? 409 : 200;
            // A header that was not sent reads as an empty string, so it shows up as two bars side
            // by side.
            res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Signature") + "|" +
                                req.get_header_value("Expect") + "|" + req.body,
                            "text/plain");
        });
        // Started last, so the route table is complete before the first request can arrive.
        server_.start();
    }

    bool sendChunk(httplib::DataSink& sink, std::size_t left) {
        // Built once and shared by all calls; C++ makes the first initialization of a
        // function-local static safe across threads.
        static const std::string chunk(64 * 1024, 'x');
        const std::size_t n = std::min(left, chunk.size());
        if (!sink.write(chunk.data(), n)) return false;
        // Counted only after the write succeeded, so a piece refused by a closed connection is
        // left out.
        bigSent_ += n;
        return true;
    }
    void bigEnded(bool success) {
        // Stored before bigEnded_, because the test waits for bigEnded_ and then reads this flag.
        // In the other order it could read the old false.
        bigSucceeded_ = success;
        bigEnded_ = true;
    }

    void waitUntilStalled(int count) {
        runFramesUntil([] {}, [&] { return server_.stalledNow() >= count; });
        // Also fails when more handlers stall than expected. A fatal failure here leaves only this
        // helper, not the calling test.
        ASSERT_EQ(server_.stalledNow(), count);
    }

    test::LoopbackServer server_;
    std::atomic<std::size_t> bigSent_{0};
    std::atomic<bool> bigEnded_{false};
    std::atomic<bool> bigSucceeded_{false};
    HttpClient client_;  // declared last: aborts its transfers before the server goes away
};

struct OutcomeCase {
    const char* name;
    const char* path;
    HttpOptions options;
    HttpStatus status;
    long httpCode;     // -1: not checked
    const char* body;  // checked except for HttpError
};

// gtest finds this by argument-dependent lookup, so it has to sit in the namespace of OutcomeCase;
// a failure then shows the case name instead of raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class HttpClientOutcome : public HttpClientServerFixture, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(HttpClientOutcome, EndsAsExpected) {
    const OutcomeCase& c = GetParam();
    const auto request = client_.get(server_.url(c.path), c.options);
    runFramesUntilDone(*request);
    ASSERT_TRUE(request->isDone());
    const HttpResult& result = request->result();
    EXPECT_EQ(result.status, c.status) << result.error;
    if (c.httpCode >= 0) {
        EXPECT_EQ(result.httpCode, c.httpCode);
    }
    // For HttpError the body is whatever page the server sent, so it is not compared.
    if (c.status != HttpStatus::HttpError) {
        EXPECT_EQ(result.body, c.body);
    }
    // Error text is empty exactly on Success, so an HttpError must also explain itself.
    EXPECT_EQ(result.error.empty(), c.status == HttpStatus::Success) << result.error;
    // The URL stays the one asked for, even after a redirect: "/redirect" is not replaced by
    // "/hello".
    EXPECT_EQ(result.url, server_.url(c.path));
}

// "hello" is 5 bytes, so a cap of 5 succeeds and a cap of 4 is a DataError with an empty body.
// Turning off redirects makes the 302 itself the outcome, an HttpError. Case names become test
// names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    HttpClient, HttpClientOutcome,
    ::testing::Values(
        OutcomeCase{"Success", "/hello", {}, HttpStatus::Success, 200, "hello"},
        OutcomeCase{"NotFound", "/missing", {}, HttpStatus::HttpError, 404, ""},
        OutcomeCase{"RedirectFollowed", "/redirect", {}, HttpStatus::Success, 200, "hello"},
        OutcomeCase{"RedirectNotFollowed", "/redirect", {.followRedirects = false}, HttpStatus::HttpError, 302, ""},
        OutcomeCase{
            "MultipleChoicesNotFollowed", "/choices", {.followRedirects = false}, HttpStatus::HttpError, 300, ""},
        OutcomeCase{"RedirectLoop", "/redirect-loop", {}, HttpStatus::ConnectionError, -1, ""},
        OutcomeCase{"RedirectToFile", "/redirect-file", {}, HttpStatus::ConnectionError, -1, ""},
        OutcomeCase{"BodyExactlyAtCap", "/hello", {.maxBodyBytes = 5}, HttpStatus::Success, 200, "hello"},
        OutcomeCase{"BodyOneOverCap", "/hello", {.maxBodyBytes = 4}, HttpStatus::DataError, -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientServerFixture, ACompressedBodyNotAskedForIsSaidSo) {
    struct Case {
        const char* path;
        HttpStatus status;
        const char* error;
    } cases[] = {
        {"/gzip", HttpStatus::DataError, "compressed body not asked for"},
        {"/identity", HttpStatus::Success, ""},
    };
    // Both cases use one client, so the second also shows that it keeps working after a DataError.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = client_.get(server_.url(c.path));
        runFramesUntilDone(*request);
        ASSERT_TRUE(request->isDone());
        EXPECT_EQ(request->result().status, c.status);
        EXPECT_EQ(request->result().error, c.error);
    }
}

class HttpClientBodyCap : public HttpClientServerFixture, public ::testing::WithParamInterface<const char*> {};

// One route announces its length and the other does not, so the cap has to hold with and without a
// known size.
TEST_P(HttpClientBodyCap, OversizedBodyIsDataErrorAndStopsTheSender) {
    const auto request = client_.get(server_.url(GetParam()), {.maxBodyBytes = kSmallCap});
    runFramesUntilDone(*request);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result().status, HttpStatus::DataError) << request->result().error;
    EXPECT_TRUE(request->result().body.empty());

    // The server's writes fail once the client has hung up, long before the whole body is out.
    runFramesUntil([] {}, [&] { return bigEnded_.load(); });
    ASSERT_TRUE(bigEnded_);
    EXPECT_FALSE(bigSucceeded_);
    // The sender may get well past the 64 KiB cap while socket buffers still absorb data, so the
    // only bound checked is the full body.
    EXPECT_LT(bigSent_.load(), kBigBody);
}

// substr(5) drops "/big-", leaving "chunked" and "sized", since test names may not contain a slash
// or a dash.
INSTANTIATE_TEST_SUITE_P(HttpClient, HttpClientBodyCap, ::testing::Values("/big-chunked", "/big-sized"),
                         [](const auto& info) { return std::string(info.param).substr(5); });

struct StallCase {
    const char* name;
    const char* path;
    HttpOptions options;
    const char* errorPart;
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class HttpClientStall : public HttpClientServerFixture, public ::testing::WithParamInterface<StallCase> {};

TEST_P(HttpClientStall, TimesOutWhileFramesKeepRunning) {
    const StallCase& c = GetParam();
    const auto request = client_.get(server_.url(c.path), c.options);
    int framesWhileStalled = 0;
    // Counts the frames in which the server was holding a handler. More than one proves that get
    // returned and this thread kept running while the transfer hung; a 1 s limit leaves room for
    // up to 200 frames of 5 ms.
    runFramesUntil([&] { framesWhileStalled += server_.stalledNow() > 0 ? 1 : 0; }, [&] { return request->isDone(); });
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result().status, HttpStatus::ConnectionError);
    EXPECT_NE(request->result().error.find(c.errorPart), std::string::npos) << request->result().error;
    // The byte that "/trickle" did deliver is not handed over either.
    EXPECT_TRUE(request->result().body.empty());
    EXPECT_GT(framesWhileStalled, 1);
}

// "/trickle" sends one byte and then nothing, so it stays under 1000 bytes per second for the
// whole second. The error text tells the two limits apart.
INSTANTIATE_TEST_SUITE_P(
    HttpClient, HttpClientStall,
    ::testing::Values(StallCase{"TotalTimeout", "/stall", {.totalTimeout = 1s}, "timed out"},
                      StallCase{"TooSlow", "/trickle", {.lowSpeedLimit = 1000, .lowSpeedTime = 1s}, "too slow"}),
    [](const auto& info) { return std::string(info.param.name); });

using HttpClientPost = HttpClientServerFixture;

TEST_F(HttpClientPost, SendsTheBodyTypeAndHeadersAndTakesARefusalsBody) {
    // Binary bytes with a NUL and a body past curl's 1 KiB "Expect: 100-continue" threshold.
    const std::string body = std::string("a\0b", 3) + std::string(4096, 'z');
    const auto sent = client_.post(server_.url("/post"), {body, "application/x-replay", {{"X-Signature", "abc123"}}});
    runFramesUntilDone(*sent);
    ASSERT_TRUE(sent->isDone());
    EXPECT_EQ(sent->result().status, HttpStatus::Success) << sent->result().error;
    // The empty field between the last two bars is Expect: the header must not be sent, even for
    // this body of 4099 bytes.
    const std::string echoed = "application/x-replay|abc123||" + body;
    // Compared as a bool so that a failure prints 80 bytes rather than the whole body twice.
    EXPECT_TRUE(sent->result().body == echoed) << sent->result().body.substr(0, 80);

    const auto refused = client_.post(server_.url("/post"), {"{}", "application/json", {{"X-Refuse", "1"}}});
    runFramesUntilDone(*refused);
    ASSERT_TRUE(refused->isDone());
    EXPECT_EQ(refused->result().status, HttpStatus::HttpError);
    EXPECT_EQ(refused->result().httpCode, 409);
    EXPECT_EQ(refused->result().body, "application/json|||{}");  // the server's reason reaches the caller
}

TEST_F(HttpClientPost, AHeaderThatWouldSplitTheRequestIsRefusedBeforeSending) {
    // A line break in a value would start a second header line. The others are a colon, a space or
    // nothing at all in the name, and a NUL in the value, which needs the explicit length to
    // survive.
    const HttpHeaders bad[] = {
        {{"X-Signature", "abc\r\nX-Admin: 1"}}, {{"X-Bad:Name", "v"}}, {{"X Bad", "v"}}, {{"", "v"}},
        {{"X-Nul", std::string("a\0b", 3)}},
    };
    for (const HttpHeaders& headers : bad) {
        SCOPED_TRACE(headers[0].first);
        const auto request = client_.post(server_.url("/post"), {"x", "text/plain", headers});
        ASSERT_TRUE(request->isDone());  // decided on the caller's thread
        EXPECT_EQ(request->result().status, HttpStatus::ConnectionError);
        EXPECT_FALSE(request->result().error.empty());
    }
    // The content type also becomes a header line, so it falls under the same rule.
    const auto badType = client_.post(server_.url("/post"), {"x", "text/plain\r\nX-Admin: 1", {}});
    ASSERT_TRUE(badType->isDone());
    EXPECT_EQ(badType->result().status, HttpStatus::ConnectionError);
}

using HttpClientInFlight = HttpClientServerFixture;

TEST_F(HttpClientInFlight, ManyRequestsFinishWhileOneStalls) {
    const auto stalled = client_.get(server_.url("/stall"));
    waitUntilStalled(1);

    std::vector<std::shared_ptr<HttpRequest>> quick;
    for (int i = 0; i < 16; ++i) quick.push_back(client_.get(server_.url("/echo/" + std::to_string(i))));
    runFramesUntil([] {},
                   [&] { return std::all_of(quick.begin(), quick.end(), [](const auto& r) { return r->isDone(); }); });
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(quick[i]->isDone()) << i;
        EXPECT_EQ(quick[i]->result().status, HttpStatus::Success) << quick[i]->result().error;
        // Each answer must carry its own index, so results swapped between requests would show.
        EXPECT_EQ(quick[i]->result().body, std::to_string(i));
    }
    // The quick requests did not get through merely because the stall had ended.
    EXPECT_FALSE(stalled->isDone());
}

TEST_F(HttpClientInFlight, CancelEndsAtOnceAndTheClientCarriesOn) {
    // No limits, so only the cancel can end the transfer.
    const auto stalled = client_.get(server_.url("/stall"), {.totalTimeout = 0ms, .lowSpeedLimit = 0});
    waitUntilStalled(1);
    stalled->cancel();
    ASSERT_TRUE(stalled->isDone());
    EXPECT_EQ(stalled->result().status, HttpStatus::ConnectionError);
    EXPECT_EQ(stalled->result().error, "cancelled");
    // The worker lets go of the transfer (and its hold on the handle) instead of waiting it out.
    runFramesUntil([] {}, [&] { return stalled.use_count() == 1; });
    EXPECT_EQ(stalled.use_count(), 1);

    const auto next = client_.get(server_.url("/hello"));
    runFramesUntilDone(*next);
    ASSERT_TRUE(next->isDone());
    EXPECT_EQ(next->result().status, HttpStatus::Success);
    // The first ending stays: nothing the worker did afterwards replaced it.
    EXPECT_EQ(stalled->result().error, "cancelled");
}

TEST_F(HttpClientInFlight, DestroyingTheClientAbortsWhatIsInFlight) {
    // A client of its own, so it can be destroyed in mid-test while the fixture's server is still
    // running.
    auto client = std::make_unique<HttpClient>();
    const auto started = client->get(server_.url("/stall"));
    waitUntilStalled(1);
    // Submitted right before the reset with no wait, so it may not have reached the server yet; it
    // must end the same way.
    const auto queued = client->get(server_.url("/stall"));

    // Waiting for the stall to end instead would finish as a timeout or with the server's "late" answer.
    client.reset();
    for (const auto& request : {started, queued}) {
        // No polling: by the time the destructor returns, both requests must have ended.
        ASSERT_TRUE(request->isDone());
        EXPECT_EQ(request->result().status, HttpStatus::ConnectionError);
        EXPECT_EQ(request->result().error, "aborted");
    }
}

}  // namespace
}  // namespace engine
