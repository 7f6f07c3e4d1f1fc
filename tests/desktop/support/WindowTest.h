#pragma once
// A test that plays the game in a window of its own virtual display with the mouse and the keys (xdotool),
// as a player would, and looks at the window's picture (ImageMagick's import). Its data folder starts as a
// player's who has accepted the privacy policy and finished the tutorial, unless a test stores otherwise.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/support/GameProcess.h"

namespace desktop_test {

class WindowTest : public ::testing::Test {
protected:
    explicit WindowTest(const std::string& stem) : dir_(stem) {}
    void SetUp() override;

    // Settings stored in the data folder before the game starts (ints and strings).
    void store(const std::map<std::string, int>& ints, const std::map<std::string, std::string>& strings = {});
    [[nodiscard]] std::string dataDir() const { return dir_.path() + "/data"; }
    // The game in the window on this data folder, its output in `name`.txt.
    [[nodiscard]] std::vector<std::string> gameArgs(std::vector<std::string> extra = {}) const;

    // xdotool on the game's window, focused first.
    int xdotool(const std::vector<std::string>& action);
    // Clicks at window pixel (x, y) from the top left, as a player's mouse.
    void click(int x, int y);
    void key(const std::string& name);
    [[nodiscard]] engine::Image picture(const std::string& name);
    // The window's picture once `ready` holds of it (a panel's pop-in has ended, say), or the last one
    // taken after `seconds`: on a loaded machine the game's frames come late.
    template <class Ready>
    engine::Image pictureWhen(const std::string& name, Ready ready, double seconds = 8) {
        engine::Image image = picture(name);
        for (double waited = 0; !ready(image) && waited < seconds; waited += 0.5) {
            pause(0.5);
            image = picture(name);
        }
        return image;
    }
    static void pause(double seconds);

    VirtualDisplay display_;
    TempDir dir_;
    std::map<std::string, std::optional<std::string>> env_;
};

// The share of the region's pixels (window pixels, top-left origin) for which `test` holds of (r, g, b).
struct Rgb {
    float r, g, b;
};
[[nodiscard]] Rgb pixelAt(const engine::Image& image, int x, int y);
template <class Test>
float share(const engine::Image& image, int x0, int y0, int x1, int y1, Test test) {
    int hits = 0, total = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x, ++total) hits += test(pixelAt(image, x, y)) ? 1 : 0;
    }
    return total ? float(hits) / float(total) : 0;
}

}  // namespace desktop_test
