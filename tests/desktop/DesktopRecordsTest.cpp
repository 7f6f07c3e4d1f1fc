// The records in the window, against a real stunts-records on loopback: two players' autopilot runs are
// sent, proven and ranked; the second player's level selection shows each level's record and the rank
// of the player's own run (read from the window's picture), the record holder's run of level 1 is
// downloaded and proven by the game, and it drives as the ghost there (the same frames with the ghost
// switched to the player's own best, of which there is none on level 1, show no car beside the player's).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "desktop/support/GameProcess.h"
#include "desktop/support/LocalRecords.h"
#include "desktop/support/WindowTest.h"
#include "engine/storage/SettingsStore.h"

using namespace desktop_test;

namespace {

using namespace std::chrono_literals;

void store(const std::string& dataDir, int ghostOf) {
    engine::SettingsStore s;
    ASSERT_TRUE(s.open(dataDir));
    s.setInt("unlockedLevelsCountBegMul", 2);
    s.setInt("PRIVACYPOLICEY", 1);
    s.setInt("GhostOf", ghostOf);
    ASSERT_TRUE(s.commit());
}

// The records' light blue labels (#9fe2ff).
bool recordBlue(Rgb c) { return c.b > 0.8f && c.g > 0.7f && c.r > 0.45f && c.r < 0.8f && c.b > c.r + 0.2f; }

// How wide the record label under a level button is drawn: the columns holding its colour.
int labelWidth(const engine::Image& image, int centreX, int top) {
    int minX = image.width, maxX = -1;
    for (int y = top; y < top + 24; ++y) {
        for (int x = centreX - 100; x < centreX + 100; ++x) {
            if (!recordBlue(pixelAt(image, x, y))) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    }
    return maxX < 0 ? 0 : maxX - minX + 1;
}

TEST(DesktopRecords, LevelSelectionShowsRecordsAndRankAndTheRecordsGhostDrives) {
    VirtualDisplay display;
    ASSERT_TRUE(display.running()) << display.error();
    const TempDir dir("stunts-records-window");
    const LocalRecords server(dir.path());
    ASSERT_GT(server.port(), 0) << "stunts-records did not start";

    // Ana holds the record of level 1; Bo, who races the record's ghost, that of level 0.
    const std::string ana = dir.path() + "/ana", bo = dir.path() + "/bo";
    store(ana, 0);
    store(bo, 1);
    for (const auto& [data, level] : {std::pair{ana, "1"}, std::pair{bo, "0"}}) {
        const RunResult run = runGame({"--headless", "--level", level, "--vehicle", "0", "--autopilot", "--data-dir",
                                       data, "--records", server.url()},
                                      {});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_NE(run.output.find(" sent as run "), std::string::npos) << run.output;
    }
    ASSERT_TRUE(server.waitForBoard(0, 1) && server.waitForBoard(1, 1)) << "the runs were not proven";

    auto env = windowEnvironment(display);
    {
        BackgroundGame game({"--data-dir", bo, "--fps", "30"}, env, dir.path() + "/game.txt");
        ASSERT_TRUE(game.running());
        ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
        const auto click = [&](int x, int y) {
            ASSERT_EQ(runTool({"xdotool", "search", "--sync", "--name", "stunts", "mousemove", "--window", "%1",
                               std::to_string(x), std::to_string(y), "click", "1"},
                              env),
                      0);
            runTool({"sleep", "1.2"}, {});
        };
        runTool({"sleep", "1.5"}, {});
        click(220, 300);  // PLAY
        click(260, 330);  // NORMAL
        click(640, 595);  // SELECT: the first car (above the banner)
        // The record of level 1 is downloaded and proven while the player looks at the levels.
        ASSERT_TRUE(game.waitFor("records: the record run", 90)) << game.output();
        EXPECT_TRUE(game.waitFor("is proven here; its ghost is kept", 30)) << game.output();

        const std::string shot = dir.path() + "/levels.png";
        const std::string window = "$(xdotool search --name stunts | head -1)";
        engine::Image levels;
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(runTool({"sh", "-c", "import -window " + window + " " + shot}, env), 0);
            if (auto image = readPng(shot)) levels = *image;
            if (levels.width == 1280 && labelWidth(levels, 200, 222) > 0 && labelWidth(levels, 420, 222) > 0) break;
            runTool({"sleep", "0.5"}, {});
        }
        ASSERT_EQ(levels.width, 1280);
        // Under level 0 "WR 0:17.18  #1" (Bo's record and rank), under level 1 "WR 0:21.65" (Ana's record, no
        // rank of Bo's), under the locked level 2 nothing.
        const int level0 = labelWidth(levels, 200, 222), level1 = labelWidth(levels, 420, 222);
        EXPECT_GT(level1, 50) << "no record under level 1";
        EXPECT_GT(level0, level1 + 15) << "no rank beside the record under level 0";
        EXPECT_EQ(labelWidth(levels, 640, 222), 0) << "a record under a locked level";
    }

    // The same frames of level 1 with the ghost following the record, then the player's own best (none).
    const auto picture = [&](int ghostOf, const std::string& name) {
        store(bo, ghostOf);
        const std::string shot = dir.path() + "/" + name + ".png";
        const RunResult run = runGame({"--level", "1", "--vehicle", "0", "--data-dir", bo, "--frames", "200", "--fps",
                                       "0", "--dt", "0.0166667", "--keys", "w:40-200", "--screenshot", shot},
                                      env);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("ghost: racing the record run of level 1") != std::string::npos, ghostOf == 1)
            << run.output;
        auto image = readPng(shot);
        EXPECT_TRUE(image) << name;
        return image ? *image : engine::Image{};
    };
    const engine::Image with = picture(1, "record-ghost");
    const engine::Image without = picture(0, "no-ghost");
    ASSERT_EQ(with.width, 1280);
    ASSERT_EQ(without.width, 1280);
    int differ = 0;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            const size_t i = (size_t(y) * with.width + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(with.rgba[i + c]) - int(without.rgba[i + c])));
            differ += d >= 24 ? 1 : 0;
        }
    }
    EXPECT_GT(differ, 400) << "no record ghost drawn";
    EXPECT_LT(differ, 1280 * 720 / 5) << "more changed than a car";
}

}  // namespace
