/*
 * Decodes PNG bytes on one worker thread, started by the first decode() call. Jobs pass through a
 * queue guarded by mutex_, while each job's outcome reaches the polling thread through its done_
 * flag.
 */
#include "engine/net/PictureDecoder.h"

#include <span>

namespace engine {

const std::string& DecodeJob::error() const {
    static const std::string notDone = "not decoded yet";
    return isDone() ? error_ : notDone;
}

void DecodeJob::run() {
    if (cancelled_.load(std::memory_order_acquire)) {
        error_ = "cancelled";
    } else {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes_.data());
        if (auto picture = decodePng(std::span<const uint8_t>(data, bytes_.size()), &error_, maxDimension_)) {
            image_ = std::make_shared<const Image>(std::move(*picture));
        }
    }
    // Swapping with a temporary releases the PNG buffer now, as callers may keep the job for long.
    std::string().swap(bytes_);
    // Must stay last: this release store publishes image_ and error_ to a thread that sees
    // isDone() true.
    done_.store(true, std::memory_order_release);
}

PictureDecoder::~PictureDecoder() {
    std::deque<std::shared_ptr<DecodeJob>> left;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        left.swap(queue_);
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // With the worker joined, run() here only marks each job "cancelled" and raises done_, so
    // pollers stop waiting.
    for (auto& job : left) {
        job->cancel();
        job->run();
    }
}

std::shared_ptr<DecodeJob> PictureDecoder::decode(std::string bytes, int maxDimension) {
    auto job = std::make_shared<DecodeJob>(std::move(bytes), maxDimension);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            job->cancel();
            job->run();
            return job;
        }
        queue_.push_back(job);
        if (!worker_.joinable()) worker_ = std::thread(&PictureDecoder::run, this);
    }
    wake_.notify_one();
    return job;
}

void PictureDecoder::run() {
    for (;;) {
        std::shared_ptr<DecodeJob> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping wins over queued jobs; the destructor has already taken them.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job->run();
    }
}

}  // namespace engine
