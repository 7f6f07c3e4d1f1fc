// The menu scene of the game's content, opened in the test process after the launch scene: fresh-install
// state, the daily prize, modes, the showroom's purchases, the level selection's locks and animation, the
// settings, the achievements panel and Esc. Clicks go through the UI's hit testing, as a finger's.
#include "E2eSupport.h"

#include "data/CoinLedger.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Clock.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestDriver.h"
#include "menus/AchievementsManager.h"
#include "menus/LevelSelection.h"
#include "menus/MainMenu.h"
#include "menus/SceneLoader.h"
#include "menus/Settings.h"
#include "menus/VehicleSelection.h"
#include "platform/rewards/DailyRewards.h"
#include "replay/BestTimes.h"
#include "replay/GhostVehicle.h"

namespace e2e {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::ui::UiTestDriver;

// False means hidden or not there at all, so EXPECT_FALSE(shown(...)) also holds for a path that
// matches nothing. When an object in the content is renamed, the negative checks have to be
// renamed with it, as they will not fail by themselves.
bool shown(std::string_view path) {
    GameObject* o = UiTestDriver::find(path);
    return o && o->activeInHierarchy();
}

// The marker for a missing object differs from an empty label on purpose of the checks: a test
// that expects "" also proves that the label exists. An object that is found must carry a Text
// component.
std::string textAt(std::string_view path) {
    GameObject* o = UiTestDriver::find(path);
    return o ? o->getComponent<engine::ui::Text>()->text : "<none>";
}

class MenuScene : public ::testing::Test {
protected:
    MenuScene() {
        // The game's types have to be registered before a scene that uses them is opened. The
        // captured log is emptied here because it outlives a single test, and open() fails on any
        // error found in it.
        game::registerGameTypes();
        engine::Log::setConsole(false);
        engine::Log::setCapture(true);
        engine::Log::clearCaptured();
    }
    ~MenuScene() override { engine_.reset(); }

    // A fresh engine (a fresh install unless `prepare` stores something), the launch scene, and the menu
    // once the loading screen lets it in.
    game::MainMenu& open(const std::function<void()>& prepare = {}) {
        // The old engine is destroyed before the new one is built. Assigning over it would build
        // the second while the first was still alive, with both sharing static state such as
        // MainMenu::Instance().
        engine_.reset();
        engine::EngineOptions options;
        options.contentDir = kContent;
        engine_ = std::make_unique<engine::Engine>(options);
        engine_->setClock(&clock_);
        // Runs after the engine exists, as the stored preferences start afresh with each engine,
        // and before the launch scene opens, so that the scripts find the values when they start.
        if (prepare) prepare();
        EXPECT_NE(engine_->scenes().openScene("Launch"), nullptr);
        EXPECT_TRUE(until([] { return game::MainMenu::Instance() != nullptr; }, 6)) << "no menu after loading";
        frames(2);
        // The empty text matches any message, so a single logged error fails the opening. The log
        // is not cleared between two openings in one test, so an error from the first is reported
        // at the second as well.
        EXPECT_FALSE(engine::Log::contains("", engine::LogLevel::Error)) << firstError();
        return *game::MainMenu::Instance();
    }

    static std::string firstError() {
        for (const auto& e : engine::Log::captured()) {
            if (e.level == engine::LogLevel::Error) return e.text;
        }
        return {};
    }
    void frames(int n) { engine_->runFrames(n, kFrame); }
    // The limit is turned into whole frames, with the fraction cut off: at 60 frames a second, 0.1
    // s is about six. Time here is simulated, so a long limit costs little when the condition
    // comes early.
    bool until(const std::function<bool()>& condition, float seconds) {
        return engine_->runUntil(condition, static_cast<int>(seconds / kFrame), kFrame);
    }
    void click(std::string_view path) {
        // In a helper, ASSERT returns from the helper alone. The calling test goes on after a
        // failed click, so its later checks may fail as a consequence.
        ASSERT_TRUE(shown(path)) << path << " is not shown";
        UiTestDriver ui(*engine_);
        const auto r = ui.clickPath(path);
        // A click that changes the scene can destroy its own target, which leaves the result
        // without one; that counts as success here. A test that expects a click to be blocked must
        // use the driver directly, as this check would fail it.
        EXPECT_TRUE(r.reachedTarget() || !r.target) << path << " took no click";
    }
    // Past the first-run panels: the privacy policy accepted, the prompt and the daily panel closed.
    void pastFirstRun() {
        // The order follows the layers on screen: the privacy panel covers the prompt, and
        // clicking the prompt opens the daily panel. Each step is tried when its control shows, so
        // the helper also works when a test has stored the acceptance or returns to the menu. The
        // daily panel is closed without claiming, which leaves the balance as it was.
        if (shown("Canvas/Privacy/Accept")) click("Canvas/Privacy/Accept");
        if (shown("Canvas/TapToClaim")) click("Canvas/TapToClaim");
        if (shown("Canvas/Daily/Close")) click("Canvas/Daily/Close");
    }
    static game::VehicleSelection& showroom() {
        return *game::MainMenu::Instance()->vehicleSelectionPanel->getComponent<game::VehicleSelection>();
    }
    void toShowroom() {
        pastFirstRun();
        click("Canvas/Main/Play");
        click("Canvas/Mode/Normal");
    }

    // The clock stands still at noon, so the daily prize does not depend on the day the tests run.
    // It is declared before the engine, which holds a pointer to it, and therefore is destroyed
    // after it.
    engine::FixedClock clock_{engine::makeUtc(2024, 5, 10, 12)};
    std::unique_ptr<engine::Engine> engine_;
    engine::Engine& engine() { return *engine_; }
};

TEST_F(MenuScene, TheLoadingScreenFillsHoldsTheSwitchAndOpensTheMenu) {
    // 2.49 of 5 seconds is 0.498 of the bar: cut off it reads 49%, rounded it would read 50%.
    EXPECT_EQ(game::SceneLoader::labelFor(2.49f / 5.0f), "LOADING...     49%") << "truncated, not rounded";
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held until TapToContinue" : "switching by itself");
        // The engine is built by hand instead of through open(), because the loader's two fields
        // must be set after the launch scene opens and before its first frame, and open() would
        // run on into the menu.
        engine_.reset();
        engine::EngineOptions options;
        options.contentDir = kContent;
        engine_ = std::make_unique<engine::Engine>(options);
        ASSERT_NE(engine_->scenes().openScene("Launch"), nullptr);
        auto* loader = engine::findObjectOfType<game::SceneLoader>();
        ASSERT_NE(loader, nullptr);
        loader->waitTimeToLoad = 5;
        loader->autoLoadNextSceneOnComplete = !held;
        // 149 frames at 60 a second are about 2.483 s, and 2.483 / 5 = 0.497, which the label cuts
        // to 49%.
        frames(149);  // 2.48 s
        EXPECT_EQ(textAt("Canvas/Value"), "LOADING...     49%");
        if (!held) {
            // 2.48 s have passed, so a further 2.6 s reach just beyond the 5 s of the bar. The
            // next check then holds the switch to the 5 s mark, so that it comes neither early nor
            // late.
            EXPECT_TRUE(until([] { return game::MainMenu::Instance() != nullptr; }, 2.6f));
            EXPECT_NEAR(engine_->time().time, 5.0, 0.05) << "the switch waits for the whole bar";
            continue;
        }
        // 149 + 240 = 389 frames, about 6.5 s: well past the full bar, so a loader that ignored
        // the hold would have switched by now.
        frames(240);
        EXPECT_EQ(game::MainMenu::Instance(), nullptr) << "switched without TapToContinue";
        EXPECT_EQ(textAt("Canvas/Value"), "LOADING...     100%") << "the label stops short of the full bar";
        EXPECT_FLOAT_EQ(loader->loadingBar_I->fillAmount, 1.0f);
        loader->TapToContinue();
        EXPECT_TRUE(until([] { return game::MainMenu::Instance() != nullptr; }, 0.1f));
    }
}

TEST_F(MenuScene, ALoaderWithoutASceneSaysSo) {
    for (const char* name : {"", "Nowhere"}) {
        engine_.reset();
        engine::EngineOptions options;
        options.contentDir = kContent;
        engine_ = std::make_unique<engine::Engine>(options);
        // Emptied in each round, or the error logged for the first name would satisfy the check
        // for the second.
        engine::Log::clearCaptured();
        ASSERT_NE(engine_->scenes().openScene("Launch"), nullptr);
        auto* loader = engine::findObjectOfType<game::SceneLoader>();
        // Replaced before the first frame, so the loader meets the bad name when it starts. The
        // label must then quote the name as it was given.
        loader->sceneName_s = name;
        frames(3);
        EXPECT_TRUE(engine::Log::contains("SceneLoader on 'Canvas'", engine::LogLevel::Error)) << name;
        EXPECT_EQ(textAt("Canvas/Value"), std::string("CANNOT LOAD \"") + name + "\"");
    }
}

TEST_F(MenuScene, AFreshInstallShowsThePrivacyPanelTheOverlaysAndTheStartingBalance) {
    open();
    // The last argument is what getInt returns when nothing is stored. A fallback of -1 is no
    // valid setting, so this proves that the menu wrote the value; the other tests use -1 in the
    // same way.
    EXPECT_EQ(PlayerPrefs::getInt("Sound", -1), 1);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
    EXPECT_TRUE(shown("Canvas/Privacy"));
    for (const char* overlay : {"Canvas/Main/Tutorial", "Canvas/TapToClaim", "Canvas/Blocker"})
        EXPECT_TRUE(shown(overlay)) << overlay;
    EXPECT_EQ(textAt("Canvas/Main/CoinBar/Coins"), "1000") << "the balance a level shows too";
    // The blocker takes the touches meant for the panel under it.
    click("Canvas/Privacy/Accept");
    // The driver is used directly because the click is meant to miss its target, which click()
    // would report as a failure. The tap prompt's blocker is still up after the privacy panel has
    // gone.
    UiTestDriver ui(engine());
    EXPECT_FALSE(ui.clickPath("Canvas/Main/Play").reachedTarget());
    EXPECT_FALSE(shown("Canvas/Privacy"));
    EXPECT_EQ(PlayerPrefs::getInt("PRIVACYPOLICEY", 0), 1);

    // Accepted once, never shown again; after the first completed level no overlays either.
    open([] {
        PlayerPrefs::setInt("PRIVACYPOLICEY", 1);
        PlayerPrefs::setInt("unlockedLevelsCountBegMul", 2);
    });
    EXPECT_FALSE(shown("Canvas/Privacy"));
    EXPECT_FALSE(shown("Canvas/Main/Tutorial"));
    EXPECT_FALSE(shown("Canvas/Blocker"));
}

TEST_F(MenuScene, TheDailyPrizePaysByDayOnceADay) {
    open();
    click("Canvas/Privacy/Accept");
    click("Canvas/TapToClaim");
    ASSERT_TRUE(shown("Canvas/Daily"));
    EXPECT_FALSE(shown("Canvas/Blocker"));
    click("Canvas/Daily/Claim");
    // 1000 + 5000 for the first day = 6000. The stored balance and the label are both read without
    // running a frame, so the claim has to update the two at once.
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), 6000) << "on top of the starting 1000";
    EXPECT_EQ(textAt("Canvas/Main/CoinBar/Coins"), "6000");
    EXPECT_FALSE(shown("Canvas/Daily/Claim")) << "claimable twice in a day";

    // Day 3 pays 15000, any other day number nothing; a menu enabled twice is paid once.
    game::MainMenu& menu = *game::MainMenu::Instance();
    // Switching the menu off and on makes it listen for the prize a second time. If it did not
    // drop the old listener, the count would be 2 and the payment below would be made twice.
    menu.setEnabled(false);
    menu.setEnabled(true);
    EXPECT_EQ(platform::PrizeClaimedEvent::listenerCount(), 1);
    platform::PrizeClaimedEvent::raise(3);
    // 6000 + 15000 = 21000. With a double listener this would be 36000.
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), 21000);
    platform::PrizeClaimedEvent::raise(8);
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), 21000);
    EXPECT_EQ(textAt("Canvas/Main/CoinBar/Coins"), "21000");
    menu.setEnabled(false);
    EXPECT_EQ(platform::PrizeClaimedEvent::listenerCount(), 0);
}

TEST_F(MenuScene, QuickPlayGoesStraightToGameplayAndTheGarageReturnOpensTheShowroomOnce) {
    open([] {
        game::PlayerPrefsHandler::UnlockedLevel(4);  // levels 0 to 3 open
        PlayerPrefs::setInt("currentLevel", 1);      // the last one chosen
    });
    pastFirstRun();
    click("Canvas/Main/Play");
    click("Canvas/Mode/Quick");
    EXPECT_EQ(PlayerPrefs::getInt("SelectedMode", -1), 1);
    EXPECT_FALSE(game::MainMenu::kidsmode);
    ASSERT_TRUE(until([] { return game::GameManager::Instance() != nullptr; }, 1)) << "no GamePlay";
    // Four unlocked levels are 0 to 3, so the newest is 4 - 1 = 3. The stored choice of level 1 is
    // there to show that quick play does not follow it.
    EXPECT_EQ(game::GameManager::Instance()->currentLevel, 3) << "not the newest unlocked level";

    // The flag is static, so it survives the scene change and tells the next menu to open on the
    // showroom. That menu must reset it, which the second load below shows by opening on the main
    // panel.
    game::GameManager::GP_To_Garage = true;
    engine().scenes().loadScene("menu");
    ASSERT_TRUE(until([] { return game::MainMenu::Instance() != nullptr; }, 1));
    frames(1);
    EXPECT_TRUE(shown("Canvas/Showroom"));
    EXPECT_FALSE(shown("Canvas/Main"));
    EXPECT_EQ(PlayerPrefs::getInt("SelectedMode", -1), 0);
    EXPECT_FALSE(game::GameManager::GP_To_Garage);
    engine().scenes().loadScene("menu");
    // Just after loadScene the old menu still stands, so asking for Instance() alone would succeed
    // at once. The old one has its main panel hidden, so seeing that panel means the new menu is
    // up.
    ASSERT_TRUE(until([] { return game::MainMenu::Instance() && shown("Canvas/Main"); }, 1));
    EXPECT_FALSE(shown("Canvas/Showroom"));
}

TEST_F(MenuScene, TheShowroomBuysWithTheStoredBalance) {
    struct Case {
        const char* name;
        int coins;
        int vehicle;
        bool bought;
        int left;
    };
    const int price1 = 1500;
    // The cases lie on both sides of the price: 1500 - 1500 leaves 0, 1499 is refused and stays
    // untouched, and 10000 - 3000 for vehicle 2 leaves 7000.
    const Case cases[] = {
        {"exactly enough", price1, 1, true, 0},
        {"not enough", price1 - 1, 1, false, price1 - 1},
        {"plenty", 10000, 2, true, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open([&] { PlayerPrefs::setInt("Coins", c.coins); });
        toShowroom();
        EXPECT_TRUE(showroom().isBought(0)) << "the starter vehicle is the player's";
        EXPECT_TRUE(shown("Canvas/Showroom/Select"));
        // The showroom opens on vehicle 0 when no choice is stored, so the number of clicks on
        // Next equals the index of the vehicle wanted.
        for (int i = 0; i < c.vehicle; ++i) click("Canvas/Showroom/Next");
        EXPECT_EQ(textAt("Canvas/Showroom/Buy/Label"), "BUY : " + std::to_string(showroom().prices[c.vehicle]));
        click("Canvas/Showroom/Buy");
        EXPECT_EQ(PlayerPrefs::getInt("Vehicle" + std::to_string(c.vehicle), 0), c.bought ? 1 : 0);
        EXPECT_EQ(PlayerPrefs::getInt("Coins", -1), c.left);
        EXPECT_EQ(shown("Canvas/Showroom/NotEnoughCash"), !c.bought);
        EXPECT_EQ(shown("Canvas/Showroom/Select"), c.bought);
        // Achievement 2 comes with vehicle 2.
        EXPECT_EQ(PlayerPrefs::getInt("Achievement2Available", 0), c.bought && c.vehicle == 2 ? 1 : 0);
    }

    // Coins credited while the showroom is open count when buying, and are not overwritten.
    open([] { PlayerPrefs::setInt("Coins", 1000); });
    toShowroom();
    click("Canvas/Showroom/Next");
    // Changed behind the open showroom, which came up with 1000. A purchase reckoned with that
    // older number would be refused, while the stored balance gives 2000 - 1500 = 500.
    PlayerPrefs::setInt("Coins", 2000);
    click("Canvas/Showroom/Buy");
    EXPECT_EQ(PlayerPrefs::getInt("Coins", -1), 500);
    EXPECT_EQ(PlayerPrefs::getInt("Vehicle1", 0), 1);
    // And the showroom's balance shows them at once, a video's coins too (whose payout other labels skip).
    game::coinLedger().credit(1000, game::CoinReason::Direct, false);
    // 500 left over + 1000 credited = 1500. No frame runs between, so the label has to follow
    // within the credit call.
    EXPECT_EQ(textAt("Canvas/Showroom/Coins"), "1500");
}

TEST_F(MenuScene, ShowroomBoundsChoiceAndReturn) {
    open([] { PlayerPrefs::setInt("Vehicle3", 1); });
    toShowroom();
    game::VehicleSelection& s = showroom();
    EXPECT_FALSE(shown("Canvas/Showroom/Previous"));
    const int last = static_cast<int>(s.vehicles.size()) - 1;
    for (int i = 0; i < last; ++i) click("Canvas/Showroom/Next");
    EXPECT_EQ(game::VehicleSelection::currentVehicle, last);
    EXPECT_FALSE(shown("Canvas/Showroom/Next"));
    // The button is hidden on the last vehicle, so the method is called directly to prove that it
    // keeps to the range itself and does not lean on the button being gone.
    s.Next();
    EXPECT_EQ(game::VehicleSelection::currentVehicle, last) << "past the last vehicle";
    // An unbought vehicle is never confirmed for gameplay.
    s.Continue();
    // Still the fallback: Continue stored nothing, since the last vehicle was never bought.
    // Vehicle 3, stored as bought at the start, goes through with the same step below.
    EXPECT_EQ(PlayerPrefs::getInt("CurrentVehicle", -1), -1);
    for (int i = last; i > 3; --i) click("Canvas/Showroom/Previous");
    click("Canvas/Showroom/Select");
    EXPECT_EQ(PlayerPrefs::getInt("CurrentVehicle", -1), 3);
    EXPECT_TRUE(shown("Canvas/Levels"));
    // Back from the level selection shows the showroom again, with vehicle 3's model.
    click("Canvas/Levels/Back");
    EXPECT_TRUE(shown("Canvas/Showroom"));

    // Back in the menu (from gameplay), the model on show is still vehicle 3's.
    engine().scenes().loadScene("menu");
    frames(3);  // the new scene opens at the end of the first, and starts in the next
    EXPECT_TRUE(shown("Stage/Models/Monster3"));
    EXPECT_FALSE(shown("Stage/Models/Monster0"));
    toShowroom();
    EXPECT_TRUE(shown("Canvas/Showroom/Select"));
}

// A new start of the game: the podium and the showroom show the stored vehicle, and SELECT keeps it.
TEST_F(MenuScene, TheShowroomOpensOnTheStoredVehicle) {
    open([] {
        PlayerPrefs::setInt("Vehicle3", 1);
        PlayerPrefs::setInt("CurrentVehicle", 3);
    });
    EXPECT_TRUE(shown("Stage/Models/Monster3"));
    EXPECT_FALSE(shown("Stage/Models/Monster0"));
    toShowroom();
    EXPECT_EQ(textAt("Canvas/Showroom/Name"), "MUSCLE");
    EXPECT_TRUE(shown("Canvas/Showroom/Select"));
    click("Canvas/Showroom/Select");
    EXPECT_EQ(PlayerPrefs::getInt("CurrentVehicle", -1), 3);
    // A stored vehicle the player does not own (an old save) opens on the starter.
    open([] { PlayerPrefs::setInt("CurrentVehicle", 5); });
    toShowroom();
    // currentVehicle is static and so is not tied to one engine. The starter must therefore be
    // chosen by this opening, in place of both the stored 5 and whatever the part above left
    // behind.
    EXPECT_EQ(game::VehicleSelection::currentVehicle, 0);
}

// A modal takes the clicks meant for what is behind it.
TEST_F(MenuScene, NotEnoughCoinsBlocksTheShowroomBehindIt) {
    open();
    toShowroom();
    click("Canvas/Showroom/Next");
    // A fresh install has 1000 coins and vehicle 1 costs 1500, so this purchase is refused and
    // brings up the modal.
    click("Canvas/Showroom/Buy");
    ASSERT_TRUE(shown("Canvas/Showroom/NotEnoughCash"));
    UiTestDriver ui(engine());
    const auto r = ui.clickPath("Canvas/Showroom/Back");
    EXPECT_FALSE(r.reachedTarget()) << "BACK behind the modal took the click";
    EXPECT_TRUE(shown("Canvas/Showroom"));
    EXPECT_TRUE(shown("Canvas/Showroom/NotEnoughCash"));
}

TEST_F(MenuScene, TheShowroomNamesTheVehicleOnShow) {
    open([] { PlayerPrefs::setInt("Vehicle3", 1); });
    toShowroom();
    EXPECT_EQ(textAt("Canvas/Showroom/Name"), "HATCH");
    click("Canvas/Showroom/Next");
    EXPECT_EQ(textAt("Canvas/Showroom/Name"), "RALLY");
    const int last = static_cast<int>(showroom().vehicles.size()) - 1;
    // Counts from 1 because Next was clicked once already, which leaves last - 1 clicks to the
    // end.
    for (int i = 1; i < last; ++i) click("Canvas/Showroom/Next");
    EXPECT_EQ(textAt("Canvas/Showroom/Name"), "MONSTER");
    // Back from gameplay: the name of the chosen vehicle, not of the first.
    showroom().SelectVehicle(3);
    // Continue stores the choice because vehicle 3 is owned. The scene is then loaded anew, so the
    // name has to come from what was kept and not from the label's earlier text.
    showroom().Continue();
    engine().scenes().loadScene("menu");
    frames(3);
    toShowroom();
    EXPECT_EQ(textAt("Canvas/Showroom/Name"), "MUSCLE");
}

TEST_F(MenuScene, LevelButtonsFollowTheUnlockedCountAndPopIn) {
    // The two ends of the range: with 1 just the tutorial is open, and with 20 no lock is left.
    for (int unlocked : {1, 20}) {
        SCOPED_TRACE(unlocked);
        open([&] {
            PlayerPrefs::setInt("unlockedLevelsCountBegMul", unlocked);
            PlayerPrefs::setInt("PRIVACYPOLICEY", 1);
        });
        toShowroom();
        click("Canvas/Showroom/Select");
        auto& levels = *game::MainMenu::Instance()->Levelselection->getComponent<game::LevelSelection>();
        // Read right after the click with no frame between, so opening the panel must start the
        // animation itself. The scales are checked once it has ended, when each button has settled
        // at 0.9.
        EXPECT_TRUE(levels.isAnimating());
        EXPECT_TRUE(until([&] { return !levels.isAnimating(); }, 1));
        for (int j = 0; j < 20; ++j) {
            const std::string button = "Canvas/Levels/Grid/Level" + std::to_string(j);
            // The count is one more than the highest open index: with 1, level 0 is open and level
            // 1 locked. The lock is drawn exactly where the button does not respond.
            EXPECT_EQ(levels.levelButtons[j]->interactable, j < unlocked) << button;
            EXPECT_EQ(shown(button + "/Lock"), j >= unlocked) << button;
            EXPECT_NEAR(UiTestDriver::find(button)->transform().localScale().x, 0.9f, 1e-4f);
        }
        // A click on a locked level says what unlocks it.
        if (unlocked == 1) {
            EXPECT_FALSE(shown("Canvas/Levels/Locked"));
            click("Canvas/Levels/Grid/Level1/Lock");
            EXPECT_EQ(textAt("Canvas/Levels/Locked"), "LEVEL 1 IS LOCKED: FINISH THE TUTORIAL TO UNLOCK IT");
            // The message names the level before the locked one, 7 - 1 = 6; for level 1 that is
            // level 0, which is called the tutorial. The second click must replace the text of the
            // first.
            click("Canvas/Levels/Grid/Level7/Lock");
            EXPECT_EQ(textAt("Canvas/Levels/Locked"), "LEVEL 7 IS LOCKED: FINISH LEVEL 6 TO UNLOCK IT");
            EXPECT_TRUE(shown("Canvas/Levels/Locked"));
            EXPECT_FALSE(shown("Canvas/Levels/Play")) << "a locked level was chosen";
        }
        // The newest open level, 0 or 19. With one level unlocked this also shows that the refused
        // clicks above have not stopped a valid choice from bringing up Play.
        click("Canvas/Levels/Grid/Level" + std::to_string(unlocked - 1));
        EXPECT_TRUE(shown("Canvas/Levels/Play"));
        EXPECT_TRUE(shown("Canvas/Levels/Grid/Glow" + std::to_string(unlocked - 1)));
        EXPECT_EQ(PlayerPrefs::getInt("currentLevel", -1), unlocked - 1);
    }
}

TEST_F(MenuScene, SettingsStoreOneEncodingAndApplyIt) {
    open([] { PlayerPrefs::setInt("PRIVACYPOLICEY", 1); });
    pastFirstRun();
    click("Canvas/Main/Settings");
    auto& app = engine().application();
    EXPECT_EQ(PlayerPrefs::getInt("QualityLevel", -1), 1) << "a fresh install opens on medium";
    EXPECT_TRUE(shown("Canvas/Settings/Quality/Medium"));
    EXPECT_TRUE(shown("Canvas/Settings/Sound/On"));
    EXPECT_TRUE(shown("Canvas/Settings/Music/Off"));
    click("Canvas/Settings/Quality/Right");
    EXPECT_EQ(app.qualityLevel(), 2);
    EXPECT_FALSE(shown("Canvas/Settings/Quality/Right"));
    // Two steps down from high: 2 to 1 to 0. Each arrow disappears at its end of the range, so the
    // panel offers no step outside 0 to 2.
    click("Canvas/Settings/Quality/Left");
    click("Canvas/Settings/Quality/Left");
    EXPECT_EQ(app.qualityLevel(), 0);
    EXPECT_EQ(PlayerPrefs::getInt("QualityLevel", -1), 0);
    EXPECT_FALSE(shown("Canvas/Settings/Quality/Left"));
    // The buttons write the same steps, so the panel reads back what they chose.
    auto& settings = *engine::findObjectOfType<game::Settings>();
    settings.SetHighQuality();
    EXPECT_EQ(PlayerPrefs::getInt("QualityLevel", -1), 2);
    settings.SetLowQuality();
    EXPECT_EQ(PlayerPrefs::getInt("QualityLevel", -1), 0);
    // Sound off mutes everything.
    click("Canvas/Settings/Sound/On");
    EXPECT_EQ(PlayerPrefs::getInt("Sound", -1), 0);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
    EXPECT_TRUE(shown("Canvas/Settings/Sound/Off"));

    // The stored step is applied when the game starts, before the panel is ever opened.
    for (int stored : {0, 2, 7}) {
        PlayerPrefs::setInt("QualityLevel", stored);
        // Sets a level other than the one expected, so the check cannot pass on what was there
        // before: 1 for stored 0 and 2, and 0 for stored 7.
        app.setQualityLevel(1 - stored % 2);
        game::Settings::applyStoredQuality();
        // 7 lies outside the steps 0 to 2, as a damaged or foreign save might, and falls back to
        // the default instead of reaching the application.
        EXPECT_EQ(app.qualityLevel(), stored == 7 ? game::Settings::kDefaultQuality : stored) << stored;
    }
}

TEST_F(MenuScene, AchievementRowsShowTheirStateAndPayOnce) {
    open([] {
        PlayerPrefs::setInt("PRIVACYPOLICEY", 1);
        // With the first level finished the menu opens without its overlays, so the test can click
        // Achievements without passing the first-run panels.
        PlayerPrefs::setInt("unlockedLevelsCountBegMul", 2);
        PlayerPrefs::setInt("Achievement3Available", 1);
        PlayerPrefs::setInt("Achievement4Available", 2);
        PlayerPrefs::setInt("Achievement5Available", 1);
        PlayerPrefs::setInt("Achievement5Claimed", 1);
    });
    EXPECT_TRUE(shown("Canvas/Main/Achievements/Badge")) << "the badge shows before the panel opens";
    click("Canvas/Main/Achievements");
    const std::string rows = "Canvas/Achievements/Row";
    EXPECT_TRUE(shown(rows + "3/Claim"));
    EXPECT_FALSE(shown(rows + "4/Claim")) << "Available = 2 is not earned";
    EXPECT_FALSE(shown(rows + "4/Tick"));
    EXPECT_TRUE(shown(rows + "5/Claimed")) << "Claimed wins over Available";
    EXPECT_FALSE(shown(rows + "5/Claim"));

    auto& manager = *engine::findObjectOfType<game::AchievementsManager>();
    // Taken from the content, so the sums below stay right when the reward is changed there.
    const int reward = manager.achievements[3].reward;
    click(rows + "3/Claim");
    EXPECT_EQ(PlayerPrefs::getInt("Coins", -1), 1000 + reward) << "the one balance, 1000 on a fresh install";
    EXPECT_EQ(textAt("Canvas/Main/CoinBar/Coins"), std::to_string(1000 + reward));
    EXPECT_TRUE(shown(rows + "3/Tick"));
    EXPECT_TRUE(shown(rows + "3/Claimed"));
    EXPECT_FALSE(shown("Canvas/Main/Achievements/Badge"));
    // Called directly because the rows no longer offer a Claim button. Row 3 has been paid and row
    // 4 holds 2, which is not earned, so neither call may move the balance.
    manager.ClaimAchievement(3);
    manager.ClaimAchievement(4);
    EXPECT_EQ(PlayerPrefs::getInt("Coins", -1), 1000 + reward) << "paid twice";
    EXPECT_EQ(PlayerPrefs::getInt("Achievement3Claimed", 0), 1);
    // Claiming clears Available as well as setting Claimed, and that is what takes the badge away.
    EXPECT_EQ(PlayerPrefs::getInt("Achievement3Available", -1), 0);
}

TEST_F(MenuScene, EscapeGoesBackOnePanelAndAsksBeforeQuitting) {
    open([] { PlayerPrefs::setInt("PRIVACYPOLICEY", 1); });
    pastFirstRun();
    // Press and release are fed together before the frames run, so the press must be remembered
    // until the next update even though the key is up again by then.
    auto escape = [&] {
        engine().input().feedKey(engine::KeyCode::Escape, true);
        engine().input().feedKey(engine::KeyCode::Escape, false);
        frames(2);
    };
    toShowroom();
    click("Canvas/Showroom/Select");
    // The way back from the level selection, one panel for each Esc. On the main panel there is
    // nothing left to go back to, so the fourth Esc asks whether to quit.
    const char* expected[] = {"Canvas/Showroom", "Canvas/Mode", "Canvas/Main", "Canvas/ExitConfirm"};
    for (const char* panel : expected) {
        escape();
        EXPECT_TRUE(shown(panel)) << panel;
    }
    escape();
    EXPECT_FALSE(shown("Canvas/ExitConfirm")) << "Esc on the question stays";
    EXPECT_FALSE(engine().application().quitRequested());
    // The Esc before closed the question without quitting, so it has to be asked again before Yes
    // can be clicked. Yes sets a request that the test can read; the engine keeps running.
    escape();
    click("Canvas/ExitConfirm/Yes");
    EXPECT_TRUE(engine().application().quitRequested());
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Each unlocked level shows its best time with the chosen vehicle; a locked level and one without a finish
// show none, and another vehicle's best is not this vehicle's.
TEST_F(MenuScene, TheLevelSelectionShowsEachUnlockedLevelsBestTime) {
    open([] {
        PlayerPrefs::setInt("unlockedLevelsCountBegMul", 3);
        PlayerPrefs::setInt("PRIVACYPOLICEY", 1);
        PlayerPrefs::setInt(game::best::key(0, 0), 41240);
        PlayerPrefs::setInt(game::best::key(1, 0), 83505);
        // The key takes the level first and the vehicle second. This time of vehicle 4 is shorter
        // than vehicle 0's on the same level, so a label that took the best of all vehicles would
        // read 0:20.00.
        PlayerPrefs::setInt(game::best::key(1, 4), 20000);
        PlayerPrefs::setInt(game::best::key(5, 0), 30000);  // locked: not shown
    });
    toShowroom();
    click("Canvas/Showroom/Select");
    const auto best = [](int level) { return textAt("Canvas/Levels/Grid/Level" + std::to_string(level) + "/Best"); };
    EXPECT_EQ(best(0), "BEST 0:41.24");
    // The times are stored in milliseconds: 83505 is one minute and 23505 ms, shown as 1:23.50
    // with the last digit dropped.
    EXPECT_EQ(best(1), "BEST 1:23.50");
    EXPECT_EQ(best(2), "") << "unlocked, never finished";
    EXPECT_EQ(best(5), "") << "locked";
    EXPECT_TRUE(shown("Canvas/Levels/Grid/Level0/Best"));
}

TEST_F(MenuScene, TheSettingsPanelTurnsTheGhostOffAndOn) {
    open([] { PlayerPrefs::setInt("PRIVACYPOLICEY", 1); });
    pastFirstRun();
    click("Canvas/Main/Settings");
    EXPECT_TRUE(shown("Canvas/Settings/Ghost/On")) << "the ghost is on by default";
    EXPECT_FALSE(shown("Canvas/Settings/Ghost/Off"));
    click("Canvas/Settings/Ghost/On");
    // The switch must write the preference under the key that the ghost itself reads, which the
    // next check confirms through the ghost's own query.
    EXPECT_EQ(PlayerPrefs::getInt(game::GhostVehicle::kSettingKey, -1), 0);
    EXPECT_FALSE(game::GhostVehicle::enabledBySetting());
    EXPECT_TRUE(shown("Canvas/Settings/Ghost/Off"));
    click("Canvas/Settings/Ghost/Off");
    EXPECT_EQ(PlayerPrefs::getInt(game::GhostVehicle::kSettingKey, -1), 1);
    EXPECT_TRUE(shown("Canvas/Settings/Ghost/On"));
}

}  // namespace
}  // namespace e2e
