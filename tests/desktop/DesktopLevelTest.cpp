// A level of the game played in the window for a few seconds with scripted keys (hold the throttle,
// then the handbrake), its last frame checked by regions: a picture with content, the sky above the
// course, the player's car where the follow camera looks, and the coin and lives labels drawn. SDL's
// file-writing sound driver stands in for the sound card: the level's sound must reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "desktop/support/GameProcess.h"
#include "desktop/support/WindowTest.h"

using namespace desktop_test;

namespace {

TEST(DesktopLevelTest, ALevelInPlayShowsTheCarTheCourseAndTheLabelsAndIsHeard) {
    VirtualDisplay display;
    ASSERT_TRUE(display.running()) << display.error();
    const TempDir dir("stunts-level");
    const std::string shot = dir.path() + "/level.png";
    const std::string sound = dir.path() + "/sound.raw";
    auto env = windowEnvironment(display);
    env["SDL_AUDIODRIVER"] = "disk";
    env["SDL_DISKAUDIOFILE"] = sound;
    const RunResult run = runGame({"--level", "1", "--vehicle", "0", "--frames", "360", "--fps", "0",
                                   // Game time by frames, not by the clock, so a loaded machine plays the same.
                                   "--dt", "0.0166667", "--keys", "w:150-330,space:330-345", "--screenshot", shot},
                                  env);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("scene loaded: GamePlay"), std::string::npos) << run.output;
    auto image = readPng(shot);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 1280);

    // Not blank: many colours, coarsely counted.
    std::set<int> colours;
    for (int y = 0; y < image->height; y += 4) {
        for (int x = 0; x < image->width; x += 4) {
            const Rgb c = pixelAt(*image, x, y);
            colours.insert(int(c.r * 15) * 256 + int(c.g * 15) * 16 + int(c.b * 15));
        }
    }
    EXPECT_GT(colours.size(), 40u);

    auto sky = [](Rgb c) { return c.b > c.r + 0.15f && c.b >= c.g; };
    // Beside the HUD's clock (top middle, its backing over the sky) and left of the camera button.
    EXPECT_GT(share(*image, 800, 20, 925, 110, sky), 0.9f) << "no sky above the course";
    EXPECT_LT(share(*image, 500, 20, 780, 110, sky), 0.2f) << "no run clock at the top";
    // The course fills the lower middle, between the on-screen controls.
    EXPECT_LT(share(*image, 360, 580, 920, 700, sky), 0.02f) << "no course below the horizon";
    // The car's red body and pale cabin sit where the follow camera looks, low in the middle.
    auto body = [](Rgb c) { return c.r > 0.45f && c.r > 2.2f * c.g && c.r > 2.2f * c.b; };
    auto cabin = [](Rgb c) { return c.b > c.r + 0.08f && c.g > c.r && c.b > 0.4f && c.b < 0.85f; };
    EXPECT_GT(share(*image, 500, 330, 780, 560, body), 0.05f) << "no car in the middle of the view";
    EXPECT_GT(share(*image, 500, 330, 780, 560, cabin), 0.03f) << "no car in the middle of the view";
    // The coin count (yellow) and the lives (white) top-left.
    auto yellow = [](Rgb c) { return c.r > 0.8f && c.g > 0.65f && c.b < 0.45f; };
    auto white = [](Rgb c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; };
    EXPECT_GT(share(*image, 30, 20, 270, 70, yellow), 0.005f) << "no coin label";
    EXPECT_GT(share(*image, 30, 75, 270, 125, white), 0.005f) << "no lives label";

    // The mix as the device got it: 32-bit float stereo.
    std::ifstream in(sound, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    float loudest = 0;
    for (size_t i = 0; i + sizeof(float) <= bytes.size(); i += sizeof(float)) {
        float sample;
        std::memcpy(&sample, bytes.data() + i, sizeof sample);
        loudest = std::max(loudest, std::abs(sample));
    }
    EXPECT_GT(bytes.size(), 44100u) << "nothing reached the sound device";
    EXPECT_GT(loudest, 0.005f) << "only silence reached the sound device";
}

}  // namespace
