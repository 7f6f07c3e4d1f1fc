// Run events: delivery in connection order, connections that end with their holder or their owner object,
// listeners that connect or disconnect during a raise, and a clean list for every new engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/RunEvents.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "game/support/RaiseRunEvent.h"

using namespace game;

namespace {

// Only an event's owner raises it: no one else can call raise or make a raiser.
template <class E>
concept RaisableByAnyone = requires(const E& e) {
    RunEvent<E>::raise(e);
};
static_assert(!RaisableByAnyone<LevelStarted> && !RaisableByAnyone<CheckpointPassed> &&
              !RaisableByAnyone<CoinsCredited>);
static_assert(!std::is_default_constructible_v<RunRaiser<LevelStarted>> &&
              !std::is_default_constructible_v<RunRaiser<CoinsCredited>>);

class RunEventsTest : public ::testing::Test {
protected:
    engine::Engine engine;
    std::vector<std::string> heard;

    auto record(std::string label) {
        return [this, label](const CheckpointPassed& e) { heard.push_back(label + std::to_string(e.index)); };
    }
};

TEST_F(RunEventsTest, ListenersHearEveryRaiseInTheOrderTheyConnected) {
    RunConnection a = RunEvent<CheckpointPassed>::connect(record("a"));
    RunConnection b = RunEvent<CheckpointPassed>::connect(record("b"));
    raiseRunEvent(CheckpointPassed{0, 2});
    raiseRunEvent(CheckpointPassed{1, 2});
    EXPECT_EQ(heard, (std::vector<std::string>{"a0", "b0", "a1", "b1"}));
    // Another event type has its own list.
    EXPECT_EQ(RunEvent<LevelFailed>::listenerCount(), 0u);
}

TEST_F(RunEventsTest, AConnectionEndsItsListenerWhenDroppedOrDisconnected) {
    RunConnection kept = RunEvent<CheckpointPassed>::connect(record("kept"));
    { RunConnection dropped = RunEvent<CheckpointPassed>::connect(record("dropped")); }
    RunConnection cut = RunEvent<CheckpointPassed>::connect(record("cut"));
    cut.disconnect();
    RunConnection moved = RunEvent<CheckpointPassed>::connect(record("moved"));
    RunConnection target = std::move(moved);  // the moved-from connection ends nothing
    raiseRunEvent(CheckpointPassed{3, 4});
    EXPECT_EQ(heard, (std::vector<std::string>{"kept3", "moved3"}));
    EXPECT_EQ(RunEvent<CheckpointPassed>::listenerCount(), 2u);
}

TEST_F(RunEventsTest, AListenerOwnedByAnObjectIsNotCalledOnceTheObjectIsDestroyed) {
    engine::GameObject* owner = engine::GameObject::create("Listener");
    RunEvent<CheckpointPassed>::connect(*owner, record("owned"));
    raiseRunEvent(CheckpointPassed{0, 1});
    engine::destroy(owner);
    engine.frame(1.0f / 60);  // destruction takes effect at the end of the frame
    raiseRunEvent(CheckpointPassed{1, 1});
    EXPECT_EQ(heard, (std::vector<std::string>{"owned0"}));
    EXPECT_EQ(RunEvent<CheckpointPassed>::listenerCount(), 0u);
}

TEST_F(RunEventsTest, ListenersMayConnectAndDisconnectWhileTheEventIsRaised) {
    RunConnection self, later, skipped;
    RunConnection first = RunEvent<CheckpointPassed>::connect([&](const CheckpointPassed& e) {
        heard.push_back("first" + std::to_string(e.index));
        if (e.index == 0) {
            skipped.disconnect();  // a listener further down is not called in this raise
            later = RunEvent<CheckpointPassed>::connect(record("later"));  // heard from the next raise on
        }
    });
    self = RunEvent<CheckpointPassed>::connect([&](const CheckpointPassed& e) {
        heard.push_back("self" + std::to_string(e.index));
        self.disconnect();
    });
    skipped = RunEvent<CheckpointPassed>::connect(record("skipped"));
    raiseRunEvent(CheckpointPassed{0, 1});
    raiseRunEvent(CheckpointPassed{1, 1});
    EXPECT_EQ(heard, (std::vector<std::string>{"first0", "self0", "first1", "later1"}));
}

TEST(RunEventsEngineTest, ANewEngineStartsWithNoListeners) {
    auto first = std::make_unique<engine::Engine>();
    engine::GameObject* owner = engine::GameObject::create("Listener");
    int calls = 0;
    RunEvent<LevelStarted>::connect(*owner, [&](const LevelStarted&) { ++calls; });
    RunConnection held = RunEvent<LevelStarted>::connect([&](const LevelStarted&) { ++calls; });
    first.reset();
    engine::Engine second;
    raiseRunEvent(LevelStarted{});
    EXPECT_EQ(calls, 0);
    held.disconnect();  // a connection from the old engine ends quietly
    EXPECT_EQ(RunEvent<LevelStarted>::listenerCount(), 0u);
}

}  // namespace
