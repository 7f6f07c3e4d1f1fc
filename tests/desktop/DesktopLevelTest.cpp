// A level of the game played in the window for a few seconds with scripted keys (hold the throttle,
// then the handbrake), its last frame checked by regions: a picture with content, the sky above the
// course, the player's car where the follow camera looks, and the coin and lives labels drawn.
#include <gtest/gtest.h>

#include <set>

#include "desktop/support/GameProcess.h"

using namespace desktop_test;

namespace {

struct Rgb {
    float r, g, b;
};

Rgb at(const engine::Image& image, int x, int y) {
    const size_t i = (size_t(y) * image.width + x) * 4;
    return {image.rgba[i] / 255.0f, image.rgba[i + 1] / 255.0f, image.rgba[i + 2] / 255.0f};
}

template <class Test>
float share(const engine::Image& image, int x0, int y0, int x1, int y1, Test test) {
    int hits = 0, total = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x, ++total) hits += test(at(image, x, y)) ? 1 : 0;
    }
    return total ? float(hits) / float(total) : 0;
}

TEST(DesktopLevelTest, ALevelInPlayShowsTheCarTheCourseAndTheLabels) {
    VirtualDisplay display;
    ASSERT_TRUE(display.running()) << display.error();
    const std::string dir = makeTempDir("stunts-level");
    const std::string shot = dir + "/level.png";
    const RunResult run = runGame({"--level", "1", "--vehicle", "0", "--frames", "360", "--fps", "0",
                                   "--keys", "w:150-330,space:330-345", "--screenshot", shot},
                                  windowEnvironment(display));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("scene loaded: GamePlay"), std::string::npos) << run.output;
    auto image = readPng(shot);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 1280);

    // Not blank: many colours, coarsely counted.
    std::set<int> colours;
    for (int y = 0; y < image->height; y += 4) {
        for (int x = 0; x < image->width; x += 4) {
            const Rgb c = at(*image, x, y);
            colours.insert(int(c.r * 15) * 256 + int(c.g * 15) * 16 + int(c.b * 15));
        }
    }
    EXPECT_GT(colours.size(), 40u);

    auto sky = [](Rgb c) { return c.b > c.r + 0.15f && c.b >= c.g; };
    EXPECT_GT(share(*image, 420, 20, 860, 110, sky), 0.9f) << "no sky above the course";
    // The ground and the course fill the lower half.
    EXPECT_LT(share(*image, 300, 560, 980, 700, sky), 0.1f) << "no course below the horizon";
    // The car's red body sits where the follow camera looks, low in the middle of the screen.
    auto body = [](Rgb c) { return c.r > 0.45f && c.r > 2.2f * c.g && c.r > 2.2f * c.b; };
    EXPECT_GT(share(*image, 500, 330, 780, 560, body), 0.02f) << "no car in the middle of the view";
    // The coin count (yellow) and the lives (white) top-left.
    auto yellow = [](Rgb c) { return c.r > 0.8f && c.g > 0.65f && c.b < 0.45f; };
    auto white = [](Rgb c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; };
    EXPECT_GT(share(*image, 30, 20, 270, 70, yellow), 0.005f) << "no coin label";
    EXPECT_GT(share(*image, 30, 75, 270, 125, white), 0.005f) << "no lives label";
}

}  // namespace
