// Saved progress: the game keeps the player's progress in the default data directory, a second run sees
// what the first earned, --level does not write what the player has not earned, and the play-through goes
// from a fresh install through the menus and all twenty levels.
#include <fstream>
#include <regex>

#include "E2eSupport.h"
#include "data/GameConstants.h"
#include "engine/storage/SettingsStore.h"

namespace e2e {
namespace {

// `stunts` as a player starts it: no --data-dir, with XDG_DATA_HOME pointing at `dataHome`.
GameRun runAtHome(const std::filesystem::path& dataHome, const std::string& args) {
    return runGame("--data-dir-default " + args, dataHome);
}

struct Progress {
    int coins, unlocked, vehicle1;
};

Progress progressIn(const std::filesystem::path& dir) {
    engine::SettingsStore store;
    EXPECT_TRUE(store.open(dir)) << dir;
    return {store.getInt("Coins", -1), store.getInt(game::GameConstants::unlockedLevelsCountBegMul, 1),
            store.getInt("Vehicle1", 0)};
}

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SavedProgress, TheSecondRunSeesWhatTheFirstEarned) {
    TempDir home("home");
    const auto dir = home.path() / "stunts";
    const GameRun first = runAtHome(home.path(), "--headless --level 0 --vehicle 0 --autopilot");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("progress is kept in " + dir.string()), std::string::npos) << first.output;
    const Progress after = progressIn(dir);
    EXPECT_GT(after.coins, 0);
    EXPECT_EQ(after.unlocked, 2);

    // Level 1 is now unlocked: the second run plays it and saves it, starting from the first run's coins.
    const GameRun second = runAtHome(home.path(), "--headless --level 1 --vehicle 0 --autopilot");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("coins " + std::to_string(after.coins) + " -> "), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("for this run only"), std::string::npos) << second.output;
    EXPECT_EQ(progressIn(dir).unlocked, 3);
    EXPECT_GT(progressIn(dir).coins, after.coins);
}

TEST(SavedProgress, ALockedLevelOrAnUnboughtVehicleIsPlayedWithoutSaving) {
    TempDir dir("trial");
    const GameRun run = runGame("--headless --level 3 --vehicle 1 --autopilot --data-dir " + dir.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("level 3 is still locked (1 unlocked) and vehicle 1 is not bought; playing it for "
                              "this run only"),
              std::string::npos)
        << run.output;
    const Progress p = progressIn(dir.path());
    EXPECT_EQ(p.unlocked, 1);
    EXPECT_EQ(p.vehicle1, 0);
    EXPECT_EQ(p.coins, -1) << "the trial's coins were saved";
}

TEST(SavedProgress, AFolderThatCannotBeMadeKeepsProgressInMemory) {
    TempDir dir("blocked");
    const auto file = dir.path() / "file";
    std::ofstream(file) << "not a folder";
    const GameRun run = runGame("--headless --frames 5 --data-dir " + (file / "stunts").string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("settings: cannot create"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("it is kept in memory for this run only"), std::string::npos) << run.output;
}

TEST(SavedProgress, HelpSaysWhereProgressIsKept) {
    TempDir home("help");
    const GameRun run = runAtHome(home.path(), "--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("now " + (home.path() / "stunts").string()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(":memory:"), std::string::npos);
}

TEST(PlayThrough, GoesFromAFreshInstallThroughTheMenusAndEveryLevel) {
    TempDir dir("play-through");
    // The simulated ad networks at full fill: every request the content makes finds an ad.
    std::ofstream(dir.path() / "ad_networks.json") << R"({"admob": {"fillRate": 1}, "unetwork": {"fillRate": 1}})";
    const GameRun run = runGame("--headless --play-through --data-dir " + dir.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* step : {"play-through: launch scene: the loading screen", "play-through: menu opened: 1000 coins",
                             "play-through: privacy policy accepted", "play-through: daily prize claimed: day 1",
                             "play-through: vehicle 1 bought", "play-through: level 0 chosen",
                             "play-through: level 19 completed", "play-through: rate prompt closed"}) {
        EXPECT_NE(run.output.find(step), std::string::npos) << step << "\n" << run.output;
    }
    EXPECT_EQ(occurrences(run.output, "scene loaded: menu"), 6) << "the launch, and Home after every fourth level";
    EXPECT_EQ(occurrences(run.output, "autopilot summary"), 0);
    EXPECT_NE(run.output.find("play-through: summary: 20 of 20 levels completed, 20 unlocked"), std::string::npos)
        << run.output;
    // The end panels showed interstitials, at most one in three minutes (twenty levels and their panels are
    // about a quarter of an hour of game time), and each double-reward video shown was paid, once.
    std::smatch ads;
    ASSERT_TRUE(std::regex_search(run.output, ads,
                                  std::regex(R"(ads shown (\d+) \(interstitial (\d+), rewarded (\d+), )"
                                             R"(rewarded interstitial (\d+)\), rewards paid (\d+))")))
        << run.output;
    EXPECT_GE(std::stoi(ads[2]), 1) << ads[0];
    EXPECT_LE(std::stoi(ads[2]), 6) << ads[0];
    EXPECT_GE(std::stoi(ads[3]), 1) << ads[0];
    EXPECT_EQ(std::stoi(ads[5]), std::stoi(ads[3]) + std::stoi(ads[4])) << ads[0];
    EXPECT_EQ(occurrences(run.output, "double-reward video watched"), std::stoi(ads[3]));
    // Nothing that opens an address was pressed.
    EXPECT_EQ(run.output.find("open url"), std::string::npos);
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    const Progress p = progressIn(dir.path());
    EXPECT_EQ(p.unlocked, 20);
    EXPECT_EQ(p.vehicle1, 1);
}

}  // namespace
}  // namespace e2e
