// The built game driven by its autopilot, headless, as `stunts --headless --level N --vehicle V --autopilot`:
// every level to its completion panel with the first and the last vehicle, one progress store each, checking
// what a completed level leaves stored and what the run collected and did on the way (stars, nitro, air
// score, flights, shooting stops); the phone's on-screen controls; selections that do not exist.
#include "E2eSupport.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <vector>

#include "data/GameConstants.h"
#include "engine/storage/SettingsStore.h"

namespace e2e {
namespace {

constexpr int kLevels = 20;
constexpr int kFreshCoins = 1000;  // a fresh install's balance

int levelReward(int level) {
    const auto doc = loadedContent("templates/Level" + std::to_string(level) + ".json");
    for (const auto& c : doc["objects"][0]["components"]) {
        if (c["type"] == "LevelInfo") return c["fields"]["levelReward"].get<int>();
    }
    ADD_FAILURE() << "level " << level << " has no LevelInfo";
    return 0;
}

// What a level's template holds for the run: its forced flights and shooting areas.
struct Stunts {
    int flights = 0, shootingAreas = 0;
};

Stunts levelStunts(int level) {
    Stunts s;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        for (const auto& c : o.value("components", nlohmann::json::array())) {
            if (c["type"] != "OnTriggerReation") continue;
            const int action = c["fields"].value("action", 0);
            s.flights += action == 3 || action == 5;
            s.shootingAreas += action == 9;
        }
        for (const auto& child : o.value("children", nlohmann::json::array())) walk(child);
    };
    walk(loadedContent("templates/Level" + std::to_string(level) + ".json")["objects"][0]);
    return s;
}

// The numbers of the run's summary line.
struct Summary {
    int coinsBefore = -1, coinsAfter = -1, livesUsed = -1, stars = -1, starsOnCourse = -1, air = -1;
    double nitro = -1;
};

Summary summaryOf(const std::string& output) {
    Summary s;
    const auto at = output.find("coins ", output.find("autopilot summary:"));
    if (at != std::string::npos) {
        std::sscanf(output.c_str() + at, "coins %d -> %d, lives used %d, stars %d of %d, nitro %lf s, longest air %dm",
                    &s.coinsBefore, &s.coinsAfter, &s.livesUsed, &s.stars, &s.starsOnCourse, &s.nitro, &s.air);
    }
    return s;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Bullets fired in each shooting stop, from its "drives on ... after N shots" line.
std::vector<int> shotsPerStop(const std::string& output) {
    std::vector<int> shots;
    for (auto at = output.find("autopilot: drives on at"); at != std::string::npos;
         at = output.find("autopilot: drives on at", at + 1)) {
        double t = 0;
        int n = -1;
        std::sscanf(output.c_str() + at, "autopilot: drives on at %lf s after %d shots", &t, &n);
        shots.push_back(n);
    }
    return shots;
}

struct Stored {
    int coins, unlocked, earnings;
};

Stored readStore(const std::filesystem::path& dir) {
    engine::SettingsStore store;
    EXPECT_TRUE(store.open(dir));
    // Defaults as the game reads them: coins 1000, one level unlocked, no earnings.
    return {store.getInt("Coins", kFreshCoins), store.getInt(game::GameConstants::unlockedLevelsCountBegMul, 1),
            store.getInt("GameEarnings", 0)};
}

// The saved progress of a player who owns what a run needs: a run with a locked level or an unbought vehicle
// is a trial that saves nothing.
void ownProgress(const std::filesystem::path& dir, int unlockedLevels, int vehicle) {
    engine::SettingsStore store;
    ASSERT_TRUE(store.open(dir));
    store.setInt(game::GameConstants::unlockedLevelsCountBegMul, unlockedLevels);
    store.setInt("Vehicle" + std::to_string(vehicle), 1);
    ASSERT_TRUE(store.commit());
}

std::string autopilot(int level, int vehicle, const std::filesystem::path& dir, const std::string& extra = "") {
    return "--headless --level " + std::to_string(level) + " --vehicle " + std::to_string(vehicle) +
           " --autopilot --data-dir " + dir.string() + extra;
}

class EveryLevel : public ::testing::TestWithParam<int> {};

// Levels in order, as a player unlocks them: each completion credits its reward and the stars collected,
// unlocks the next level and adds the reward to the earnings. Every flight of the course carries the vehicle
// and every shooting area stops it to shoot.
TEST_P(EveryLevel, IsDrivenToItsCompletionPanel) {
    const int vehicle = GetParam();
    TempDir dir("vehicle" + std::to_string(vehicle));
    ownProgress(dir.path(), 1, vehicle);
    int coins = kFreshCoins, earnings = 0;
    for (int level = 0; level < kLevels; ++level) {
        const GameRun run = runGame(autopilot(level, vehicle, dir.path()));
        const std::string completed =
            "autopilot summary: completed level " + std::to_string(level) + " vehicle " + std::to_string(vehicle);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_NE(run.output.find(completed), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("scene loaded: Env" + std::to_string(level) + " (additive)"), std::string::npos);
        EXPECT_NE(run.output.find("autopilot: finish reached"), std::string::npos) << run.output;

        const Summary summary = summaryOf(run.output);
        EXPECT_GT(summary.stars, 0) << run.output;
        EXPECT_LE(summary.stars, summary.starsOnCourse);
        EXPECT_GT(summary.nitro, 0) << "the nitro key never burned";
        const Stunts stunts = levelStunts(level);
        if (level > 0) {
            EXPECT_GT(summary.air, 0) << "no counted jump";
        }
        // A reset before a flight drives it again.
        const int flown = count(run.output, "autopilot: forced flight at");
        EXPECT_TRUE(summary.livesUsed == 0 ? flown == stunts.flights : flown >= stunts.flights) << run.output;
        EXPECT_EQ(count(run.output, "autopilot: shooting stop at"), stunts.shootingAreas) << run.output;
        for (int shots : shotsPerStop(run.output)) EXPECT_GT(shots, 0) << "the held fire button fired nothing";

        const int reward = levelReward(level);
        const int before = coins;
        coins += reward + 100 * summary.stars;
        earnings += reward;
        const Stored stored = readStore(dir.path());
        EXPECT_EQ(stored.coins, coins) << "level " << level;
        EXPECT_EQ(stored.unlocked, std::min(level + 2, kLevels)) << "level " << level;
        EXPECT_EQ(stored.earnings, earnings) << "level " << level;
        EXPECT_EQ(summary.coinsBefore, before);
        EXPECT_EQ(summary.coinsAfter, coins);
    }
}

INSTANTIATE_TEST_SUITE_P(FirstAndLastVehicle, EveryLevel, ::testing::Values(0, 12),
                         [](const auto& info) { return "Vehicle" + std::to_string(info.param); });

// The nitro and fire buttons by touch too; on a shooting level the pedals come back by themselves, as the
// phone hides them while the vehicle is held to shoot.
TEST(AutopilotRun, OnAPhoneDrivesWithTheOnScreenButtons) {
    for (int level : {2, 7}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TempDir dir("phone" + std::to_string(level));
        ownProgress(dir.path(), level + 1, 3);
        const GameRun run = runGame(autopilot(level, 3, dir.path(), " --platform android"));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("autopilot summary: completed level " + std::to_string(level) + " vehicle 3"),
                  std::string::npos)
            << run.output;
        const Summary summary = summaryOf(run.output);
        EXPECT_GT(summary.stars, 0);
        EXPECT_GT(summary.nitro, 0) << "the nitro button never burned";
        EXPECT_EQ(readStore(dir.path()).coins, kFreshCoins + levelReward(level) + 100 * summary.stars);
        for (int shots : shotsPerStop(run.output)) EXPECT_GT(shots, 0) << "the fire button fired nothing";
        EXPECT_EQ(shotsPerStop(run.output).size(), static_cast<size_t>(levelStunts(level).shootingAreas));
    }
}

// Games started together on one data directory: one at a time writes it, every other one says that its
// progress will not be saved, and what the writers earned adds up in the store. Nothing is lost silently.
TEST(AutopilotRun, GamesSharingADataDirectoryLoseNothingSilently) {
    TempDir dir("shared");
    int stored = kFreshCoins;
    int notSaved = 0;
    for (int round = 0; round < 4; ++round) {
        std::vector<std::future<GameRun>> runs;
        // Level 0, which a fresh store has unlocked: a locked level is played as a trial and never saved.
        for (int i = 0; i < 3; ++i)
            runs.push_back(std::async(std::launch::async, [&] { return runGame(autopilot(0, 0, dir.path())); }));
        int earned = 0;
        for (auto& future : runs) {
            const GameRun run = future.get();
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const Summary summary = summaryOf(run.output);
            const bool said = run.output.find("progress will not be saved") != std::string::npos ||
                              run.output.find("keeping settings in memory only") != std::string::npos;
            // A writer starts after the one before it let go of the directory, so it plays on its total.
            if (said)
                ++notSaved;
            else
                earned += summary.coinsAfter - summary.coinsBefore;
        }
        stored += earned;
        EXPECT_EQ(readStore(dir.path()).coins, stored) << "round " << round;
    }
    std::printf("%d of 12 shared runs played without saving, each saying so\n", notSaved);
}

// The game ends a headless run without taking its scenes apart, once the settings are saved: the store is
// closed (its write-ahead log folded in and removed) and a second run starts from what the first stored.
TEST(AutopilotRun, EndsWithItsSettingsSavedAndClosed) {
    TempDir dir("closed");
    const GameRun first = runGame(autopilot(0, 0, dir.path()));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.db-wal")) << "the store was not closed";
    const Summary one = summaryOf(first.output);
    const Stored stored = readStore(dir.path());
    EXPECT_EQ(stored.coins, one.coinsAfter);
    EXPECT_EQ(stored.unlocked, 2);
    const GameRun second = runGame(autopilot(0, 0, dir.path()));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(summaryOf(second.output).coinsBefore, one.coinsAfter);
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
        {"--headless --level 0 --vehicle 0 --autopilot --platform tv", "--platform expects desktop, android or iphone"},
    };
    for (const Case& c : cases) {
        const GameRun run = runGame(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
    }
}

}  // namespace
}  // namespace e2e
