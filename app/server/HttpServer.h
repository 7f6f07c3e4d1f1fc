#pragma once
// A small HTTP/1.1 server on one event-loop thread (epoll), bounded against hostile clients: a deadline
// for the request head, caps on its size and on a request body, a cap on connections, a write stall
// limit, a listen backlog for a few hundred clients at once. No client holds a thread: slow readers and
// slow writers only hold a connection until a deadline drops them.
//
// The handler runs on the loop thread and must not block; a reply that should come late or slowly says
// so (delay, one byte at a time, ...) and the loop paces it with timers. Replies to HEAD lose their body
// here. Requests the server cannot read (a bad request line, a head too large or too slow) are answered
// here and reported to the refusal observer, so a caller can still count them.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace app::server {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;   // as sent, e.g. "GET"
    std::string target;   // origin-form ("/a/b?c"): an absolute-form target loses its scheme and authority
    std::string path;     // the target's path, percent-decoded; nullopt-like empty when it does not decode
    std::string query;    // after '?', raw
    std::string host;     // the authority of an absolute-form target, else the Host header ("" when none)
    std::string version;  // "HTTP/1.1"
    HttpHeaders headers;  // names in lower case
    std::string body;

    [[nodiscard]] const std::string* header(std::string_view lowerName) const;
};

// The query's key=value pairs, percent- and '+'-decoded, in order; nullopt when an escape is broken.
[[nodiscard]] std::optional<HttpHeaders> queryParams(std::string_view query);
// "%41b" -> "Ab"; nullopt for a '%' without two hex digits. '+' stays '+' unless plusIsSpace.
[[nodiscard]] std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace = false);
// Whether `host` (a Host header value, with or without a port) names this machine's loopback.
[[nodiscard]] bool isLoopbackHost(std::string_view host);

struct HttpReply {
    int status = 200;
    std::string contentType = "text/plain";
    HttpHeaders headers;  // besides Content-Type, Content-Length and Connection
    std::string body;

    // How it goes out. The defaults: at once, whole, with its length.
    std::chrono::milliseconds delay{0};         // nothing is sent before
    bool silent = false;                        // after the delay the connection closes with nothing sent
    std::chrono::milliseconds byteInterval{0};  // the body one byte at a time, this far apart
    std::size_t padTo = 0;                      // the body padded on the fly to this many bytes, sent chunked
    char pad = ' ';
    std::optional<std::size_t> announcedLength;  // a Content-Length other than the body's; closes after it
    bool closeAfterHeaders = false;              // the status line and headers, then the connection closes

    static HttpReply text(int status, std::string body);
};

struct HttpLimits {
    std::chrono::milliseconds headDeadline{5000};  // from the connection (or the last reply) to a whole head
    std::size_t maxHeadBytes = 16 * 1024;          // request line and headers
    std::size_t maxHeaders = 100;
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxConnections = 1024;  // more are closed as soon as they are taken
    int backlog = 1024;
    std::chrono::milliseconds writeStall{10'000};  // a client that takes no byte for this long is dropped
    int maxRequestsPerConnection = 1000;
};

// One request head read from the start of what a client sent: Incomplete (more must come), Done (the head
// is whole; `bodyBytes` of body follow it) or Refused with the status to answer.
enum class HeadParse { Incomplete, Done, Refused };
struct ParsedHead {
    HttpRequest request;
    std::size_t headBytes = 0;  // through the blank line
    std::size_t bodyBytes = 0;
    bool keepAlive = false;
    int refusal = 0;          // the status of a refused head
    std::string requestLine;  // as far as it came, raw, for the log
};
[[nodiscard]] HeadParse parseRequestHead(std::string_view input, const HttpLimits& limits, ParsedHead& out);

class HttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    // The status the server answered with and the request line as far as it was read (raw bytes).
    using RefusalObserver = std::function<void(int status, std::string_view requestLine)>;

    explicit HttpServer(Handler handler, HttpLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void onRefusal(RefusalObserver observer) { refused_ = std::move(observer); }

    // Binds 127.0.0.1:port (0: one the system picks) and serves on a thread of its own; false when the
    // port cannot be had.
    bool start(int port = 0);
    // Closes every connection at once (delays and trickles end) and joins the loop.
    void stop();
    [[nodiscard]] int port() const noexcept { return port_; }

private:
    struct Loop;
    void run();

    Handler handler_;
    RefusalObserver refused_;
    HttpLimits limits_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace app::server
