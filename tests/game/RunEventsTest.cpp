// Run events: delivery in connection order, connections that end with their holder or their owner object,
// listeners that connect or disconnect during a raise, and a clean list for every new engine's run sessions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/RunEvents.h"
#include "data/RunSession.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "game/support/RaiseRunEvent.h"

using namespace game;

namespace {

// Only an event's owner raises it: no one else can call raise or make a raiser.
template <class E>
concept RaisableByAnyone = requires(RunEvents& events, const E& e) {
    events.raise(e);
};
static_assert(!RaisableByAnyone<LevelStarted> && !RaisableByAnyone<CheckpointPassed> &&
              !RaisableByAnyone<CoinsCredited>);
static_assert(!std::is_default_constructible_v<RunRaiser<LevelStarted>> &&
              !std::is_default_constructible_v<RunRaiser<CoinsCredited>> &&
              !std::is_constructible_v<RunRaiser<LevelStarted>, RunEvents&> &&
              !std::is_constructible_v<RunRaiser<CoinsCredited>, RunEvents&>);

class RunEventsTest : public ::testing::Test {
protected:
    engine::Engine engine;
    RunEvents& events = engine.service<RunSessions>().events();
    std::vector<std::string> heard;

    auto record(std::string label) {
        return [this, label](const CheckpointPassed& e) { heard.push_back(label + std::to_string(e.index)); };
    }
};

TEST_F(RunEventsTest, ListenersHearEveryRaiseInTheOrderTheyConnected) {
    RunConnection a = events.connect<CheckpointPassed>(record("a"));
    RunConnection b = events.connect<CheckpointPassed>(record("b"));
    raiseRunEvent(events, CheckpointPassed{0, 2});
    raiseRunEvent(events, CheckpointPassed{1, 2});
    EXPECT_EQ(heard, (std::vector<std::string>{"a0", "b0", "a1", "b1"}));
    // Another event type has its own list.
    EXPECT_EQ(events.listenerCount<LevelFailed>(), 0u);
}

TEST_F(RunEventsTest, AConnectionEndsItsListenerWhenDroppedOrDisconnected) {
    RunConnection kept = events.connect<CheckpointPassed>(record("kept"));
    { RunConnection dropped = events.connect<CheckpointPassed>(record("dropped")); }
    RunConnection cut = events.connect<CheckpointPassed>(record("cut"));
    cut.disconnect();
    RunConnection moved = events.connect<CheckpointPassed>(record("moved"));
    RunConnection target = std::move(moved);  // the moved-from connection ends nothing
    raiseRunEvent(events, CheckpointPassed{3, 4});
    EXPECT_EQ(heard, (std::vector<std::string>{"kept3", "moved3"}));
    EXPECT_EQ(events.listenerCount<CheckpointPassed>(), 2u);
}

TEST_F(RunEventsTest, AListenerOwnedByAnObjectIsNotCalledOnceTheObjectIsDestroyed) {
    engine::GameObject* owner = engine::GameObject::create("Listener");
    events.connect<CheckpointPassed>(*owner, record("owned"));
    raiseRunEvent(events, CheckpointPassed{0, 1});
    engine::destroy(owner);
    engine.frame(1.0f / 60);  // destruction takes effect at the end of the frame
    raiseRunEvent(events, CheckpointPassed{1, 1});
    EXPECT_EQ(heard, (std::vector<std::string>{"owned0"}));
    EXPECT_EQ(events.listenerCount<CheckpointPassed>(), 0u);
}

TEST_F(RunEventsTest, ListenersMayConnectAndDisconnectWhileTheEventIsRaised) {
    RunConnection self, later, skipped;
    RunConnection first = events.connect<CheckpointPassed>([&](const CheckpointPassed& e) {
        heard.push_back("first" + std::to_string(e.index));
        if (e.index == 0) {
            skipped.disconnect();  // a listener further down is not called in this raise
            later = events.connect<CheckpointPassed>(record("later"));  // heard from the next raise on
        }
    });
    self = events.connect<CheckpointPassed>([&](const CheckpointPassed& e) {
        heard.push_back("self" + std::to_string(e.index));
        self.disconnect();
    });
    skipped = events.connect<CheckpointPassed>(record("skipped"));
    raiseRunEvent(events, CheckpointPassed{0, 1});
    raiseRunEvent(events, CheckpointPassed{1, 1});
    EXPECT_EQ(heard, (std::vector<std::string>{"first0", "self0", "first1", "later1"}));
}

TEST(RunEventsEngineTest, ANewEngineStartsWithNoListeners) {
    auto first = std::make_unique<engine::Engine>();
    engine::GameObject* owner = engine::GameObject::create("Listener");
    int calls = 0;
    runSessions().events().connect<LevelStarted>(*owner, [&](const LevelStarted&) { ++calls; });
    RunConnection held = runSessions().events().connect<LevelStarted>([&](const LevelStarted&) { ++calls; });
    first.reset();
    engine::Engine second;
    raiseRunEvent(runSessions().events(), LevelStarted{});
    EXPECT_EQ(calls, 0);
    held.disconnect();  // a connection from the old engine ends quietly
    EXPECT_EQ(runSessions().events().listenerCount<LevelStarted>(), 0u);
}

}  // namespace
