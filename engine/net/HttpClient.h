#pragma once
// HTTP GET and POST on libcurl that never blocks the frame: every transfer runs on one worker thread
// through curl's multi interface, and the caller polls a handle once a frame.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

enum class HttpStatus {
    Success,          // 2xx with the whole body
    ConnectionError,  // no answer: refused, timed out, too slow, bad scheme, cancelled, aborted
    HttpError,        // the server answered with a status that is not 2xx
    DataError,        // the answer could not be taken: body over the cap, bad content encoding
};

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};  // 0 = no limit
    // Abort when fewer than lowSpeedLimit bytes/s arrive for lowSpeedTime; a limit of 0 turns it off.
    long lowSpeedLimit = 1;
    std::chrono::seconds lowSpeedTime{10};
    // Checked against Content-Length up front and again while the body arrives.
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    bool followRedirects = true;
    long maxRedirects = 5;
};

// Extra request headers, each a name and a value (no "Name:" folding, no line breaks).
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What a POST sends: the body as raw bytes, its Content-Type and any extra headers (a signature, say).
struct HttpPost {
    std::string body;
    std::string contentType = "application/octet-stream";
    HttpHeaders headers;
};

struct HttpResult {
    HttpStatus status = HttpStatus::ConnectionError;
    long httpCode = 0;
    std::string body;   // raw bytes; empty unless the server's answer was taken whole
    std::string error;  // curl's message or ours; empty on success
    std::string url;
};

// Shared between the frame thread (polls, cancels) and the worker (finishes). The result is written
// once, before the done flag is raised, and never changes after.
class HttpRequest {
public:
    explicit HttpRequest(std::string url) : url_(std::move(url)) {}
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    [[nodiscard]] bool isDone() const noexcept { return done_.load(std::memory_order_acquire); }
    // Valid once isDone(); asking earlier is a programmer error.
    [[nodiscard]] const HttpResult& result() const;
    [[nodiscard]] const std::string& url() const noexcept { return url_; }

    // Ends the request at once as ConnectionError "cancelled"; the worker drops the transfer soon after.
    void cancel();

    // The first finish wins and later ones return false. The client calls it; tests may hand a routine
    // a ready answer with it.
    bool finish(HttpStatus status, long httpCode, std::string body, std::string error);

private:
    const std::string url_;
    HttpResult result_;
    std::atomic<bool> claimed_{false};
    std::atomic<bool> done_{false};
};

// One per engine. The worker starts with the first request; destroying the client aborts whatever is
// still in flight (those handles end as ConnectionError "aborted") and joins the worker.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Only http and https are fetched; anything else ends at once as ConnectionError.
    [[nodiscard]] std::shared_ptr<HttpRequest> get(std::string url, HttpOptions options = {});
    // The same for a POST of post.body. A header name or value that could break the request apart (line
    // breaks, a colon in the name, an empty name) ends it at once as ConnectionError, before anything is sent.
    // A redirect is followed only when options say so, and then as curl does: 301/302/303 turn into a GET.
    [[nodiscard]] std::shared_ptr<HttpRequest> post(std::string url, HttpPost post, HttpOptions options = {});

private:
    struct Pending {
        std::shared_ptr<HttpRequest> request;
        HttpOptions options;
        std::optional<HttpPost> post;
    };

    std::shared_ptr<HttpRequest> start(std::string url, std::optional<HttpPost> post, HttpOptions options);

    void run();
    void wake() const;

    std::mutex mutex_;
    std::vector<Pending> pending_;  // handed from get() to the worker
    bool stopping_ = false;
    std::thread worker_;
    int wakeFd_ = -1;  // eventfd the worker polls next to curl's sockets, so get() touches no curl state
};

}  // namespace engine
