// Timed routines and scheduled calls by name, on game time.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/RoutineScheduler.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

using namespace engine;

namespace {

// Test behaviour whose counters show how far its routines got and which scheduled calls reached
// it.
class Ticker : public Behaviour {
public:
    int steps = 0;
    int calls = 0;
    int lastArg = 0;
    bool flag = false;
    float resumedAt = -1;

    static void reflect(TypeBuilder<Ticker>& b) {
        // invoke and invokeRepeating find their target by these names, so a method left out here
        // could not be scheduled.
        b.op("Tick", &Ticker::Tick).op("TickWith", &Ticker::TickWith).op("StopAll", &Ticker::StopAll);
    }
    void Tick() { ++calls; }
    // Raises the same counter as Tick; lastArg tells the two apart.
    void TickWith(int v) { ++calls, lastArg = v; }
    void StopAll() { cancelInvoke(); }

    Routine<> waitThenMark(float seconds) {
        ++steps;
        co_await WaitForSeconds(seconds);
        ++steps;
        resumedAt = Time::time();
    }
    Routine<> everyFrame() {
        // Never ends by itself. It counts one step when started and one more per frame until
        // something stops it.
        for (;;) {
            ++steps;
            co_await NextFrame();
        }
    }
    Routine<int> child() {
        // The condition reads a member of this behaviour, so a test decides when the child
        // finishes by setting the flag.
        co_await WaitUntil([this] { return flag; });
        co_return 41;
    }
    Routine<> parent() {
        int v = co_await child();
        // Adds 1 so that the expected 42 can only come from the child's 41 having been passed on.
        lastArg = v + 1;
    }
};

class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() { TypeRegistry::instance().add<Ticker>("Ticker"); }
    void SetUp() override {
        Log::setCapture(true);
        Log::clearCaptured();
        engine.time().fixedDeltaTime = 0.02f;
        // The game object owns the component. A test that destroys the object must not use this
        // pointer afterwards.
        ticker = &GameObject::create("T")->addComponent<Ticker>();
    }
    Engine engine;
    Ticker* ticker = nullptr;
};

}  // namespace

// A wait of 1 s of game time under each time scale: frames of 0.1 s real time.
struct ScaleCase {
    float scale;
    int framesUntilResumed;  // -1: never within the budget
};

class RoutineTimeScale : public RoutineTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RoutineTimeScale, WaitForSecondsFollowsGameTime) {
    const ScaleCase c = GetParam();
    engine.time().timeScale = c.scale;
    ticker->startRoutine(ticker->waitThenMark(1.0f));
    EXPECT_EQ(ticker->steps, 1);  // ran at once up to its first wait
    int frames = 0;
    // The limit of 400 frames ends the loop for scale 0, where the wait never finishes, and is
    // twice what the slowest finite case needs.
    while (ticker->steps < 2 && frames < 400) {
        engine.frame(0.1f);
        ++frames;
    }
    if (c.framesUntilResumed < 0) {
        EXPECT_EQ(ticker->steps, 1) << "stalled at time scale 0";
    } else {
        EXPECT_EQ(ticker->steps, 2);
        // At scale 1 a frame adds 0.1 s, so 1 s takes 10 frames; at 0.05 it adds 0.005 s and takes
        // 200. One frame of slack covers rounding in the summed time.
        EXPECT_NEAR(frames, c.framesUntilResumed, 1);
        EXPECT_GE(ticker->resumedAt, 1.0f - 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, RoutineTimeScale,
                         ::testing::Values(ScaleCase{1.0f, 10}, ScaleCase{0.05f, 200}, ScaleCase{0.0f, -1}));

TEST_F(RoutineTest, StopsOnDeactivationButNotOnDisable) {
    auto handle = ticker->startRoutine(ticker->everyFrame());
    engine.runFrames(3);
    // One step at the start and one for each of the three frames.
    EXPECT_EQ(ticker->steps, 4);
    ticker->setEnabled(false);
    engine.runFrames(2);
    EXPECT_EQ(ticker->steps, 6) << "disabling the behaviour leaves routines running";
    ticker->gameObject().setActive(false);
    EXPECT_FALSE(handle.isRunning());
    // Activating the object again does not bring the stopped routine back, so the count stays at
    // 6.
    ticker->gameObject().setActive(true);
    engine.runFrames(2);
    EXPECT_EQ(ticker->steps, 6);
}

TEST_F(RoutineTest, StopsOnRequestAndOnDestroy) {
    auto a = ticker->startRoutine(ticker->everyFrame());
    engine.runFrames(1);
    a.stop();
    engine.runFrames(2);
    // One step at the start and one in the single frame before the stop; the two frames after it
    // add nothing.
    EXPECT_EQ(ticker->steps, 2);
    ticker->startRoutine(ticker->everyFrame());
    destroy(&ticker->gameObject());
    engine.runFrames(2);
    EXPECT_EQ(engine.routines().runningCount(), 0);
}

TEST_F(RoutineTest, AwaitsAnotherRoutineWithItsResult) {
    ticker->startRoutine(ticker->parent());
    engine.runFrames(3);
    // Still 0 because the parent is suspended until its child returns.
    EXPECT_EQ(ticker->lastArg, 0);
    ticker->flag = true;
    // One frame is enough for the child to see the flag and return, and for the parent to carry on
    // with the result.
    engine.runFrames(1);
    EXPECT_EQ(ticker->lastArg, 42);
}

TEST_F(RoutineTest, RefusedOnInactiveObject) {
    ticker->gameObject().setActive(false);
    auto h = ticker->startRoutine(ticker->everyFrame());
    EXPECT_FALSE(h.isRunning());
    // Refused before the body begins: even the step ahead of the first wait does not run.
    EXPECT_EQ(ticker->steps, 0);
    EXPECT_TRUE(Log::contains("inactive", LogLevel::Error));
}

TEST_F(RoutineTest, ScheduledCallRunsWhileInactiveAndEndsWithDestruction) {
    // First call after 0.5 s, then one each 0.5 s. 61 frames of 1/60 s reach about 1.017 s, which
    // covers the calls at 0.5 and 1.0. Unlike a routine, the schedule survives deactivation.
    ticker->invokeRepeating("Tick", 0.5f, 0.5f);
    ticker->gameObject().setActive(false);
    engine.runFrames(61, 1.0f / 60.0f);  // just over 1 s
    EXPECT_EQ(ticker->calls, 2);
    destroy(&ticker->gameObject());
    engine.runFrames(120);
    EXPECT_EQ(engine.routines().runningCount(), 0);
    // A fresh object of the same type must not receive calls that were scheduled on the destroyed
    // one.
    Ticker* other = &GameObject::create("U")->addComponent<Ticker>();
    engine.runFrames(1);
    EXPECT_EQ(other->calls, 0);
}

TEST_F(RoutineTest, ScheduledCallsByNameWithArgumentsAndCancel) {
    ticker->invoke("TickWith", 0.2f, 7);
    ticker->invoke("Tick", 1.0f);
    EXPECT_TRUE(ticker->isInvoking("Tick"));
    engine.runFrames(13);  // 0.216 s
    // The one call is TickWith, due at 0.2 s; Tick is due at 1 s and still waiting.
    EXPECT_EQ(ticker->calls, 1);
    EXPECT_EQ(ticker->lastArg, 7);
    ticker->cancelInvoke("Tick");
    // Runs on to about 1.2 s, past the moment when the cancelled Tick was due.
    engine.runFrames(60);
    EXPECT_EQ(ticker->calls, 1);
    ticker->invoke("NoSuchOperation", 0.1f);
    // No frame has run since invoke, so the unknown name is reported by the call itself and not
    // when it would fall due.
    EXPECT_TRUE(Log::contains("NoSuchOperation", LogLevel::Error));
}

TEST_F(RoutineTest, ScheduledCallsStallAtTimeScaleZero) {
    ticker->invoke("Tick", 0.1f);
    engine.time().timeScale = 0;
    engine.runFrames(60);
    EXPECT_EQ(ticker->calls, 0);
    engine.time().timeScale = 1;
    // 0.1 s is six frames of 1/60 s; the seventh leaves room for rounding. The 60 frames at scale
    // 0 counted for nothing.
    engine.runFrames(7);
    EXPECT_EQ(ticker->calls, 1);
}

TEST_F(RoutineTest, AScheduledCallCancelledByOneDueInTheSameFrameDoesNotRun) {
    struct Case {
        const char* first;
        const char* second;
        int calls;
    };
    // Both fall due in the same frame; they run in the order they were scheduled.
    const Case cases[] = {{"StopAll", "Tick", 0}, {"Tick", "StopAll", 1}};
    for (const Case& c : cases) {
        // Both cases share one behaviour, so the count left by the first would spoil the second.
        ticker->calls = 0;
        ticker->invoke(c.first, 0.1f);
        // StopAll cancels by leaving out the name, so it also has to reach a call already due in
        // this frame. Scheduled first it leaves 0 calls of Tick, scheduled second it comes too
        // late and leaves 1.
        ticker->invoke(c.second, 0.1f);
        engine.runFrames(30);
        EXPECT_EQ(ticker->calls, c.calls) << c.first << " then " << c.second;
        EXPECT_FALSE(ticker->isInvoking("Tick"));
    }
}
