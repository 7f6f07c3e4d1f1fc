// The menus in the window, played with the mouse (xdotool) in a virtual display: the main menu with the car
// on its podium, the showroom, the level selection, and a click into level 0. Each screen is checked by
// pixel regions of the window's picture (ImageMagick's import), never against a golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "desktop/support/GameProcess.h"
#include "engine/storage/SettingsStore.h"

using namespace desktop_test;

namespace {

bool green(Rgb c) { return c.g > 0.5f && c.g > c.r + 0.2f && c.g > c.b + 0.2f; }
bool blue(Rgb c) { return c.b > 0.7f && c.b > c.r + 0.3f; }
bool dark(Rgb c) { return c.r < 0.2f && c.g < 0.2f && c.b < 0.25f; }
bool red(Rgb c) { return c.r > 0.45f && c.r > c.g + 0.25f && c.r > c.b + 0.25f; }
bool orange(Rgb c) { return c.r > 0.8f && c.g > 0.5f && c.g < 0.75f && c.b < 0.3f; }
// The native ad's wide picture under the showroom's light: orange to gold, darker where shaded.
bool adOrange(Rgb c) { return c.r > 0.45f && c.r > c.g + 0.12f && c.g > c.b + 0.12f && c.b < 0.4f; }

class DesktopMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.running()) << display_.error();
        env_ = windowEnvironment(display_);
        // A player who has accepted the privacy policy and finished the tutorial: no first-run overlays.
        engine::SettingsStore store;
        ASSERT_TRUE(store.open(dir_.path() + "/data"));
        store.setInt("PRIVACYPOLICEY", 1);
        store.setInt("unlockedLevelsCountBegMul", 2);
        store.setInt("Coins", 2000);
        ASSERT_TRUE(store.commit());
    }

    // Clicks at window pixel (x, y) from the top left, as a player's mouse.
    void click(int x, int y) {
        ASSERT_EQ(runTool({"xdotool", "search", "--sync", "--name", "stunts", "mousemove", "--window", "%1",
                           std::to_string(x), std::to_string(y), "click", "1"},
                          env_),
                  0);
        pause(0.6);
    }
    engine::Image picture(const std::string& name) {
        const std::string file = dir_.path() + "/" + name + ".png";
        const std::string window = "$(xdotool search --name stunts | head -1)";
        EXPECT_EQ(runTool({"sh", "-c", "import -window " + window + " " + file}, env_), 0);
        auto image = readPng(file);
        EXPECT_TRUE(image) << name;
        return image ? *image : engine::Image{};
    }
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
    static void pause(double seconds) { runTool({"sleep", std::to_string(seconds)}, {}); }

    VirtualDisplay display_;
    TempDir dir_{"stunts-menu"};
    std::map<std::string, std::optional<std::string>> env_;
};

TEST_F(DesktopMenu, TheMouseGoesFromTheMenuThroughTheShowroomIntoALevel) {
    BackgroundGame game({"--data-dir", dir_.path() + "/data", "--fps", "30"}, env_, dir_.path() + "/game.txt");
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
    pause(1.5);

    engine::Image menu = pictureWhen(
        "menu", [](const engine::Image& i) { return i.width == 1280 && share(i, 80, 260, 360, 340, green) > 0.8f; });
    ASSERT_EQ(menu.width, 1280);
    EXPECT_GT(share(menu, 80, 260, 360, 340, green), 0.8f) << "no PLAY button";
    EXPECT_GT(share(menu, 540, 280, 740, 380, red), 0.2f) << "no red car on the podium";
    EXPECT_GT(share(menu, 70, 440, 370, 480, blue), 0.6f) << "no SETTINGS button";

    click(220, 300);  // PLAY
    // Each click waits for the panel it belongs to: two clicks in one late frame would both meet the first.
    pictureWhen("modes", [](const engine::Image& i) { return share(i, 600, 260, 760, 300, blue) > 0.8f; });
    click(260, 330);  // NORMAL
    engine::Image showroom = pictureWhen("showroom", [](const engine::Image& i) {
        return share(i, 1145, 300, 1235, 420, blue) > 0.7f && share(i, 480, 615, 800, 685, green) > 0.8f;
    });
    EXPECT_GT(share(showroom, 1145, 300, 1235, 420, blue), 0.7f) << "no next arrow";
    EXPECT_GT(share(showroom, 480, 615, 800, 685, green), 0.8f) << "no SELECT button for the owned car";
    EXPECT_LT(share(showroom, 45, 300, 135, 420, blue), 0.1f) << "a previous arrow on the first car";
    click(1190, 360);  // next: vehicle 1, not bought
    engine::Image second = pictureWhen(
        "showroom-next", [](const engine::Image& i) { return share(i, 480, 615, 800, 685, orange) > 0.8f; });
    EXPECT_GT(share(second, 480, 615, 800, 685, orange), 0.8f) << "no BUY button for the next car";
    click(640, 650);  // BUY : 1500 of the 2000 coins
    pictureWhen("bought", [](const engine::Image& i) { return share(i, 480, 615, 800, 685, green) > 0.8f; });
    click(640, 650);  // SELECT

    engine::Image levels = pictureWhen("levels", [](const engine::Image& i) {
        return share(i, 140, 150, 260, 210, blue) > 0.6f && share(i, 360, 150, 480, 210, blue) > 0.6f;
    });
    EXPECT_GT(share(levels, 140, 150, 260, 210, blue), 0.6f) << "level 0 not pressable";
    EXPECT_GT(share(levels, 360, 150, 480, 210, blue), 0.6f) << "level 1 not pressable";
    EXPECT_LT(share(levels, 580, 150, 700, 210, blue), 0.05f) << "level 2 not locked";
    click(420, 180);   // level 1
    click(1130, 660);  // PLAY
    ASSERT_TRUE(game.waitFor("scene loaded: Env1 (additive)", 60)) << game.output();
    EXPECT_EQ(game.output().find("error"), std::string::npos) << game.output();

    // The game still holds its data directory: this store reads what it saved and writes nothing.
    engine::SettingsStore store;
    EXPECT_FALSE(store.open(dir_.path() + "/data"));
    ASSERT_EQ(store.persistence(), engine::SettingsStore::Persistence::ReadOnly);
    EXPECT_EQ(store.getInt("Vehicle1", 0), 1);
    EXPECT_EQ(store.getInt("CurrentVehicle", -1), 1);
    EXPECT_EQ(store.getInt("currentLevel", -1), 1);
    EXPECT_EQ(store.getInt("Coins", -1), 500);
}

TEST_F(DesktopMenu, TheShowroomBillboardsShowTheNativeAdsPictures) {
    BackgroundGame game({"--data-dir", dir_.path() + "/data", "--fps", "30"}, env_, dir_.path() + "/game.txt");
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
    pause(1.5);
    pictureWhen("menu", [](const engine::Image& i) { return share(i, 80, 260, 360, 340, green) > 0.8f; });
    click(220, 300);  // PLAY
    pictureWhen("modes", [](const engine::Image& i) { return share(i, 600, 260, 760, 300, blue) > 0.8f; });
    click(260, 330);  // NORMAL
    // The stage turns, so the boards are looked for along the band they stand in, above the podium and
    // below the car's name. The wide picture runs from orange at its top left to gold at its bottom right:
    // along a board's rows and down its columns it turns golder, unless it is mirrored or upside down.
    constexpr int kTop = 145, kBottom = 320;
    engine::Image showroom = pictureWhen(
        "showroom", [](const engine::Image& i) { return share(i, 0, kTop, 1280, kBottom, adOrange) > 0.01f; }, 15);
    ASSERT_EQ(showroom.width, 1280);
    EXPECT_GT(share(showroom, 0, kTop, 1280, kBottom, adOrange), 0.01f) << "no billboard shows the ad's picture";
    auto goldness = [&](int x, int y) { return at(showroom, x, y).g / std::max(at(showroom, x, y).r, 1e-3f); };
    int golder = 0, redder = 0;
    for (int y = kTop; y + 8 < kBottom; y += 2) {
        for (int x = 0; x + 12 < 1280; x += 2) {
            if (!adOrange(at(showroom, x, y))) continue;
            for (auto [dx, dy] : {std::pair{12, 0}, std::pair{0, 8}}) {
                if (!adOrange(at(showroom, x + dx, y + dy))) continue;
                const float step = goldness(x + dx, y + dy) - goldness(x, y);
                golder += step > 0.01f ? 1 : 0;
                redder += step < -0.01f ? 1 : 0;
            }
        }
    }
    EXPECT_GT(golder, 3 * redder) << "the picture is mirrored or upside down";
}

}  // namespace
