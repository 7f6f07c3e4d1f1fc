#pragma once
// Calls handed to the main thread by other threads (the ad SDKs deliver their callbacks on a thread of
// their own). Any thread may post; the frame drains the queue at one fixed point of its order, on the
// main thread, in arrival order, so a handler always runs whole where the rest of the game runs.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Safe from any thread; the call runs at the next drain.
    void post(std::function<void()> call);

    // Main thread: runs what was posted before the drain began, in arrival order. A call posted while
    // draining waits for the next drain, so a handler that posts again cannot hold the frame. A call that
    // throws is logged as an error and the rest still run. Returns the number of calls run.
    size_t drain();

    [[nodiscard]] size_t pending() const;
    // Drops what is waiting (the engine going away).
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> calls_;
};

}  // namespace engine
