// The analytics file of real level runs over the game's own content: the launch scene's services, then
// "GamePlay"; a level driven to its finish and one run out of lives, in this process and through the built
// game's autopilot. Each run keeps its data in a folder of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "E2eSupport.h"
#include "engine/scene/Find.h"
#include "platform/analytics/AnalyticsClient.h"
#include "play/LevelInfo.h"
#include "services/GameAnalyticsController.h"

namespace e2e {
namespace {

// "start LevelNo2" for each line of the file; every line must carry the three levels and a time.
std::vector<std::string> progressionLines(const std::filesystem::path& dataDir) {
    std::vector<std::string> out;
    std::ifstream in(dataDir / "analytics" / "events.jsonl");
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_TRUE(j["time"].is_string()) << line;
        EXPECT_EQ(j["category"], "progression") << line;
        EXPECT_EQ(j["progression"][0], "ModeNo0") << line;
        EXPECT_EQ(j["progression"][1], "EnvironmentNo0") << line;
        out.push_back(j["status"].get<std::string>() + " " + j["progression"][2].get<std::string>());
    }
    return out;
}

class AnalyticsFileTest : public ::testing::Test {
protected:
    AnalyticsFileTest() {
        game::registerGameTypes();
        engine::Log::setConsole(false);
        engine::Log::setCapture(true);
        engine::Log::clearCaptured();
    }
    ~AnalyticsFileTest() override { engine_.reset(); }

    game::GameManager& play(int level) {
        engine::EngineOptions options;
        options.contentDir = kContent;
        options.dataDir = data_.path();
        engine_ = std::make_unique<engine::Engine>(options);
        engine::PlayerPrefs::setInt("currentLevel", level);
        game::PlayerPrefsHandler::CurrentVehicle(0);
        EXPECT_NE(engine_->scenes().openScene("Launch"), nullptr);
        frames(1);  // the launch scene's first frame: the services start
        EXPECT_NE(game::GameAnalyticsController::instance.get(), nullptr) << "the launch scene carries analytics";
        // Then "GamePlay", unless the launch scene went on to it by itself.
        if (!game::GameManager::Instance()) EXPECT_NE(engine_->scenes().openScene("GamePlay"), nullptr);
        game::GameManager* g = game::GameManager::Instance();
        if (!g) throw std::runtime_error("GamePlay opened without a GameManager");
        EXPECT_TRUE(engine_->runUntil([&] { return !g->assetsAreaLoading->activeInHierarchy(); }, 60, kFrame));
        return *g;
    }
    void frames(int n) { engine_->runFrames(n, kFrame); }

    TempDir data_{"analytics-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(AnalyticsFileTest, ALevelDrivenToItsFinishIsOneStartAndOneCompletion) {
    game::GameManager& g = play(1);
    for (engine::Transform* t : engine::findObjectsOfType<engine::Transform>()) {
        if (!t->gameObject().compareTag("EndPoint")) continue;
        g.vehicleObj->transform().setPosition(t->position());
        g.vehicleObj->transform().setRotation(t->rotation());
        break;
    }
    frames(5);
    ASSERT_TRUE(g.isGameOver) << "the finish was reached";
    frames(12 * 60);  // past the completion panel, which the run controller reports again
    EXPECT_EQ(progressionLines(data_.path()), (std::vector<std::string>{"start LevelNo1", "complete LevelNo1"}));
}

TEST_F(AnalyticsFileTest, ARunOutOfLivesIsAStartAndAFailureOneSecondLater) {
    game::GameManager& g = play(0);
    for (int i = 0; i < 4; ++i) {
        game::role<game::RunLives>(g).ResetCar(1);
        frames(20);
    }
    ASSERT_TRUE(g.isGameOver);
    EXPECT_EQ(progressionLines(data_.path()), (std::vector<std::string>{"start LevelNo0"})) << "not yet";
    frames(70);
    EXPECT_EQ(progressionLines(data_.path()), (std::vector<std::string>{"start LevelNo0", "fail LevelNo0"}));
}

TEST_F(AnalyticsFileTest, TheBuiltGamesAutopilotRunLeavesItsStartAndCompletionInTheDataFolder) {
    const GameRun run = runGame("--headless --level 2 --vehicle 0 --autopilot --data-dir " + data_.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(progressionLines(data_.path()), (std::vector<std::string>{"start LevelNo2", "complete LevelNo2"}));
}

}  // namespace
}  // namespace e2e
