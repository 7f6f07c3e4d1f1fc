/*
 * Fetches http and https addresses on one background thread, with libcurl loaded at run time. The
 * calling thread checks a request, queues it under `mutex_` and wakes the worker through an
 * eventfd; `run` takes the queue, owns the curl multi handle and drives the transfers. Curl's
 * callbacks and `completeTransfer` run on that worker. A result reaches the caller through
 * `HttpRequest::finish`, where the first call wins, so a cancel and a completion may race.
 * Destroying the client stops and joins the worker, which finishes whatever is left as aborted.
 */
#include "engine/net/HttpClient.h"

#include "engine/base/Log.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace engine {
namespace {

// Longest the worker sleeps between looks at its handles, so a cancelled transfer is dropped soon.
constexpr int kIdlePollMs = 100;
// Used for the first address and for redirects alike, so a redirect cannot lead to another
// protocol such as file.
constexpr const char* kAllowedProtocols = "http,https";

// The scheme is compared in lower case, so "HTTPS" passes, while text without "://" is refused.
// `tolower` takes an unsigned char because a negative char would be undefined.
bool isFetchableScheme(const std::string& url) {
    const auto end = url.find("://");
    if (end == std::string::npos) return false;
    std::string scheme = url.substr(0, end);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

// libcurl is opened on the first request rather than linked: with its TLS, HTTP/2, SSH, LDAP and Kerberos
// libraries it is most of what a program start would otherwise map and relocate, and most runs (every
// test without a download, a headless level run) never fetch anything.
struct Curl {
    // `decltype` takes each type from curl's own header, so calls through the table are
    // type-checked like direct ones. The pointers stay null until `bind` fills them.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_strerror) multi_strerror = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// Looks up one symbol and stores it as the pointer type of `out`. A missing symbol leaves `out`
// null and returns false, which ends the `&&` chain in `curl`.
template <class F>
bool bind(void* library, F& out, const char* name) {
    out = reinterpret_cast<F>(::dlsym(library, name));
    return out != nullptr;
}

// The library's functions, or nullptr (logged once) when it cannot be opened. Opened on the worker.
const Curl* curl() {
    // A local static is initialized once even if threads race for it. A failure is kept as well:
    // later calls return nullptr without trying to open the library again.
    static const Curl* const loaded = []() -> const Curl* {
        // RTLD_NOW resolves the library's symbols here, so an unusable library fails at this point
        // rather than in the middle of a transfer. RTLD_LOCAL keeps its symbols from being used to
        // resolve other libraries.
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            Log::error(std::string("HTTP: libcurl could not be opened: ") + (why ? why : "unknown reason"));
            return nullptr;
        }
        static Curl c;  // the library stays open for the life of the process
        const bool ok =
            bind(library, c.global_init, "curl_global_init") && bind(library, c.easy_strerror, "curl_easy_strerror") &&
            bind(library, c.multi_strerror, "curl_multi_strerror") && bind(library, c.easy_init, "curl_easy_init") &&
            bind(library, c.easy_setopt, "curl_easy_setopt") && bind(library, c.easy_getinfo, "curl_easy_getinfo") &&
            bind(library, c.easy_cleanup, "curl_easy_cleanup") && bind(library, c.multi_init, "curl_multi_init") &&
            bind(library, c.multi_add_handle, "curl_multi_add_handle") &&
            bind(library, c.multi_remove_handle, "curl_multi_remove_handle") &&
            bind(library, c.multi_perform, "curl_multi_perform") &&
            bind(library, c.multi_info_read, "curl_multi_info_read") &&
            bind(library, c.multi_poll, "curl_multi_poll") && bind(library, c.multi_cleanup, "curl_multi_cleanup") &&
            bind(library, c.slist_append, "curl_slist_append") &&
            bind(library, c.slist_free_all, "curl_slist_free_all");
        if (!ok) {
            Log::error("HTTP: the libcurl found is too old (no curl_multi_poll?)");
            return nullptr;
        }
        if (const CURLcode code = c.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
            Log::error(std::string("HTTP: curl_global_init failed: ") + c.easy_strerror(code));
        }
        return &c;
    }();
    return loaded;
}

// One transfer in flight on the worker; owns its easy handle and takes it off the multi when dropped.
struct Transfer {
    // Shared with the caller, so the request outlives a caller that drops its pointer while the
    // transfer runs.
    std::shared_ptr<HttpRequest> request;
    // Borrowed from `run`, which must destroy its transfers before it cleans up the multi handle.
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::size_t maxBodyBytes = 0;
    std::string body;
    std::string sent;  // a POST's body; curl reads it in place, so it lives as long as the handle
    curl_slist* headers = nullptr;
    // Set by `onBody` before it aborts, because curl reports that abort as a plain write error.
    bool overflow = false;
    bool unaskedEncoding = false;  // a Content-Encoding we never asked for (we send no Accept-Encoding)
    // Curl writes here for as long as the handle lives. It starts empty so that `curlMessage` can
    // tell whether curl left a text.
    char errorText[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    // Curl holds raw pointers to this object and its buffers, so it must stay at one address.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The handle leaves the multi before it is cleaned up, as curl requires, and the header list
    // is freed last because the handle refers to it. `curl()` is not null here, since a transfer
    // is started only once a multi handle exists.
    ~Transfer() {
        if (easy != nullptr) {
            curl()->multi_remove_handle(multi, easy);
            curl()->easy_cleanup(easy);
        }
        if (headers != nullptr) curl()->slist_free_all(headers);
    }
};

// Curl hands over the body in pieces; returning the full byte count accepts a piece.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // The body never grows past the cap, so this subtraction cannot wrap, whereas adding `bytes`
    // to the size could.
    if (bytes > t->maxBodyBytes - t->body.size()) {
        t->overflow = true;
        // The swap releases the memory at once; `clear` would keep the capacity until the transfer
        // is dropped.
        std::string().swap(t->body);
        return 0;  // a short count makes curl abort the transfer
    }
    // Grow by hand so the buffer's capacity never passes the cap either.
    const size_t needed = t->body.size() + bytes;
    if (needed > t->body.capacity()) {
        // Doubling keeps the number of copies low. With a cap of 1000, a capacity of 600 and 700
        // needed, doubling asks for 1200 and the cap cuts that to 1000.
        t->body.reserve(std::min(t->maxBodyBytes, std::max(needed, t->body.capacity() * 2)));
    }
    t->body.append(data, bytes);
    return bytes;
}

// Each header line of the answer: a compressed body we did not ask for ends the transfer at once, so it
// is reported as that rather than as whatever fails to parse it later.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    // `rfind` from position 0 is a starts-with test. Curl passes the header lines of each answer,
    // so a redirect's encoding must not count against the final answer.
    if (line.rfind("HTTP/", 0) == 0) {
        t->unaskedEncoding = false;  // a new answer (after a redirect)
        return bytes;
    }
    constexpr std::string_view name = "content-encoding:";
    if (line.size() < name.size()) return bytes;
    for (size_t i = 0; i < name.size(); ++i) {
        // `name` is already lower case, so folding the line's side alone makes the match
        // case-insensitive.
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return bytes;
    }
    // Spaces and the line end are dropped and case is folded, so " GZIP\r\n" becomes "gzip".
    std::string value;
    for (char c : line.substr(name.size())) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            value += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (value.empty() || value == "identity") return bytes;
    // The flag lets `completeTransfer` name the real cause, as curl itself sees just a short
    // write.
    t->unaskedEncoding = true;
    return 0;  // a short count makes curl abort the transfer
}

// Called while curl works on the transfer; stops it as soon as the caller has cancelled.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes curl abort the transfer.
    return static_cast<Transfer*>(user)->request->isDone() ? 1 : 0;
}

// Curl's error buffer usually says more than the fixed text for the code, so it is preferred when
// filled.
std::string curlMessage(const Transfer& t, CURLcode code) {
    return t.errorText[0] != '\0' ? std::string(t.errorText) : std::string(curl()->easy_strerror(code));
}

// A zero byte counts as a fault too: the header line goes to curl as a C string, which would end
// there.
bool isHeaderText(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Why a header would not travel as the one line it claims to be, or empty when it would.
std::string headerFault(const std::string& name, const std::string& value) {
    if (name.empty()) return "a request header has no name";
    // A colon or space inside the name would move the point where the receiver splits name from
    // value.
    if (!isHeaderText(name) || name.find(':') != std::string::npos || name.find(' ') != std::string::npos)
        return "request header name " + escapeForLog(name) + " is not a single token";
    if (!isHeaderText(value)) return "request header " + escapeForLog(name) + " has a line break in its value";
    return {};
}

// The content type is checked like the other headers because it is sent as one. The first fault
// found is returned, and an empty string means the post may go out.
std::string postFault(const HttpPost& post) {
    if (auto fault = headerFault("Content-Type", post.contentType); !fault.empty()) return fault;
    for (const auto& [name, value] : post.headers) {
        if (auto fault = headerFault(name, value); !fault.empty()) return fault;
    }
    return {};
}

// Sets up one request and hands it to the multi handle. Each path that returns nullptr has already
// finished the request with an error, so `run` has nothing to report for it.
std::unique_ptr<Transfer> startTransfer(CURLM* multi, std::shared_ptr<HttpRequest> request, const HttpOptions& options,
                                        std::optional<HttpPost> post) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->multi = multi;
    t->maxBodyBytes = options.maxBodyBytes;
    t->easy = curl()->easy_init();
    // The reference stays valid because `t` keeps the request alive.
    const std::string& url = t->request->url();
    if (t->easy == nullptr) {
        Log::error("HTTP: curl_easy_init failed for " + url);
        t->request->finish(HttpStatus::ConnectionError, 0, {}, "could not set up the request");
        return nullptr;
    }

    CURLcode rc = CURLE_OK;
    // Remembers the first failure and skips the options after it, so one check of `rc` at the end
    // covers them all. `easy_setopt` is variadic and converts nothing, so each value must already
    // have the exact type curl expects, hence the `1L` and the casts.
    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl()->easy_setopt(t->easy, option, value);
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(t.get()));
    set(CURLOPT_ERRORBUFFER, t->errorText);
    set(CURLOPT_NOSIGNAL, 1L);  // signals and threads do not mix
    set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, options.maxRedirects);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
    set(CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimit);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedTime.count()));
    // Refuses an announced Content-Length over the cap before any body arrives; 0 would mean "no limit".
    if (options.maxBodyBytes > 0) {
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    }
    set(CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(onBody));
    set(CURLOPT_WRITEDATA, static_cast<void*>(t.get()));
    set(CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(onHeader));
    set(CURLOPT_HEADERDATA, static_cast<void*>(t.get()));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(onProgress));
    set(CURLOPT_XFERINFODATA, static_cast<void*>(t.get()));
    set(CURLOPT_USERAGENT, "stunts-engine");
    if (post) {
        // The body moves to its final place before curl gets the pointer, since curl does not copy
        // it. Its size is passed separately, so zero bytes inside the body are sent too.
        t->sent = std::move(post->body);
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDS, t->sent.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->sent.size()));
        bool listed = true;
        const auto add = [&](const std::string& line) {
            // A failed append returns null and leaves the old list intact. `t->headers` then keeps
            // that list for the destructor to free, and the remaining lines are skipped.
            curl_slist* longer = listed ? curl()->slist_append(t->headers, line.c_str()) : nullptr;
            if (longer == nullptr)
                listed = false;
            else
                t->headers = longer;
        };
        add("Content-Type: " + post->contentType);
        // Send the body straight away rather than waiting up to a second for a "100 Continue".
        add("Expect:");
        for (const auto& [name, value] : post->headers) add(name + ": " + value);
        // A partly built list is not sent: the request fails instead of going out with headers
        // missing.
        if (!listed) {
            Log::error("HTTP: could not list the request headers for " + url);
            t->request->finish(HttpStatus::ConnectionError, 0, {}, "could not set up the request");
            return nullptr;
        }
        set(CURLOPT_HTTPHEADER, t->headers);
    }
    if (rc != CURLE_OK) {
        Log::error("HTTP: could not set up the request for " + url + ": " + curl()->easy_strerror(rc));
        t->request->finish(HttpStatus::ConnectionError, 0, {}, curl()->easy_strerror(rc));
        return nullptr;
    }
    if (const CURLMcode mc = curl()->multi_add_handle(multi, t->easy); mc != CURLM_OK) {
        Log::error("HTTP: could not start the request for " + url + ": " + curl()->multi_strerror(mc));
        t->request->finish(HttpStatus::ConnectionError, 0, {}, curl()->multi_strerror(mc));
        // Never added, so the destructor's remove is a harmless no-op.
        return nullptr;
    }
    return t;
}

// Turns curl's outcome into the request's result. The flags set by the callbacks are tested before
// `code`, because their aborts would otherwise look like connection errors.
void completeTransfer(Transfer& t, CURLcode code) {
    // Stays 0 when no answer arrived, as after a failed connection.
    long httpCode = 0;
    curl()->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &httpCode);
    HttpRequest& request = *t.request;
    if (t.unaskedEncoding) {
        request.finish(HttpStatus::DataError, httpCode, {}, "compressed body not asked for");
    } else if (t.overflow || code == CURLE_FILESIZE_EXCEEDED) {
        request.finish(HttpStatus::DataError, httpCode, {},
                       "body larger than " + std::to_string(t.maxBodyBytes) + " bytes");
    } else if (code == CURLE_BAD_CONTENT_ENCODING) {
        request.finish(HttpStatus::DataError, httpCode, {}, curlMessage(t, code));
    } else if (code != CURLE_OK) {
        // Also reached after a cancel stopped the transfer; that finish came first and stands.
        request.finish(HttpStatus::ConnectionError, httpCode, {}, curlMessage(t, code));
    } else if (httpCode >= 200 && httpCode < 300) {
        request.finish(HttpStatus::Success, httpCode, std::move(t.body), {});
    } else {
        // An answer outside 200..299 keeps its body, so the caller can read a 404's error text. A
        // redirect that was not followed also ends here.
        request.finish(HttpStatus::HttpError, httpCode, std::move(t.body), "HTTP status " + std::to_string(httpCode));
    }
}

}  // namespace

// Meant to be read once the request is done. An early read stops at the assert in a debug build;
// with asserts off it returns a fixed error, so `result_` is not read while the worker may be
// writing it.
const HttpResult& HttpRequest::result() const {
    assert(isDone() && "HttpRequest::result() read before the request finished");
    if (!isDone()) {
        static const HttpResult notFinished{HttpStatus::ConnectionError, 0, {}, "not finished", {}};
        return notFinished;
    }
    return result_;
}

// Takes effect for the caller at once, while the worker drops the transfer when it next looks. It
// does nothing to a request that has already finished.
void HttpRequest::cancel() { finish(HttpStatus::ConnectionError, 0, {}, "cancelled"); }

// Two flags are needed: `claimed_` picks the one caller that may write `result_`, and `done_`
// announces it after it is fully written. The release store lets a thread that reads `done_` with
// acquire see the complete result. Returns false to those who came too late, and their result is
// discarded.
bool HttpRequest::finish(HttpStatus status, long httpCode, std::string body, std::string error) {
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return false;
    result_ = HttpResult{status, httpCode, std::move(body), std::move(error), url_};
    done_.store(true, std::memory_order_release);
    return true;
}

HttpClient::HttpClient() {
    // Non-blocking, so neither a write to a full counter nor a read of an empty one can hang a
    // thread. EFD_CLOEXEC closes it in programs started from this process.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) Log::error("HTTP: eventfd failed; new requests wait for the worker's next look");
}

// The order matters: the flag is set under the lock, the wake-up ends the worker's wait early, and
// the descriptor is closed after the join because the worker still polls it until then. Without an
// accepted request there is no thread to join.
HttpClient::~HttpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (worker_.joinable()) worker_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::shared_ptr<HttpRequest> HttpClient::get(std::string url, HttpOptions options) {
    return start(std::move(url), std::nullopt, options);
}

std::shared_ptr<HttpRequest> HttpClient::post(std::string url, HttpPost post, HttpOptions options) {
    return start(std::move(url), std::move(post), options);
}

// Returns a request in each case; a refused one comes back already finished with its error, so
// callers have one path to handle. Refusals neither start the worker nor load curl.
std::shared_ptr<HttpRequest> HttpClient::start(std::string url, std::optional<HttpPost> post, HttpOptions options) {
    auto request = std::make_shared<HttpRequest>(std::move(url));
    if (!isFetchableScheme(request->url())) {
        request->finish(HttpStatus::ConnectionError, 0, {}, "only http and https addresses are fetched");
        return request;
    }
    if (post) {
        if (std::string fault = postFault(*post); !fault.empty()) {
            request->finish(HttpStatus::ConnectionError, 0, {}, std::move(fault));
            return request;
        }
    }
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({request, options, std::move(post)});
        // The thread starts with the first accepted request. Doing this under the lock keeps two
        // first callers from both starting one.
        if (!worker_.joinable()) worker_ = std::thread(&HttpClient::run, this);
    }
    // Done after the lock is released, so the woken worker does not run straight into it.
    wake();
    return request;
}

// Adds 1 to the eventfd's counter, which stays readable until `run` reads it. A wake-up sent
// before the worker starts waiting is therefore not lost, and several of them merge into one.
void HttpClient::wake() const {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);  // full counter is fine
}

void HttpClient::run() {
    // The first call to `curl()` loads the library, so that cost falls on this thread and not on
    // the caller of `get`.
    const Curl* api = curl();
    // Without a multi handle the loop still runs, so that queued requests are finished with an
    // error rather than left waiting forever.
    CURLM* multi = api ? api->multi_init() : nullptr;
    if (multi == nullptr) Log::error("HTTP: curl_multi_init failed; every request will fail");
    std::vector<std::unique_ptr<Transfer>> active;

    for (;;) {
        std::vector<Pending> incoming;
        bool stop = false;
        {
            std::lock_guard lock(mutex_);
            // Swapping empties the queue in one short step, so callers are not held up by the lock
            // while transfers are set up.
            incoming.swap(pending_);
            // Read under the same lock as the queue, so requests queued before the stop are in
            // `incoming` and get their "aborted" result.
            stop = stopping_;
        }
        for (Pending& p : incoming) {
            if (stop) {
                p.request->finish(HttpStatus::ConnectionError, 0, {}, "aborted");
            } else if (multi == nullptr) {
                p.request->finish(HttpStatus::ConnectionError, 0, {}, "HTTP is unavailable");
            } else if (!p.request->isDone()) {
                auto t = startTransfer(multi, std::move(p.request), p.options, std::move(p.post));
                // Null means that `startTransfer` has already finished the request with an error.
                if (t) active.push_back(std::move(t));
            }
        }
        if (stop) break;
        std::erase_if(active, [](const auto& t) { return t->request->isDone(); });  // cancelled

        curl_waitfd wakeWait{wakeFd_, CURL_WAIT_POLLIN, 0};
        const unsigned extraCount = wakeFd_ >= 0 ? 1u : 0u;
        if (multi != nullptr) {
            int running = 0;
            // Does whatever work is possible now and returns without waiting; the waiting happens
            // in the poll below.
            curl()->multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl()->multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                char* priv = nullptr;
                curl()->easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
                // The pointer stored with CURLOPT_PRIVATE leads from curl's handle back to our
                // transfer.
                auto* done = reinterpret_cast<Transfer*>(priv);
                completeTransfer(*done, msg->data.result);
                // This destroys the transfer and its easy handle. Curl's message is no longer
                // valid after that, so its result is passed on first.
                std::erase_if(active, [done](const auto& t) { return t.get() == done; });
            }
            // Waits on curl's sockets and timers, and on our wake-up from get() or the destructor.
            curl()->multi_poll(multi, extraCount ? &wakeWait : nullptr, extraCount, kIdlePollMs, nullptr);
        } else {
            // With no multi handle the thread waits on the eventfd alone; if that is missing too,
            // the count is 0 and `poll` is a plain sleep of up to 100 ms.
            pollfd fd{wakeFd_, POLLIN, 0};
            ::poll(&fd, extraCount, kIdlePollMs);
            wakeWait.revents = fd.revents != 0 ? CURL_WAIT_POLLIN : 0;
        }
        if (wakeWait.revents != 0) {
            // Reading sets the counter back to 0. Without it the descriptor would stay readable,
            // each wait would return at once and the loop would spin.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &count, sizeof count);
        }
    }

    // Callers still waiting get a final result. For a request cancelled in the meantime this does
    // nothing, since its own finish came first.
    for (const auto& t : active) t->request->finish(HttpStatus::ConnectionError, 0, {}, "aborted");
    // Transfers are destroyed before the multi handle, because their destructors still remove
    // themselves from it.
    active.clear();
    if (multi != nullptr) curl()->multi_cleanup(multi);
}

}  // namespace engine
