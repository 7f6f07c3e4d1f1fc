#pragma once
// The thread an ad SDK delivers its callbacks on. Real SDKs call back from threads of their own; so does
// this one. Its clock is the engine's: every frame the main thread hands it the time and waits while it
// runs what has fallen due, so a run stays repeatable while each callback still comes from this thread.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class SdkThread {
public:
    SdkThread();
    SdkThread(const SdkThread&) = delete;
    SdkThread& operator=(const SdkThread&) = delete;
    ~SdkThread();  // drops what has not run and joins the thread

    // Any thread: runs `task` on the SDK thread once the clock reaches `due` (seconds on the engine's
    // unscaled clock). Tasks due at the same moment run in the order they were scheduled.
    void at(double due, std::function<void()> task);

    // Main thread: lets every task due by `now` run, including those they schedule for no later than
    // `now`, and returns when they have run.
    void advance(double now);

    // The clock as the last advance set it; what a task reads as "now".
    [[nodiscard]] double now() const;
    [[nodiscard]] bool onThisThread() const noexcept;
    [[nodiscard]] size_t waiting() const;  // tasks not yet run

    // Any thread: runs `task` on a stray thread of the SDK's, beside the game's frames (some SDK callbacks
    // come from threads nobody schedules). settle() waits for every stray thread started so far.
    void stray(std::function<void()> task);
    void settle();

private:
    struct Task {
        double due;
        uint64_t order;
        std::function<void()> run;
    };
    struct Later {
        bool operator()(const Task& a, const Task& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };

    void loop();
    [[nodiscard]] bool hasDueLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the thread: the clock moved or work arrived
    std::condition_variable idle_;  // the main thread: nothing due is left
    std::priority_queue<Task, std::vector<Task>, Later> tasks_;
    uint64_t nextOrder_ = 0;
    double now_ = -1e300;
    bool open_ = false;     // an advance is waiting: tasks run only then, never beside the frame
    bool running_ = false;  // a task is running on the thread
    bool stop_ = false;
    std::thread thread_;
    std::mutex strayMutex_;
    std::vector<std::thread> strays_;
};

}  // namespace platform
