/*
 * Plays the game from its launch scene to the last level by clicking controls, with the autopilot
 * at the wheel in between. A loop in run() goes through the menus when it has to, drives one
 * level, and then clicks Restart, Next or Home depending on how it ended. Coins, purchases and
 * unlocked levels come from the game itself, so each step builds on the ones before. Whatever
 * keeps the run from going on is thrown as Stop and ends it with status 2; a level failed too
 * often gives 1, and completing them all gives 0.
 */
#include "app/headless/PlayThrough.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "ads/AdScreen.h"
#include "app/headless/AdsSummary.h"
#include "app/headless/Autopilot.h"
#include "app/headless/HeadlessRunner.h"
#include "data/CoinLedger.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestDriver.h"
#include "menus/LevelSelection.h"
#include "menus/MainMenu.h"
#include "menus/VehicleSelection.h"
#include "play/GameManager.h"
#include "play/RunPanels.h"
#include "play/RunRewards.h"

namespace app {

using engine::PlayerPrefs;
using engine::ui::UiTestDriver;

namespace {

// Levels count from 0, so the last one is 19.
constexpr int kLevels = 20;
// Achievements count from 1, in their rows and in their stored keys alike.
constexpr int kAchievements = 6;
// Attempts at one level with the first included, so a level is restarted at most twice.
constexpr int kTries = 3;
constexpr float kLevelTimeLimit = 300;  // game seconds, as the autopilot's
// Game seconds too. When they run out the run goes on; it does not stop.
constexpr float kCountUpLimit = 6;
constexpr int kHomeEvery = 4;  // back through the menus after every fourth level

// The menu scene's controls.
constexpr const char* kPrivacyAccept = "Canvas/Privacy/Accept";
constexpr const char* kTapToClaim = "Canvas/TapToClaim";
constexpr const char* kDailyClaim = "Canvas/Daily/Claim";
constexpr const char* kDailyClose = "Canvas/Daily/Close";
constexpr const char* kAchievementsButton = "Canvas/Main/Achievements";
constexpr const char* kAchievementsBadge = "Canvas/Main/Achievements/Badge";
constexpr const char* kAchievementsClose = "Canvas/Achievements/Close";
constexpr const char* kPlay = "Canvas/Main/Play";
constexpr const char* kModeNormal = "Canvas/Mode/Normal";
constexpr const char* kShowroomNext = "Canvas/Showroom/Next";
constexpr const char* kShowroomPrevious = "Canvas/Showroom/Previous";
constexpr const char* kShowroomBuy = "Canvas/Showroom/Buy";
constexpr const char* kShowroomSelect = "Canvas/Showroom/Select";
constexpr const char* kCashClose = "Canvas/Showroom/NotEnoughCash/Ok";
constexpr const char* kLevelPlay = "Canvas/Levels/Play";
// The gameplay scene's.
constexpr const char* kRateClose = "Canvas/RateUs/Close";
constexpr const char* kNext = "Canvas/Complete/Next";
constexpr const char* kHome = "Canvas/Complete/Home";
constexpr const char* kRestart = "Canvas/Fail/Restart";
constexpr const char* kDoubleVideo = "Canvas/Complete/Double";

// A type of its own, so that runPlayThrough can catch it while the engine still exists and quit it
// in order.
struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// False both for a control that does not exist and for one that is hidden, itself or through a
// parent, so callers can ask about panels that may never appear.
bool shownAt(const std::string& path) {
    engine::GameObject* o = UiTestDriver::find(path);
    return o && o->activeInHierarchy();
}

// Arguments go straight to snprintf and must match the format: a std::string has to be passed as
// c_str(). Text beyond 511 characters is cut off.
template <class... A>
void say(const char* format, A... args) {
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    engine::Log::info(std::string("play-through: ") + line);
}

class PlayThrough {
public:
    PlayThrough(engine::Engine& engine, float dt) : engine_(engine), dt_(dt), ui_(engine, dt, 0) {}

    int run() {
        engine::SceneManager& scenes = engine_.scenes();
        if (scenes.buildList().size() < 3 || !scenes.openScene(scenes.buildList().front()))
            throw Stop("the launch scene could not be opened");
        say("launch scene: the loading screen");
        // The loading wait is not shortened here as it is for --level, so the limit has to leave
        // room for the whole loading bar.
        waitFor([] { return game::MainMenu::Instance() != nullptr; }, 20, "the menu after the loading screen");
        frames(2);
        say("menu opened: %d coins shown", coins());

        int level = 0;
        int tries = 0;
        // True while the menu scene is open and the next level must be picked there. Next and
        // Restart open the gameplay scene directly, so they clear it and the menu steps are
        // skipped.
        bool inMenu = true;
        while (level < kLevels) {
            if (inMenu) {
                // The order matters: first the panels lying over the menu are dealt with, then
                // prizes are claimed so that their coins count in the showroom, and the showroom's
                // Select button leads to the level list that chooseLevel clicks in.
                firstRun();
                claimAchievements();
                chooseVehicle();
                chooseLevel(level);
            }
            const bool completed = drive(level);
            if (!completed) {
                // Failures in a row on the same level; a completed level sets the count back to 0.
                // The third one ends the run before another Restart.
                if (++tries >= kTries) {
                    say("level %d failed %d times: giving up", level, tries);
                    summary(level);
                    return 1;
                }
                say("level %d failed: Restart", level);
                click(kRestart);
                waitForLevel();
                inMenu = false;
                continue;
            }
            tries = 0;
            ++completed_;
            const bool last = level == kLevels - 1;
            // Worked out before level is raised: levels 3, 7, 11, 15 and 19 lead Home. The last
            // level does so whatever kHomeEvery is, because the final claims need the menu.
            const bool home = last || (level + 1) % kHomeEvery == 0;
            ++level;
            if (home) {
                say("Home");
                click(kHome);
                waitFor([] { return game::MainMenu::Instance() != nullptr; }, 5, "the menu after Home");
                frames(2);
                inMenu = true;
            } else {
                say("Next");
                click(kNext);
                waitForLevel();
                inMenu = false;
            }
        }
        // The last level ended with Home, so the menu is open here and achievements earned since
        // the last visit can still be claimed.
        claimAchievements();
        summary(kLevels);
        return 0;
    }

private:
    // ---- time and clicks ------------------------------------------------------------------------------

    void frames(int n) { engine_.runFrames(n, dt_); }

    // The limit is game time turned into whole frames, about 300 for 5 s at 1/60 s, so a slow
    // machine does not run into it sooner. Running out throws, so code after a call can rely on
    // the condition having been met.
    template <class F>
    void waitFor(F condition, float seconds, const char* what) {
        if (!engine_.runUntil(condition, static_cast<int>(seconds / dt_), dt_))
            throw Stop(std::string("no ") + what + " within " + std::to_string(int(seconds)) + " s");
    }

    // Clicks a control as a player could: an ad in front is waited out first, a control that is
    // not shown stops the run, and so does a click that lands on something else.
    void click(const std::string& path) {
        waitForAd();
        if (!shownAt(path)) throw Stop("the control '" + path + "' is not shown");
        const UiTestDriver::ClickResult r = ui_.clickPath(path);
        // A control that leaves the scene (Next, Home, Restart) is gone with it once its click is done.
        const bool sceneLeft = !r.target;
        if (!r.reachedTarget() && !sceneLeft) {
            throw Stop("the click on '" + path + "' went to '" + (r.hit ? r.hit->name() : std::string("nothing")) +
                       "'");
        }
        // Gives the game a frame to act on the click before the caller asks what is shown next.
        frames(1);
    }

    static int coins() { return game::coinLedger().balance(); }

    // A full-screen ad covers the game until it closes (by itself, headless).
    void waitForAd() {
        // Returns without stepping a frame when there is no ad, so calling it before each click
        // costs no game time.
        if (!adOnScreen()) return;
        // Ten seconds more than the longest ad, so running out means that the ad did not close by
        // itself.
        waitFor([] { return !adOnScreen(); }, static_cast<float>(game::AdScreen::kLongestAd) + 10, "end of the ad");
        frames(1);
    }

    // ---- the menu -------------------------------------------------------------------------------------

    void firstRun() {
        // Both panels are optional: on a later visit to the menu they may be absent, and then
        // nothing is clicked.
        if (shownAt(kPrivacyAccept)) {
            say("privacy policy accepted");
            click(kPrivacyAccept);
        }
        if (shownAt(kTapToClaim)) {
            click(kTapToClaim);
            // The claim button may be missing although the daily panel opened; the panel is closed
            // either way, since it would cover the menu.
            if (shownAt(kDailyClaim)) {
                const int before = coins();
                click(kDailyClaim);
                say("daily prize claimed: day %d, +%d coins", PlayerPrefs::getInt("LastReward", 0), coins() - before);
            }
            click(kDailyClose);
        }
    }

    void claimAchievements() {
        // The badge is taken as the sign that something can be claimed; without it the panel is
        // not opened at all.
        if (!shownAt(kAchievementsBadge)) return;
        click(kAchievementsButton);
        for (int n = 1; n <= kAchievements; ++n) {
            const std::string claim = "Canvas/Achievements/Row" + std::to_string(n) + "/Claim";
            // Rows without a claim button are passed over, so the loop goes on to the later ones
            // instead of stopping at the first gap.
            if (!shownAt(claim)) continue;
            const int before = coins();
            click(claim);
            ++claimed_;
            say("achievement %d claimed: +%d coins", n, coins() - before);
        }
        click(kAchievementsClose);
    }

    game::VehicleSelection& showroom() {
        game::MainMenu* menu = game::MainMenu::Instance();
        auto* s = menu && menu->vehicleSelectionPanel
                      ? menu->vehicleSelectionPanel->getComponent<game::VehicleSelection>()
                      : nullptr;
        if (!s) throw Stop("the menu has no showroom");
        return *s;
    }

    // Buys what the coins allow, cheapest first, and drives the dearest vehicle owned.
    void chooseVehicle() {
        click(kPlay);
        click(kModeNormal);
        game::VehicleSelection& s = showroom();
        while (shownAt(kShowroomPrevious)) click(kShowroomPrevious);
        // The highest index owned so far. 0 is a fitting start, as the showroom has just been
        // wound back to its first vehicle.
        int best = 0;
        // The index and the vehicle on show move together, one Next for each step. This holds only
        // because of the rewind above; the walk ends where Next is no longer shown.
        for (int i = 0;; ++i) {
            // The balance is read afresh for each vehicle: with 500 coins and prices of 300 and
            // 400, the first is bought, 200 are left and the second is passed over.
            if (shownAt(kShowroomBuy) && s.prices[i] <= coins()) {
                click(kShowroomBuy);
                if (shownAt(kCashClose)) click(kCashClose);
                // The purchase is counted by asking the showroom, not by the click, which may have
                // ended in the panel for too little cash.
                if (s.isBought(i)) {
                    ++bought_;
                    say("vehicle %d bought for %d coins: %d left", i, s.prices[i], coins());
                }
            }
            // Owning 0 and 2 out of four vehicles gives 2. The walk still goes on to vehicle 3,
            // and the Previous clicks after the loop step back to 2 before Select.
            if (s.isBought(i)) best = i;
            if (!shownAt(kShowroomNext)) break;
            click(kShowroomNext);
        }
        while (game::VehicleSelection::currentVehicle > best) click(kShowroomPrevious);
        click(kShowroomSelect);
        say("vehicle %d chosen", best);
    }

    void chooseLevel(int level) {
        const std::string button = "Canvas/Levels/Grid/Level" + std::to_string(level);
        // The buttons pop in; a click waits for them to settle.
        frames(25);
        // The first click only marks the level; the Play button after it opens the gameplay scene.
        click(button);
        click(kLevelPlay);
        say("level %d chosen", level);
        waitForLevel();
    }

    // ---- gameplay -------------------------------------------------------------------------------------

    void waitForLevel() {
        waitFor([] { return game::GameManager::Instance() != nullptr; }, 5, "\"GamePlay\"");
    }

    bool drive(int level) {
        game::GameManager* g = game::GameManager::Instance();
        // Catches a menu, Next or Restart that led to another level than the one run() is
        // counting; -1 in the message means there was no GameManager.
        if (!g || g->currentLevel != level)
            throw Stop("\"GamePlay\" opened level " + std::to_string(g ? g->currentLevel : -1) + ", not " +
                       std::to_string(level));
        // Made anew for each attempt, so nothing from a failed drive is carried into the next.
        Autopilot pilot(engine_);
        const double start = engine_.time().time;
        // Belongs to the gameplay scene, so it may be used only while that is open. Next, Home and
        // Restart are therefore left to run(), after this method has returned.
        const game::RunPanels& panels = *game::RunPanels::Instance();
        auto ended = [&] { return panels.completed() || panels.failed(); };
        while (!ended()) {
            // Measured from the start of this attempt. Running out throws and ends the whole run;
            // it is not counted as a failed try.
            if (engine_.time().time - start > kLevelTimeLimit)
                throw Stop("level " + std::to_string(level) + " has no ending within 300 s");
            // The pilot acts before the frame is stepped, so its input counts in that same frame.
            pilot.drive();
            engine_.frame(dt_);
        }
        const bool completed = panels.completed();
        if (completed) {
            // The count-up stores the balance as it ends.
            const double panelAt = engine_.time().time;
            const game::RunRewards& rewards = *game::RunRewards::Instance();
            while (!rewards.settled() && engine_.time().time - panelAt < kCountUpLimit) frames(1);
            frames(30);
            say("level %d completed with vehicle %d in %.1f s: %d coins", level, g->currentVehicle,
                engine_.time().time - start, coins());
            if (shownAt(kRateClose)) {
                say("rate prompt closed");
                click(kRateClose);
            }
            waitForAd();
            if (shownAt(kDoubleVideo)) {
                const int before = coins();
                // The number of rewarded ads shown before the click. Only a higher number
                // afterwards proves that a video ran; with none ready the click changes nothing
                // and the run goes on.
                const int shown = game::AdScreen::shown(game::AdScreen::Kind::Rewarded);
                click(kDoubleVideo);
                waitForAd();
                frames(2);
                if (game::AdScreen::shown(game::AdScreen::Kind::Rewarded) > shown)
                    say("double-reward video watched: +%d coins", coins() - before);
                else
                    say("double-reward video: none ready");
            }
        }
        // After a failure the steps above are skipped and the failure panel is left open for run()
        // to click Restart.
        return completed;
    }

    // Mixes two kinds of numbers: available and claimed come from the stored flags and include
    // earlier sessions on the same data folder, while completed_, bought_ and claimed_ count this
    // run only.
    void summary(int levelsTried) {
        int available = 0, claimed = 0;
        for (int n = 1; n <= kAchievements; ++n) {
            // The comparison adds 1 or 0, so a missing flag counts as not available.
            available += PlayerPrefs::getInt(game::indexedKey("Achievement", n, "Available"), 0) == 1;
            claimed += PlayerPrefs::getInt(game::indexedKey("Achievement", n, "Claimed"), 0) == 1;
        }
        (void)levelsTried;
        say("summary: %d of %d levels completed, %d unlocked, coins %d, vehicles bought %d, achievements "
            "available %d, claimed %d (%d this run), %s",
            completed_, kLevels, game::PlayerPrefsHandler::UnlockedLevel(), coins(), bought_, available, claimed,
            claimed_, adsSummary().c_str());
    }

    engine::Engine& engine_;
    float dt_;
    UiTestDriver ui_;
    int completed_ = 0;
    int bought_ = 0;
    int claimed_ = 0;
};

}  // namespace

int runPlayThrough(const RunOptions& options) {
    try {
        engine::EngineOptions engineOptions;
        engineOptions.contentDir = options.contentDir;
        engineOptions.dataDir = options.dataDir;
        engine::Engine engine(engineOptions);
        startEngine(engine, options);
        PlayThrough play(engine, options.frameTime);
        // Stays 2 when Stop is thrown, as run() then returns no status.
        int status = 2;
        try {
            status = play.run();
        } catch (const Stop& stop) {
            engine::Log::error(std::string("play-through stopped: ") + stop.what());
        }
        // Reached after a finished run and after Stop alike, so the engine is quit before it is
        // destroyed.
        engine.quit();
        return status;
    } catch (const std::exception& e) {
        // For exceptions other than Stop, from making the engine or from the game itself. The
        // engine is already destroyed here, so only the log and the status are left.
        engine::Log::error(std::string("play-through stopped: ") + e.what());
        return 2;
    }
}

}  // namespace app
