// The menus in the window, played with the mouse (xdotool) in a virtual display: the main menu with the car
// on its podium, the showroom, the level selection, and a click into level 0. Each screen is checked by
// pixel regions of the window's picture (ImageMagick's import), never against a golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "desktop/support/WindowTest.h"
#include "engine/storage/SettingsStore.h"

using namespace desktop_test;

namespace {

Rgb at(const engine::Image& image, int x, int y) { return pixelAt(image, x, y); }

bool green(Rgb c) { return c.g > 0.5f && c.g > c.r + 0.2f && c.g > c.b + 0.2f; }
bool blue(Rgb c) { return c.b > 0.7f && c.b > c.r + 0.3f; }
bool red(Rgb c) { return c.r > 0.45f && c.r > c.g + 0.25f && c.r > c.b + 0.25f; }
bool orange(Rgb c) { return c.r > 0.8f && c.g > 0.5f && c.g < 0.75f && c.b < 0.3f; }
// The native ad's wide picture under the showroom's light: orange to gold, darker where shaded.
bool adOrange(Rgb c) { return c.r > 0.45f && c.r > c.g + 0.12f && c.g > c.b + 0.12f && c.b < 0.4f; }

class DesktopMenu : public WindowTest {
protected:
    DesktopMenu() : WindowTest("stunts-menu") {}
};

TEST_F(DesktopMenu, TheMouseGoesFromTheMenuThroughTheShowroomIntoALevel) {
    BackgroundGame game(gameArgs(), env_, dir_.path() + "/game.txt");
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
        return share(i, 1145, 300, 1235, 420, blue) > 0.7f && share(i, 480, 560, 800, 630, green) > 0.8f;
    });
    EXPECT_GT(share(showroom, 1145, 300, 1235, 420, blue), 0.7f) << "no next arrow";
    EXPECT_GT(share(showroom, 480, 560, 800, 630, green), 0.8f) << "no SELECT button for the owned car";
    EXPECT_LT(share(showroom, 45, 300, 135, 420, blue), 0.1f) << "a previous arrow on the first car";
    click(1190, 360);  // next: vehicle 1, not bought
    engine::Image second = pictureWhen(
        "showroom-next", [](const engine::Image& i) { return share(i, 480, 560, 800, 630, orange) > 0.8f; });
    EXPECT_GT(share(second, 480, 560, 800, 630, orange), 0.8f) << "no BUY button for the next car";
    click(640, 595);  // BUY : 1500 of the 2000 coins
    pictureWhen("bought", [](const engine::Image& i) { return share(i, 480, 560, 800, 630, green) > 0.8f; });
    click(640, 595);  // SELECT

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
    BackgroundGame game(gameArgs(), env_, dir_.path() + "/game.txt");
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

namespace {

bool kidsOrange(Rgb c) { return c.r > 0.85f && c.g > 0.5f && c.g < 0.7f && c.b < 0.25f; }
// The modal's box (#1c2833) over the dimmed showroom.
bool modalBox(Rgb c) { return std::abs(c.r - 0.11f) < 0.05f && std::abs(c.g - 0.16f) < 0.05f && c.b < 0.27f; }

// A new start of the game opens the showroom on the stored car (SELECT there keeps it), and a modal takes
// the clicks meant for what is behind it: BACK under NOT ENOUGH COINS does nothing until OK closes it.
TEST_F(DesktopMenu, TheShowroomOpensOnTheStoredCarAndAModalBlocksTheClicksBehindIt) {
    store({{"Vehicle3", 1}, {"CurrentVehicle", 3}, {"Coins", 100}});
    BackgroundGame game(gameArgs(), env_, dir_.path() + "/game.txt");
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
    pause(1.5);
    pictureWhen("menu", [](const engine::Image& i) { return share(i, 80, 260, 360, 340, green) > 0.8f; });
    click(220, 300);  // PLAY
    pictureWhen("modes", [](const engine::Image& i) { return share(i, 900, 260, 1150, 420, kidsOrange) > 0.8f; });
    click(260, 330);  // NORMAL
    pictureWhen("showroom", [](const engine::Image& i) { return share(i, 480, 560, 800, 630, green) > 0.8f; });
    click(640, 595);  // SELECT: the car on show is the one kept
    pictureWhen("levels", [](const engine::Image& i) { return share(i, 140, 150, 260, 210, blue) > 0.6f; });
    click(110, 660);  // BACK to the showroom
    pictureWhen("showroom-again", [](const engine::Image& i) { return share(i, 480, 560, 800, 630, green) > 0.8f; });

    click(1190, 360);  // the next car, 6000 coins of the 100
    pictureWhen("next", [](const engine::Image& i) { return share(i, 480, 560, 800, 630, orange) > 0.8f; });
    click(640, 595);  // BUY
    engine::Image modal =
        pictureWhen("modal", [](const engine::Image& i) { return share(i, 380, 250, 900, 280, modalBox) > 0.8f; });
    ASSERT_GT(share(modal, 380, 250, 900, 280, modalBox), 0.8f) << "no NOT ENOUGH COINS";
    click(110, 660);  // BACK, behind the modal
    pause(1);
    engine::Image behind = picture("behind");
    EXPECT_GT(share(behind, 380, 250, 900, 280, modalBox), 0.8f) << "the click behind closed the modal";
    EXPECT_LT(share(behind, 900, 260, 1150, 420, kidsOrange), 0.05f) << "BACK behind the modal took the click";
    click(640, 420);  // OK
    click(110, 660);  // BACK, now in reach
    engine::Image modes = pictureWhen(
        "modes-again", [](const engine::Image& i) { return share(i, 900, 260, 1150, 420, kidsOrange) > 0.8f; });
    EXPECT_GT(share(modes, 900, 260, 1150, 420, kidsOrange), 0.8f) << "BACK did not act once the modal closed";

    engine::SettingsStore store;
    EXPECT_FALSE(store.open(dataDir()));  // the game holds it: read only
    EXPECT_EQ(store.getInt("CurrentVehicle", -1), 3) << "the showroom opened on another car";
    EXPECT_EQ(store.getInt("Vehicle4", 0), 0);
    EXPECT_EQ(store.getInt("Coins", -1), 100);
}

}  // namespace

namespace {

// The rating card's RATE US button (#2e9d4a) where the card stands over the podium.
bool rateGreen(Rgb c) { return c.g > 0.5f && c.r < 0.3f && c.b > 0.2f && c.b < 0.4f; }
bool cardShown(const engine::Image& i) { return share(i, 500, 450, 780, 490, rateGreen) > 0.7f; }

int count(const std::string& text, const std::string& of) {
    int n = 0;
    for (size_t at = text.find(of); at != std::string::npos; at = text.find(of, at + 1)) ++n;
    return n;
}

// ENJOYING STUNTS? for a player past the first levels: once a session (not again on the way back from a
// level), and never once the player declined it (nor on the next start).
TEST_F(DesktopMenu, TheRatingCardShowsOnceASessionAndNeverAfterAnAnswer) {
    store({{"unlockedLevelsCountBegMul", 5}}, {{"CanshowCustomPopup", "YES"}});
    {
        BackgroundGame game(gameArgs(), env_, dir_.path() + "/first.txt");
        ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
        EXPECT_TRUE(cardShown(pictureWhen("card", cardShown))) << "no rating card for a player past level 3";
        click(220, 300);  // PLAY
        pictureWhen("modes", [](const engine::Image& i) { return share(i, 900, 260, 1150, 420, kidsOrange) > 0.8f; });
        click(640, 340);  // QUICK PLAY
        ASSERT_TRUE(game.waitFor("scene loaded: Env4 (additive)", 60)) << game.output();
        pause(3);
        key("Escape");
        pause(1);
        click(400, 580);  // HOME
        for (int waited = 0; count(game.output(), "scene loaded: menu") < 2 && waited < 60; ++waited) pause(1);
        ASSERT_EQ(count(game.output(), "scene loaded: menu"), 2) << game.output();
        pause(3);
        EXPECT_FALSE(cardShown(picture("back-home"))) << "the card again in the same session";
    }
    {
        BackgroundGame game(gameArgs(), env_, dir_.path() + "/second.txt");
        ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
        ASSERT_TRUE(cardShown(pictureWhen("card-again", cardShown))) << "no card in a new session before an answer";
        click(882, 298);  // its X: declined
        pause(1);
        EXPECT_FALSE(cardShown(picture("declined")));
    }
    {
        BackgroundGame game(gameArgs(), env_, dir_.path() + "/third.txt");
        ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
        pause(4);
        EXPECT_FALSE(cardShown(picture("after-answer"))) << "the card after the player declined it";
        engine::SettingsStore store;
        store.open(dataDir());
        EXPECT_EQ(store.getInt("RateDone", 0), 1);
    }
}

}  // namespace
