#include "platform/ads/SdkThread.h"

#include <exception>
#include <string>

#include "engine/base/Log.h"

namespace platform {

SdkThread::SdkThread() : thread_([this] { loop(); }) {}

SdkThread::~SdkThread() {
    settle();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Dropped outside the lock: a task's captures may do work as they go.
    std::priority_queue<Task, std::vector<Task>, Later> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(tasks_);
}

void SdkThread::at(double due, std::function<void()> task) {
    if (!task) return;
    bool advancing = false;
    {
        std::lock_guard lock(mutex_);
        tasks_.push(Task{due, nextOrder_++, std::move(task)});
        advancing = open_;
    }
    // Tasks run only inside an advance, which wakes the thread itself; outside one a wake-up is wasted.
    if (advancing) wake_.notify_all();
}

void SdkThread::advance(double now) {
    std::unique_lock lock(mutex_);
    if (now > now_) now_ = now;
    // Nothing due, nothing to wait for: waking the thread every frame for nothing cost two context
    // switches a frame for each SDK, a third of a headless level run's time on one core.
    if (!running_ && !hasDueLocked()) return;
    open_ = true;
    wake_.notify_all();
    idle_.wait(lock, [this] { return stop_ || (!running_ && !hasDueLocked()); });
    open_ = false;
}

double SdkThread::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool SdkThread::onThisThread() const noexcept { return std::this_thread::get_id() == thread_.get_id(); }

size_t SdkThread::waiting() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

bool SdkThread::hasDueLocked() const { return !tasks_.empty() && tasks_.top().due <= now_; }

void SdkThread::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (open_ && hasDueLocked()); });
        if (stop_) break;
        Task task = tasks_.top();
        tasks_.pop();
        running_ = true;
        lock.unlock();
        try {
            task.run();
        } catch (const std::exception& e) {
            engine::Log::error(std::string("ad SDK thread: a callback failed: ") + e.what());
        }
        task.run = nullptr;  // its captures go on this thread, outside the lock
        lock.lock();
        running_ = false;
        if (!hasDueLocked()) idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
}

void SdkThread::stray(std::function<void()> task) {
    std::lock_guard lock(strayMutex_);
    strays_.emplace_back(std::move(task));
}

void SdkThread::settle() {
    std::vector<std::thread> strays;
    {
        std::lock_guard lock(strayMutex_);
        strays.swap(strays_);
    }
    for (std::thread& t : strays) t.join();
}

}  // namespace platform
