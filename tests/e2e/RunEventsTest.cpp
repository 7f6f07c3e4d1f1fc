// The run events of a real level: what the run controller and the vehicle tell, in order, as a level of the
// game's content is played through its checkpoint and finish volumes, or run out of lives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eSupport.h"
#include "core/RunEvents.h"
#include "data/RunSession.h"
#include "engine/scene/Find.h"
#include "play/LevelInfo.h"

namespace e2e {
namespace {

using namespace game;

class RunEventsTest : public GameplayScene {
protected:
    std::vector<std::string> events;
    std::vector<RunConnection> connections;

    // Connects a recorder for every run event; called on each new engine, before the level opens.
    void listen() {
        connections.clear();
        connections.push_back(runSessions().events().connect<LevelStarted>([this](const LevelStarted& e) {
            events.push_back("started " + std::to_string(e.level) + " " + std::to_string(e.vehicle));
        }));
        connections.push_back(runSessions().events().connect<CheckpointPassed>([this](const CheckpointPassed& e) {
            events.push_back("checkpoint " + std::to_string(e.index) + " of " + std::to_string(e.count));
        }));
        connections.push_back(runSessions().events().connect<VehicleReset>([this](const VehicleReset& e) {
            events.push_back("reset " + std::to_string(e.livesLeft) + (e.forced ? " forced" : ""));
        }));
        connections.push_back(runSessions().events().connect<CoinsCredited>([this](const CoinsCredited& e) {
            events.push_back("coins " + std::to_string(e.amount) + " " + coinReasonName(e.reason) + " -> " +
                             std::to_string(e.balance));
        }));
        connections.push_back(runSessions().events().connect<LevelCompleted>([this](const LevelCompleted& e) {
            events.push_back("completed " + std::to_string(e.level) + " reward " + std::to_string(e.reward));
        }));
        connections.push_back(runSessions().events().connect<LevelFailed>([this](const LevelFailed& e) {
            events.push_back("failed " + std::to_string(e.level) + " reason " + std::to_string(e.reason));
        }));
        connections.push_back(runSessions().events().connect<LevelLeft>(
            [this](const LevelLeft& e) { events.push_back("left " + std::to_string(e.level) + " for " + e.scene); }));
    }

    // Puts the vehicle into a volume, at rest, and lets the physics meet it.
    void placeCarIn(GameManager& g, const engine::Transform& volume) {
        engine::Transform& car = g.vehicleObj->transform();
        car.setPosition(volume.position());
        car.setRotation(volume.rotation());
        frames(5);
    }

    static engine::Transform& finish() {
        for (engine::Transform* t : engine::findObjectsOfType<engine::Transform>()) {
            if (t->gameObject().compareTag("EndPoint")) return *t;
        }
        throw std::runtime_error("the level has no finish");
    }
};

TEST_F(RunEventsTest, ALevelDrivenToItsFinishTellsStartCheckpointsCompletionAndReward) {
    GameManager& g = play(1, 0, engine::Platform::Desktop, [this] { listen(); });
    const int gates = g.levelInfo->checkPoints->childCount();
    ASSERT_GE(gates, 1);
    const int coins = PlayerPrefsHandler::Coins();
    const int reward = g.levelInfo->levelReward;
    placeCarIn(g, g.levelInfo->checkPoints->child(0));
    placeCarIn(g, finish());
    // The reward is credited as the completion panel counts it up, 9.5 s after the finish, behind the
    // interstitial the panel asks for (the game stands still for its 5 s).
    EXPECT_TRUE(until([&] { return game::role<game::RunRewards>(g).levelEarning == reward; }, 22));

    const std::string gate = "checkpoint 0 of " + std::to_string(gates);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "started 1 0", gate, "completed 1 reward " + std::to_string(reward),
                          "coins " + std::to_string(reward) + " level reward -> " + std::to_string(coins + reward)}));
    events.clear();
    g.Home();
    EXPECT_EQ(events, (std::vector<std::string>{"left 1 for menu"}));
}

TEST_F(RunEventsTest, ARunOutOfLivesTellsEachResetAndTheFailure) {
    GameManager& g = play(2, 0, engine::Platform::Desktop, [this] { listen(); });
    for (int i = 0; i < 4; ++i) {
        game::role<game::RunLives>(g).ResetCar(1);  // a forced reset, as the water and the crash make
        frames(20);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"started 2 0", "reset 2 forced", "reset 1 forced", "reset 0 forced",
                                                "failed 2 reason 1"}));
}

}  // namespace
}  // namespace e2e
