// The built game driven by its autopilot, headless, as `stunts --headless --level N --vehicle V --autopilot`:
// every level to its completion panel with the first and the last vehicle, one progress store each, checking
// what a completed level leaves stored; the phone's on-screen controls; selections that do not exist.
#include "E2eSupport.h"

#include <algorithm>

#include "data/GameConstants.h"
#include "engine/storage/SettingsStore.h"

namespace e2e {
namespace {

constexpr int kLevels = 20;
constexpr int kFreshCoins = 1000;  // a fresh install's balance

int levelReward(int level) {
    const auto doc = contentFile("templates/Level" + std::to_string(level) + ".json");
    for (const auto& c : doc["objects"][0]["components"]) {
        if (c["type"] == "LevelInfo") return c["fields"]["levelReward"].get<int>();
    }
    ADD_FAILURE() << "level " << level << " has no LevelInfo";
    return 0;
}

struct Stored {
    int coins, unlocked, earnings;
};

Stored readStore(const std::filesystem::path& dir) {
    engine::SettingsStore store;
    EXPECT_TRUE(store.open(dir));
    // Defaults as the game reads them: coins 1000, one level unlocked, no earnings.
    return {store.getInt("Coins", kFreshCoins),
            store.getInt(game::GameConstants::unlockedLevelsCountBegMul, 1), store.getInt("GameEarnings", 0)};
}

std::string autopilot(int level, int vehicle, const std::filesystem::path& dir,
                      const std::string& extra = "") {
    return "--headless --level " + std::to_string(level) + " --vehicle " + std::to_string(vehicle) +
           " --autopilot --data-dir " + dir.string() + extra;
}

class EveryLevel : public ::testing::TestWithParam<int> {};

// Levels in order, as a player unlocks them: each completion credits its reward, unlocks the next level
// and adds to the earnings.
TEST_P(EveryLevel, IsDrivenToItsCompletionPanel) {
    const int vehicle = GetParam();
    TempDir dir("vehicle" + std::to_string(vehicle));
    int coins = kFreshCoins, earnings = 0;
    for (int level = 0; level < kLevels; ++level) {
        const GameRun run = runGame(autopilot(level, vehicle, dir.path()));
        const std::string summary = "autopilot summary: completed level " + std::to_string(level) +
                                    " vehicle " + std::to_string(vehicle);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_NE(run.output.find(summary), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("scene loaded: Env" + std::to_string(level) + " (additive)"),
                  std::string::npos);
        EXPECT_NE(run.output.find("autopilot: finish reached"), std::string::npos) << run.output;

        const int reward = levelReward(level);
        coins += reward;
        earnings += reward;
        const Stored stored = readStore(dir.path());
        EXPECT_EQ(stored.coins, coins) << "level " << level;
        EXPECT_EQ(stored.unlocked, std::min(level + 2, kLevels)) << "level " << level;
        EXPECT_EQ(stored.earnings, earnings) << "level " << level;
        EXPECT_NE(run.output.find("coins " + std::to_string(coins - reward) + " -> " + std::to_string(coins)),
                  std::string::npos)
            << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(FirstAndLastVehicle, EveryLevel, ::testing::Values(0, 12),
                         [](const auto& info) { return "Vehicle" + std::to_string(info.param); });

TEST(AutopilotRun, OnAPhoneDrivesWithTheOnScreenButtons) {
    TempDir dir("phone");
    const GameRun run = runGame(autopilot(7, 3, dir.path(), " --platform android"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("autopilot summary: completed level 7 vehicle 3"), std::string::npos)
        << run.output;
    EXPECT_EQ(readStore(dir.path()).coins, kFreshCoins + levelReward(7));
}

TEST(AutopilotRun, SelectionsThatDoNotExistAreErrors) {
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"--headless --level 3 --autopilot", "--autopilot needs --level N and --vehicle V"},
        {"--headless --level -1 --vehicle 0 --autopilot", "--level expects an index"},
        {"--headless --level 20 --vehicle 0 --autopilot", "no level 20 or vehicle 0"},
        {"--headless --level 0 --vehicle 13 --autopilot", "no level 0 or vehicle 13"},
        {"--headless --level 0 --vehicle 0 --autopilot --platform tv",
         "--platform expects desktop, android or iphone"},
    };
    for (const Case& c : cases) {
        const GameRun run = runGame(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
    }
}

}  // namespace
}  // namespace e2e
