#pragma once
// An SDK's event: a list of handlers that the SDK raises from its own thread. Handlers may be added from
// any thread at any time; a raise calls the handlers present when it began, outside the list's lock.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <class... A>
class SdkEvent {
public:
    using Handler = std::function<void(A...)>;

    SdkEvent() = default;
    SdkEvent(const SdkEvent&) = delete;
    SdkEvent& operator=(const SdkEvent&) = delete;

    void add(Handler handler) {
        if (!handler) return;
        std::lock_guard lock(mutex_);
        handlers_.push_back(std::move(handler));
    }
    SdkEvent& operator+=(Handler handler) {
        add(std::move(handler));
        return *this;
    }

    void raise(A... args) const {
        std::vector<Handler> now;
        {
            std::lock_guard lock(mutex_);
            now = handlers_;
        }
        for (const Handler& h : now) h(args...);
    }

    [[nodiscard]] size_t handlerCount() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
};

}  // namespace platform
