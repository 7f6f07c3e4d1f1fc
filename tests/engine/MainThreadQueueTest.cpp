// Calls posted from other threads run on the main thread at the frame's drain, in arrival order.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/MainThreadQueue.h"

using namespace engine;

TEST(MainThreadQueueTest, DrainRunsInArrivalOrderAndLeavesLaterPostsForTheNextDrain) {
    MainThreadQueue q;
    std::vector<int> seen;
    // The first call posts another one while the queue is being drained.
    q.post([&] {
        seen.push_back(1);
        q.post([&] { seen.push_back(3); });
    });
    q.post([&] { seen.push_back(2); });
    // Returns 2, not 3: the call posted during the drain stays pending. A call that posts itself
    // again therefore cannot keep one drain going forever.
    EXPECT_EQ(q.drain(), 2u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(q.pending(), 1u);
    q.drain();
    EXPECT_EQ(seen.back(), 3);
}

TEST(MainThreadQueueTest, PostsFromManyThreadsAllArriveAndAThrowDoesNotStopTheRest) {
    Log::setCapture(true);
    Log::clearCaptured();
    MainThreadQueue q;
    // A plain int is enough: the worker threads only post, and the increments run in drain on this
    // thread.
    int total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) q.post([&] { ++total; });
        });
    // Joined before the drain, so the 400 posts are already in the queue when it starts.
    for (auto& t : threads) t.join();
    q.post([] { throw std::runtime_error("handler failed"); });
    q.post([&] { ++total; });
    q.drain();
    // 4 threads with 100 posts each, plus the one queued behind the throwing call.
    EXPECT_EQ(total, 401);
    EXPECT_TRUE(Log::contains("handler failed", LogLevel::Error));
}

TEST(MainThreadQueueTest, TheFrameDrainsItAfterInput) {
    Engine engine;
    std::thread::id ranOn;
    int frameSeen = -1;
    // The thread has ended before the frame starts, so the call can only run from the queue.
    std::thread([&] {
        engine.mainThread().post([&] {
            ranOn = std::this_thread::get_id();
            frameSeen = engine.time().frameCount;
        });
    }).join();
    engine.frame(1.0f / 60);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // The frame counter has already moved from 0 to 1 when the queue is drained.
    EXPECT_EQ(frameSeen, 1);
}
