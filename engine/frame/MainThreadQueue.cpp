/*
 * Collects calls under a mutex and runs them in batches on the thread that drains.
 */
#include "engine/frame/MainThreadQueue.h"

#include <exception>
#include <string>

#include "engine/base/Log.h"

namespace engine {

void MainThreadQueue::post(std::function<void()> call) {
    if (!call) return;
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

size_t MainThreadQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole batch lets the calls run without the lock, so a handler can post()
        // without deadlocking.
        batch.swap(calls_);
    }
    for (auto& call : batch) {
        try {
            call();
        } catch (const std::exception& e) {
            Log::error(std::string("main-thread call failed: ") + e.what());
        }
    }
    return batch.size();
}

size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
}

void MainThreadQueue::clear() {
    // Declared before the lock, so it is destroyed after the unlock and the captured objects'
    // destructors run outside the mutex.
    std::vector<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(calls_);
}

}  // namespace engine
