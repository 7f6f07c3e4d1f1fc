// The ghost in the window: the best run of level 1 (the autopilot's, kept by a headless run) drives as a
// see-through car beside the player's, and the same frames with the ghost switched off show none of it.
// The run is played by frames with a fixed frame time, so the two pictures differ only by the ghost.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "desktop/support/GameProcess.h"
#include "engine/storage/SettingsStore.h"
#include "replay/ReplayFile.h"

using namespace desktop_test;

namespace {

void store(const std::string& dataDir, int ghost) {
    engine::SettingsStore s;
    ASSERT_TRUE(s.open(dataDir));
    s.setInt("unlockedLevelsCountBegMul", 2);
    s.setInt("PRIVACYPOLICEY", 1);
    s.setInt("Ghost", ghost);
    ASSERT_TRUE(s.commit());
}

TEST(DesktopGhostTest, TheBestRunDrivesBesideThePlayerAsASeeThroughCar) {
    VirtualDisplay display;
    ASSERT_TRUE(display.running()) << display.error();
    const TempDir dir("stunts-ghost");
    const std::string data = dir.path() + "/data";
    store(data, 1);
    const RunResult best =
        runGame({"--headless", "--level", "1", "--vehicle", "0", "--autopilot", "--data-dir", data}, {});
    ASSERT_EQ(best.exitCode, 0) << best.output;
    ASSERT_TRUE(std::filesystem::exists(data + "/replays/level1-vehicle0.replay")) << best.output;

    auto env = windowEnvironment(display);
    auto picture = [&](int ghost, const std::string& name) {
        store(data, ghost);
        const std::string shot = dir.path() + "/" + name + ".png";
        const RunResult run = runGame({"--level", "1", "--vehicle", "0", "--data-dir", data, "--frames", "200", "--fps",
                                       "0", "--dt", "0.0166667", "--keys", "w:40-200", "--screenshot", shot},
                                      env);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        auto image = readPng(shot);
        EXPECT_TRUE(image) << name;
        return image ? *image : engine::Image{};
    };
    const engine::Image with = picture(1, "ghost");
    const engine::Image without = picture(0, "no-ghost");
    ASSERT_EQ(with.width, 1280);
    ASSERT_EQ(without.width, 1280);

    // Where the two differ is the ghost: a car-sized patch, drawn over the course rather than replacing it.
    int differ = 0, minX = 1280, maxX = 0, minY = 720, maxY = 0;
    double shift = 0;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            const size_t i = (size_t(y) * with.width + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(with.rgba[i + c]) - int(without.rgba[i + c])));
            if (d < 24) continue;
            ++differ;
            shift += d;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    EXPECT_GT(differ, 400) << "no ghost drawn";
    EXPECT_LT(differ, 1280 * 720 / 5) << "more changed than a car";
    // Not opaque: a see-through car shifts the colours behind it, it does not paint over them.
    EXPECT_LT(shift / std::max(differ, 1), 150.0);
    // Beside the player's car, which the camera holds low in the middle of the view.
    EXPECT_LT(minX, 1000);
    EXPECT_GT(maxX, 280);
    EXPECT_GT(maxY, 250);
}

// A recorded run watched in the window: the recorded frames and input drive it, the window's own input does
// not, and it reaches the finish as it did when it was recorded.
TEST(DesktopReplayTest, ARecordedRunPlaysInTheWindowToItsFinish) {
    VirtualDisplay display;
    ASSERT_TRUE(display.running()) << display.error();
    const TempDir dir("stunts-replay-window");
    const std::string file = dir.path() + "/level0.replay";
    const RunResult recorded = runGame(
        {"--headless", "--level", "0", "--vehicle", "0", "--autopilot", "--data-dir", ":memory:", "--record", file},
        {});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    std::string error;
    const auto replay = game::readReplayFile(file, error);
    ASSERT_TRUE(replay) << error;
    // A few frames past the recording: the game runs on without input.
    const std::string frames = std::to_string(replay->frames.size() + 20);
    const RunResult watched = runGame({"--replay", file, "--frames", frames, "--fps", "0", "--keys", "s:1-" + frames},
                                      windowEnvironment(display));
    EXPECT_EQ(watched.exitCode, 0) << watched.output;
    EXPECT_NE(watched.output.find("replay: the run reached the finish as recorded"), std::string::npos)
        << watched.output;
    EXPECT_NE(watched.output.find("desktop run finished: " + frames + " frames"), std::string::npos) << watched.output;
}

}  // namespace

namespace {

// Every file of a folder with its bytes.
std::map<std::string, std::string> filesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

// The player's best run watched in the window, from the player's own data folder: it leaves every file
// there as it was (the stored progress above all), shows no ad, and ends on a panel that Esc closes, or a
// click on its CLOSE.
TEST(DesktopReplayTest, AWatchedBestRunLeavesTheDataFolderAsItWasAndEndsOnAPanelThatCloses) {
    VirtualDisplay display;
    ASSERT_TRUE(display.running()) << display.error();
    const TempDir dir("stunts-replay-data");
    const std::string data = dir.path() + "/data";
    store(data, 1);
    const RunResult best =
        runGame({"--headless", "--level", "0", "--vehicle", "0", "--autopilot", "--data-dir", data}, {});
    ASSERT_EQ(best.exitCode, 0) << best.output;
    const std::string replay = data + "/replays/level0-vehicle0.replay";
    ASSERT_TRUE(std::filesystem::exists(replay)) << best.output;
    const auto before = filesOf(data);
    ASSERT_TRUE(before.count(data + "/settings.db"));

    const auto env = windowEnvironment(display);
    const struct {
        const char* name;
        std::vector<std::string> close;
    } ways[] = {
        {"Esc", {"xdotool", "search", "--sync", "--name", "stunts", "windowfocus", "--sync", "%1", "key", "Escape"}},
        // The CLOSE button, 115 below the middle of the 1280 x 720 window.
        {"a click",
         {"xdotool", "search", "--sync", "--name", "stunts", "mousemove", "--window", "%1", "640", "475", "click",
          "1"}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        BackgroundGame game({"--replay", replay, "--data-dir", data, "--fps", "0"}, env, dir.path() + "/watched.txt");
        ASSERT_TRUE(game.running());
        ASSERT_TRUE(game.waitFor("replay: the end panel is up", 240)) << game.output();
        // Past the moment the completion panel asks for an interstitial behind the end panel.
        std::this_thread::sleep_for(std::chrono::seconds(10));
        EXPECT_EQ(game.output().find("ad screen:"), std::string::npos) << game.output();
        EXPECT_EQ(runTool(way.close, env), 0);
        EXPECT_TRUE(game.waitFor("desktop run finished", 30)) << game.output();
        EXPECT_NE(game.output().find("replay: closed"), std::string::npos) << game.output();
        EXPECT_NE(game.output().find("replay: the run reached the finish as recorded"), std::string::npos)
            << game.output();
    }
    const auto after = filesOf(data);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [file, bytes] : before) {
        const auto it = after.find(file);
        EXPECT_TRUE(it != after.end() && it->second == bytes) << file << " changed";
    }
}

}  // namespace
