#pragma once
// Waiting for a download inside a routine:
//   auto request = Engine::current().http().get(url);
//   HttpResult result = co_await WaitForDownload(request);
// A routine stopped while it waits cancels its request.

#include <memory>

#include "engine/frame/Routine.h"
#include "engine/net/HttpClient.h"

namespace engine {

class DownloadAwaiter {
public:
    explicit DownloadAwaiter(std::shared_ptr<HttpRequest> request) : request_(std::move(request)) {}
    DownloadAwaiter(DownloadAwaiter&&) = default;
    ~DownloadAwaiter() {
        if (request_ && !request_->isDone()) request_->cancel();
    }

    bool await_ready() const noexcept { return !request_ || request_->isDone(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto request = request_;
        detail::suspendTask(detail::taskOf(h), h, detail::WaitKind::Until, 0, [request] { return request->isDone(); });
    }
    // By value: the awaiter (and with it the request) ends with the co_await expression.
    HttpResult await_resume() const {
        if (!request_) return HttpResult{HttpStatus::ConnectionError, 0, {}, "no request", {}};
        return request_->result();
    }

private:
    std::shared_ptr<HttpRequest> request_;
};

[[nodiscard]] inline DownloadAwaiter WaitForDownload(std::shared_ptr<HttpRequest> request) {
    return DownloadAwaiter(std::move(request));
}

}  // namespace engine
