/*
 * Plays the game's window through command-line tools run in the virtual display's environment.
 * SetUp fills env_, which clicks, keys and pictures need. Settings from store() reach the game
 * because gameArgs() names the same data folder.
 */
#include "desktop/support/WindowTest.h"

#include "engine/storage/SettingsStore.h"

namespace desktop_test {

void WindowTest::SetUp() {
    ASSERT_TRUE(display_.running()) << display_.error();
    env_ = windowEnvironment(display_);
    store({{"PRIVACYPOLICEY", 1}, {"unlockedLevelsCountBegMul", 2}, {"Coins", 2000}});
}

void WindowTest::store(const std::map<std::string, int>& ints, const std::map<std::string, std::string>& strings) {
    engine::SettingsStore s;
    // A failed ASSERT returns from this function only; the caller carries on.
    ASSERT_TRUE(s.open(dataDir()));
    for (const auto& [key, value] : ints) s.setInt(key, value);
    for (const auto& [key, value] : strings) s.setString(key, value);
    ASSERT_TRUE(s.commit());
}

std::vector<std::string> WindowTest::gameArgs(std::vector<std::string> extra) const {
    std::vector<std::string> args{"--data-dir", dataDir(), "--fps", "30"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

int WindowTest::xdotool(const std::vector<std::string>& action) {
    // The search waits for the window, %1 is its first match, and the action is chained on after
    // the focus has arrived.
    std::vector<std::string> args = {"xdotool", "search", "--sync", "--name", "stunts", "windowfocus", "--sync", "%1"};
    args.insert(args.end(), action.begin(), action.end());
    return runTool(args, env_);
}

void WindowTest::click(int x, int y) {
    ASSERT_EQ(runTool({"xdotool", "search", "--sync", "--name", "stunts", "mousemove", "--window", "%1",
                       std::to_string(x), std::to_string(y), "click", "1"},
                      env_),
              0);
    pause(0.6);
}

void WindowTest::key(const std::string& name) {
    ASSERT_EQ(xdotool({"key", name}), 0);
    pause(0.5);
}

// Uses EXPECT because ASSERT cannot return a value; a failed read is recorded and gives an empty
// image.
engine::Image WindowTest::picture(const std::string& name) {
    const std::string file = dir_.path() + "/" + name + ".png";
    const std::string window = "$(xdotool search --name stunts | head -1)";
    EXPECT_EQ(runTool({"sh", "-c", "import -window " + window + " " + file}, env_), 0);
    auto image = readPng(file);
    EXPECT_TRUE(image) << name;
    return image ? *image : engine::Image{};
}

// Keep it under 60 s, the limit of runTool.
void WindowTest::pause(double seconds) { runTool({"sleep", std::to_string(seconds)}, {}); }

// Four bytes a pixel, row by row: in an image 100 wide, (3, 2) starts at byte (2 * 100 + 3) * 4 =
// 812. Nothing checks the range, so x and y must lie inside the image.
Rgb pixelAt(const engine::Image& image, int x, int y) {
    const size_t i = (size_t(y) * image.width + x) * 4;
    return {image.rgba[i] / 255.0f, image.rgba[i + 1] / 255.0f, image.rgba[i + 2] / 255.0f};
}

}  // namespace desktop_test
