#pragma once
// Downloaded pictures are decoded on a worker thread, never on the frame: a small PNG can declare a
// picture of hundreds of megabytes. Each job carries its own side limit; the frame polls the job, or a
// routine waits for it:
//
//   auto job = Engine::current().pictures().decode(std::move(bytes), 512);
//   std::shared_ptr<const Image> image = co_await WaitForDecode(job);

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/formats/Png.h"
#include "engine/frame/Routine.h"

namespace engine {

class DecodeJob {
public:
    DecodeJob(std::string bytes, int maxDimension) : bytes_(std::move(bytes)), maxDimension_(maxDimension) {}
    DecodeJob(const DecodeJob&) = delete;
    DecodeJob& operator=(const DecodeJob&) = delete;

    [[nodiscard]] bool isDone() const noexcept { return done_.load(std::memory_order_acquire); }
    // Valid once isDone(): the picture, or nullptr with the reason in error().
    [[nodiscard]] std::shared_ptr<const Image> image() const { return isDone() ? image_ : nullptr; }
    [[nodiscard]] const std::string& error() const;
    // Asked by the frame; a job not yet started is dropped unread.
    void cancel() noexcept { cancelled_.store(true, std::memory_order_release); }

private:
    friend class PictureDecoder;
    void run();

    std::string bytes_;
    const int maxDimension_;
    std::shared_ptr<const Image> image_;
    std::string error_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> done_{false};
};

// One worker; jobs run in the order they were asked for. Destroying the decoder finishes the job under
// way, ends the waiting ones as "cancelled" and joins the worker.
class PictureDecoder {
public:
    PictureDecoder() = default;
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    [[nodiscard]] std::shared_ptr<DecodeJob> decode(std::string bytes, int maxDimension);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

// Waits for a job inside a routine and yields its picture (nullptr: see the job's error()). A routine
// stopped while it waits cancels a job that has not started.
class DecodeAwaiter {
public:
    explicit DecodeAwaiter(std::shared_ptr<DecodeJob> job) : job_(std::move(job)) {}
    DecodeAwaiter(DecodeAwaiter&&) = default;
    ~DecodeAwaiter() {
        if (job_ && !job_->isDone()) job_->cancel();
    }

    bool await_ready() const noexcept { return !job_ || job_->isDone(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto job = job_;
        detail::suspendTask(detail::taskOf(h), h, detail::WaitKind::Until, 0, [job] { return job->isDone(); });
    }
    std::shared_ptr<const Image> await_resume() const { return job_ ? job_->image() : nullptr; }

private:
    std::shared_ptr<DecodeJob> job_;
};

[[nodiscard]] inline DecodeAwaiter WaitForDecode(std::shared_ptr<DecodeJob> job) {
    return DecodeAwaiter(std::move(job));
}

}  // namespace engine
