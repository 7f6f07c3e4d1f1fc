// The game in a window (Xvfb and Mesa's software renderer): the picture of a small scene checked by
// regions at two window sizes and the three quality levels (sky above, checkered ground below, the
// crate where the camera looks, particles, the UI where its canvas puts it, scaled from the 1280 x 720
// reference), the screen filters, the frame-time figures, and the fall-back to headless without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "desktop/support/GameProcess.h"
#include "desktop/support/WindowTest.h"

using namespace desktop_test;

namespace {

const std::string kFixtures = std::string(STUNTS_SOURCE_DIR) + "/tests/desktop/fixtures";

// Regions are written in pixels of the 1280 x 720 reference, top-left origin, and scaled to the picture.
class Picture {
public:
    explicit Picture(engine::Image image) : image_(std::move(image)), scale_(image_.width / 1280.0f) {}

    [[nodiscard]] Rgb at(int x, int y) const {
        const size_t i = (size_t(y) * image_.width + x) * 4;
        return {image_.rgba[i] / 255.0f, image_.rgba[i + 1] / 255.0f, image_.rgba[i + 2] / 255.0f};
    }
    void forEach(int x0, int y0, int x1, int y1, const std::function<void(Rgb)>& visit) const {
        for (int y = int(y0 * scale_); y < int(y1 * scale_); ++y) {
            for (int x = int(x0 * scale_); x < int(x1 * scale_); ++x) visit(at(x, y));
        }
    }
    // The share of the region's pixels for which the test holds.
    [[nodiscard]] float share(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) const {
        int hits = 0, total = 0;
        forEach(x0, y0, x1, y1, [&](Rgb c) {
            hits += test(c) ? 1 : 0;
            ++total;
        });
        return total ? float(hits) / float(total) : 0;
    }
    [[nodiscard]] Rgb mean(int x0, int y0, int x1, int y1) const {
        Rgb sum{0, 0, 0};
        int n = 0;
        forEach(x0, y0, x1, y1, [&](Rgb c) {
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            ++n;
        });
        return n ? Rgb{sum.r / float(n), sum.g / float(n), sum.b / float(n)} : sum;
    }
    [[nodiscard]] int width() const { return image_.width; }
    [[nodiscard]] int height() const { return image_.height; }

private:
    engine::Image image_;
    float scale_;
};

bool sky(Rgb c) { return c.b > c.r + 0.15f && c.b > c.g; }
bool grass(Rgb c) { return c.g > c.r + 0.1f && c.g > c.b + 0.1f; }
bool strongRed(Rgb c) { return c.r > 0.4f && c.r > 2 * c.g && c.r > 2 * c.b; }
bool white(Rgb c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; }
bool magenta(Rgb c) { return c.r > 0.8f && c.b > 0.8f && c.g < 0.25f; }
bool vividOrange(Rgb c) { return c.r > 0.9f && c.g > 0.35f && c.g < 0.65f && c.b < 0.15f; }
bool nearBlack(Rgb c) { return c.r < 0.2f && c.g < 0.2f && c.b < 0.2f; }
bool pureGreen(Rgb c) { return c.g > 0.8f && c.r < 0.3f && c.b < 0.3f; }
bool cyan(Rgb c) { return c.g > 0.8f && c.b > 0.8f && c.r < 0.3f; }

struct WindowCase {
    const char* name;
    const char* size;
    const char* quality;
};
// ctest names a case by what this prints.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class DesktopRunTest : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.running()) << display.error();
        ASSERT_FALSE(dir.path().empty());
    }
    RunResult showcase(const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--content", kFixtures, "--scene", kFixtures + "/scenes/Showcase.json",
                                      "--fps",     "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runGame(args, windowEnvironment(display));
    }

    VirtualDisplay display;
    TempDir dir{"stunts-desktop"};
};

TEST_P(DesktopRunTest, DrawsTheSceneAndItsUiWhereTheyBelong) {
    const std::string shot = dir.path() + "/shot.png";
    const RunResult run = showcase({"--window", GetParam().size, "--quality", GetParam().quality, "--frames", "20",
                                    "--screenshot", shot, "--stats"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("screenshot: " + shot), std::string::npos) << run.output;
    // Twenty frames give nineteen measured ones (the first pays for compiling shaders).
    EXPECT_NE(run.output.find("frames: 19, average "), std::string::npos) << run.output;
    auto image = readPng(shot);
    ASSERT_TRUE(image) << "no picture at " << shot;
    const Picture p(std::move(*image));
    const std::string size = GetParam().size;
    EXPECT_EQ(std::to_string(p.width()) + "x" + std::to_string(p.height()), size);

    // Sky above the horizon, the checkered ground (both tones) below it.
    EXPECT_GT(p.share(520, 100, 760, 180, sky), 0.95f);
    EXPECT_GT(p.share(300, 520, 980, 580, grass), 0.95f);
    const Rgb light = p.mean(660, 650, 700, 700), darker = p.mean(580, 650, 620, 700);
    EXPECT_GT(std::abs(light.g - darker.g), 0.08f) << "one tone only: no checker";
    // The crate where the camera looks, and its world-space health bar above it.
    EXPECT_GT(p.share(600, 340, 680, 430, strongRed), 0.95f);
    EXPECT_GT(p.share(600, 255, 680, 265, pureGreen), 0.9f);
    // The particles of a puff that stands still, as sprites facing the camera.
    EXPECT_GT(p.share(333, 123, 373, 163, cyan), 0.9f);

    // The coin label top-left: letters, not a block.
    const float letters = p.share(20, 25, 280, 75, white);
    EXPECT_GT(letters, 0.08f);
    EXPECT_LT(letters, 0.7f);
    EXPECT_LT(p.share(300, 25, 500, 75, white), 0.01f);
    // The bar top-right is filled to half from the left.
    EXPECT_GT(p.share(965, 35, 1100, 65, magenta), 0.95f);
    EXPECT_LT(p.share(1120, 35, 1255, 65, magenta), 0.01f);
    // The button bottom-right with its dark label in the middle; the one left of it is disabled and
    // drawn in the disabled look.
    EXPECT_GT(p.share(1025, 605, 1090, 695, vividOrange), 0.95f);
    EXPECT_GT(p.share(1100, 625, 1180, 675, nearBlack), 0.1f);
    EXPECT_LT(p.share(810, 610, 990, 690, vividOrange), 0.01f);
    EXPECT_LT(p.mean(810, 610, 990, 690).r, p.mean(1025, 605, 1090, 695).r - 0.2f);
}

// The reference size at the default quality, half of it without multisampling, and four samples.
INSTANTIATE_TEST_SUITE_P(Windows, DesktopRunTest,
                         ::testing::Values(WindowCase{"Reference", "1280x720", "1"},
                                           WindowCase{"HalfLow", "640x360", "0"},
                                           WindowCase{"ReferenceHigh", "1280x720", "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The gameplay camera's filters: full gray and a small sharp eye. They wash out and blur the scene,
// never the UI drawn over it.
TEST(DesktopFilterTest, GrayAndFocusBlurChangeTheSceneNotTheUi) {
    VirtualDisplay display;
    ASSERT_TRUE(display.running()) << display.error();
    const TempDir dir("stunts-filters");
    const std::string shot = dir.path() + "/shot.png";
    const RunResult run = runGame({"--content", kFixtures, "--scene", kFixtures + "/scenes/Filtered.json", "--fps", "0",
                                   "--frames", "5", "--screenshot", shot},
                                  windowEnvironment(display));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto image = readPng(shot);
    ASSERT_TRUE(image);
    const Picture p(std::move(*image));
    auto gray = [](Rgb c) { return std::abs(c.r - c.g) < 0.03f && std::abs(c.g - c.b) < 0.03f && c.r > 0.1f; };
    EXPECT_GT(p.share(520, 100, 760, 180, gray), 0.95f) << "the sky keeps its colour";
    EXPECT_GT(p.share(610, 350, 670, 420, gray), 0.95f) << "the crate keeps its colour";
    // Black and white tiles near the screen's edge run into each other.
    auto between = [](Rgb c) { return c.g > 0.2f && c.g < 0.8f; };
    EXPECT_GT(p.share(20, 560, 300, 710, between), 0.1f) << "the ground at the edge is not blurred";
    EXPECT_GT(p.share(965, 35, 1255, 65, magenta), 0.95f) << "the filters reached the UI";
}

TEST(DesktopSwitchesTest, LevelSwitchesTheWindowDoesNotUseAreReported) {
    VirtualDisplay display;
    ASSERT_TRUE(display.running()) << display.error();
    struct Case {
        std::vector<std::string> args;
        const char* warning;
    };
    const Case cases[] = {
        {{"--scene", kFixtures + "/scenes/Showcase.json", "--level", "2"},
         "warning: --level and --vehicle start a level from the launch scene; ignored with --scene"},
        {{"--scene", kFixtures + "/scenes/Showcase.json", "--vehicle", "4"},
         "warning: --level and --vehicle start a level from the launch scene; ignored with --scene"},
        {{"--vehicle", "4"}, "warning: --vehicle is used with --level only; ignored"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--content", kFixtures, "--frames", "2", "--fps", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = runGame(args, windowEnvironment(display));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.warning), std::string::npos) << run.output;
    }
}

TEST(DesktopFallbackTest, WithoutADisplayTheGameRunsHeadless) {
    const TempDir dir("stunts-headless");
    const RunResult run =
        runGame({"--content", kFixtures, "--scene", kFixtures + "/scenes/Showcase.json", "--frames", "5",
                 "--screenshot", dir.path() + "/shot.png"},
                {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("no display: running headless"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("headless run finished: 5 frames"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/shot.png"));
}

}  // namespace
