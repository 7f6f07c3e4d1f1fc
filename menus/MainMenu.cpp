/*
 * Drives the menu scene by switching panels on and off and passing the player's choices on to
 * gameplay. Enabling the menu handles a return to the garage, connects the daily prize event and
 * sets the first-run overlays; start then prepares sound, coins and badges. From there the buttons
 * call the operations registered in reflect, and SelectMode branches to gameplay, the kids levels
 * or the showroom. No variable holds the current panel: Back works it out from which panels are
 * active, so its order of checks has to follow how they are stacked.
 */
#include "menus/MainMenu.h"

#include <algorithm>

#include "ads/ShowAdsController.h"
#include "data/CoinLedger.h"
#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Saturating.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "menus/AchievementsManager.h"
#include "menus/IncentiveRating.h"
#include "menus/LevelSelection.h"
#include "menus/MenuClick.h"
#include "menus/VehicleSelection.h"
#include "menus/WatchVideoStore.h"
#include "play/GameManager.h"

namespace game {

using engine::PlayerPrefs;

namespace {
constexpr int kPrizes[] = {5000, 10000, 15000, 20000, 25000, 30000, 100000};
}  // namespace

void MainMenu::reflect(engine::TypeBuilder<MainMenu>& b) {
    using M = MainMenu;
    b.field("mainPanel", &M::mainPanel)
        .field("modePanel", &M::modePanel)
        .field("vehicleSelectionPanel", &M::vehicleSelectionPanel)
        .field("Levelselection", &M::Levelselection)
        .field("kidsLevelSelection", &M::kidsLevelSelection)
        .field("Loading", &M::Loading)
        .field("settingsPanel", &M::settingsPanel)
        .field("dailyrewardp", &M::dailyrewardp)
        .field("privacypolicy", &M::privacypolicy)
        .field("mainMenuTutorialPannel", &M::mainMenuTutorialPannel)
        .field("vehicleSelectionTutorialPannel", &M::vehicleSelectionTutorialPannel)
        .field("modeSelectionTutorialPannel", &M::modeSelectionTutorialPannel)
        .field("tapToClaim", &M::tapToClaim)
        .field("blocker", &M::blocker)
        .field("coinsText", &M::coinsText)
        .field("achievementsPanel", &M::achievementsPanel)
        .field("exitConfirmPanel", &M::exitConfirmPanel)
        .field("privacyPolicyUrl", &M::privacyPolicyUrl)
        .field("moreGamesUrl", &M::moreGamesUrl)
        .op("Play", &M::Play)
        .op("SelectMode", &M::SelectMode)
        .op("OpenBikesPanel", &M::OpenBikesPanel)
        .op("GotoLevel", &M::GotoLevel)
        .op("BackFromMenu", &M::BackFromMenu)
        .op("BackFromMode", &M::BackFromMode)
        .op("OpenSettings", &M::OpenSettings)
        .op("CloseSettings", &M::CloseSettings)
        .op("OpenStore", &M::OpenStore)
        .op("dailyreward", &M::dailyreward)
        .op("privacypolicyaccept", &M::privacypolicyaccept)
        .op("privacypolicybtn", &M::privacypolicybtn)
        .op("RateUs", &M::RateUs)
        .op("MoreGame", &M::MoreGame)
        .op("EXIT", &M::EXIT)
        .op("OnClaimPrizeDailyRewards", &M::OnClaimPrizeDailyRewards)
        .op("TapToClaim", &M::TapToClaim)
        .op("OpenAchievements", &M::OpenAchievements)
        .op("CloseAchievements", &M::CloseAchievements)
        .op("AskExit", &M::AskExit)
        .op("CancelExit", &M::CancelExit)
        .op("Back", &M::Back);
}

// Days count from 1 and the table from 0: day 3 reads entry 2 and gives 15000. The range check
// keeps the index inside the table, so day 0 or day 8 gives 0.
int MainMenu::prizeOfDay(int day) { return day >= 1 && day <= 7 ? kPrizes[day - 1] : 0; }

void MainMenu::show(const engine::Ref<engine::GameObject>& panel, bool on) {
    if (panel) panel->setActive(on);
}

// Tests the whole hierarchy, so a panel that is switched on under a hidden parent does not count
// as shown. An empty reference counts as hidden.
bool MainMenu::shown(const engine::Ref<engine::GameObject>& panel) { return panel && panel->activeInHierarchy(); }

// Changes only the display and the cached number; the balance itself is kept by the coin ledger.
void MainMenu::showCoins(int balance) {
    coins = balance;
    if (coinsText) coinsText->setText(std::to_string(balance));
}

// ---- lifecycle ---------------------------------------------------------------------------------------

void MainMenu::awake() { claimed_ = claimInstance(instance, *this); }

void MainMenu::onEnable() {
    if (GameManager::GP_To_Garage) {
        SelectMode(0);  // back from the garage button: straight to the showroom, once
        GameManager::GP_To_Garage = false;
    }
    // One connection at a time: enabling twice never pays a prize twice.
    prizeClaimed_ = platform::PrizeClaimedEvent::connect([this](int day) { OnClaimPrizeDailyRewards(day); });
    if (PlayerPrefs::getInt("PRIVACYPOLICEY", 0) != 1) show(privacypolicy, true);
    // A count of 1 is treated as a first run. The other branch leaves tapToClaim and blocker as
    // they are, since TapToClaim is what hides them.
    if (PlayerPrefsHandler::UnlockedLevel() == 1) {
        show(mainMenuTutorialPannel, true);
        show(vehicleSelectionTutorialPannel, true);
        show(modeSelectionTutorialPannel, true);
        show(tapToClaim, true);
        show(blocker, true);
    } else {
        show(mainMenuTutorialPannel, false);
        show(vehicleSelectionTutorialPannel, false);
        show(modeSelectionTutorialPannel, false);
    }
}

// The connected callback holds a pointer to this menu, so the connection must not outlive it; a
// prize claimed while the menu is disabled is not credited through it.
void MainMenu::onDisable() { prizeClaimed_.disconnect(); }

void MainMenu::onDestroy() { prizeClaimed_.disconnect(); }

void MainMenu::start() {
    engine::Time::setTimeScale(1);
    engine::AudioListener::setVolume(1);
    showCoins(coinLedger().balance());
    // On a first start the key is created as 1, so the volume line below reads full sound and its
    // own default of 0 does not mute the game.
    if (!PlayerPrefs::hasKey("Sound")) PlayerPrefs::setInt("Sound", 1);
    engine::AudioListener::setVolume(static_cast<float>(PlayerPrefs::getInt("Sound", 0)));
    PlayerPrefs::setInt("Sceneno", 1);
    PlayerPrefs::setInt("watchad", 0);
    PlayerPrefs::setInt("watchadvehicle", 0);
    PlayerPrefs::setInt("doublereward", 0);
    // The vehicle on show stands on the backdrop's podium, also before the showroom opens.
    if (vehicleSelectionPanel) {
        // The showroom's component is reached through its panel, which may still be hidden at this
        // point.
        if (auto* showroom = vehicleSelectionPanel->getComponent<VehicleSelection>()) showroom->showModel();
    }
    if (dailyrewardp) {
        if (auto* daily = dailyrewardp->getComponent<platform::DailyRewards>()) daily->updateBadge();
    }
    // The achievements badge on the main panel shows before the panel is first opened.
    if (achievementsPanel) {
        if (auto* achievements = achievementsPanel->getComponent<AchievementsManager>()) achievements->refresh();
    }
}

void MainMenu::update() {
    if (engine::Input::getKeyDown(engine::KeyCode::Escape)) Back();
}

// ---- panels ------------------------------------------------------------------------------------------

void MainMenu::Play() {
    show(modePanel, true);
    show(mainPanel, false);
    playClick();
}

// Stores the mode, copies it into the next run's session and then opens what belongs to it: 1
// loads gameplay at once, 2 opens the kids levels, and any other value opens the showroom.
// onEnable also calls this with 0 for the return to the garage, which is why the main panel is
// hidden here and not only in Play.
void MainMenu::SelectMode(int mode) {
    show(mainPanel, false);
    PlayerPrefsHandler::CurrentMode(mode);
    runSessions().next().mode = mode;
    const int stored = PlayerPrefsHandler::CurrentMode();
    if (stored == 1) {
        // The flag is set in each branch because it outlives this object and would otherwise keep
        // the value of an earlier choice.
        kidsmode = false;
        // Straight into the next level: the newest one unlocked, not the last one chosen.
        PlayerPrefsHandler::CurrentLevel(PlayerPrefsHandler::UnlockedLevel() - 1);
        // The loading panel goes up before the scene load is requested; while it is shown, Back
        // ignores Esc.
        show(Loading, true);
        show(modePanel, false);
        engine::Engine::current().scenes().loadScene(kGamePlayBuildIndex);
    } else if (stored == 2) {
        kidsmode = true;
        show(kidsLevelSelection, true);
        show(modePanel, false);
    } else {
        kidsmode = false;
        show(vehicleSelectionPanel, true);
        show(modePanel, false);
    }
    playClick();
}

void MainMenu::OpenBikesPanel() {
    show(modePanel, false);
    show(vehicleSelectionPanel, true);
    playClick();
}

void MainMenu::GotoLevel() {
    // Mode 0 is stored again because OpenBikesPanel can open the showroom without choosing a mode,
    // leaving an earlier one in place.
    PlayerPrefsHandler::CurrentMode(0);
    show(vehicleSelectionPanel, false);
    show(Levelselection, true);
}

void MainMenu::BackFromMenu() {
    show(modePanel, false);
    show(mainPanel, true);
    show(vehicleSelectionPanel, false);
    show(Levelselection, false);
    playClick();
}

void MainMenu::BackFromMode() {
    show(mainPanel, true);
    show(modePanel, false);
    playClick();
}

void MainMenu::OpenSettings() {
    show(settingsPanel, true);
    playClick();
}

void MainMenu::CloseSettings() {
    show(settingsPanel, false);
    playClick();
}

void MainMenu::OpenStore() {
    // A scene without a store object just plays the click.
    if (WatchVideoStore* store = engine::findObjectOfType<WatchVideoStore>()) store->OpenWatchVideoStore();
    playClick();
}

void MainMenu::dailyreward() { show(dailyrewardp, true); }

void MainMenu::privacypolicyaccept() {
    playClick();
    // onEnable shows the policy panel until this key holds 1.
    PlayerPrefs::setInt("PRIVACYPOLICEY", 1);
    show(privacypolicy, false);
}

void MainMenu::privacypolicybtn() {
    engine::Engine::current().application().openURL(privacyPolicyUrl);
    playClick();
}

void MainMenu::RateUs() {
    engine::Application& app = engine::Engine::current().application();
    app.openURL("market://details?id=" + app.identifier());
    playClick();
}

void MainMenu::MoreGame() {
    playClick();
    // The page of the maker's games opens only when the server's ad configuration allows it.
    ShowAdsController* ads = ShowAdsController::Instance();
    // Without an ads controller the answer is no, and the button only clicks.
    if (ads && ads->showCustomNativeAdsFlag) engine::Engine::current().application().openURL(moreGamesUrl);
}

void MainMenu::EXIT() {
    playClick();
    engine::Engine::current().application().quit();
}

void MainMenu::OnClaimPrizeDailyRewards(int day) {
    const int prize = prizeOfDay(day);
    // A day outside the table leaves both the ledger and the shown balance untouched.
    if (prize == 0) return;
    // The value returned by credit goes straight to the display, so the text follows the ledger
    // without a second read.
    showCoins(coinLedger().credit(prize, CoinReason::DailyPrize));
}

void MainMenu::TapToClaim() {
    // Both first-run covers are removed before the daily prize panel opens in their place.
    show(tapToClaim, false);
    show(blocker, false);
    dailyreward();
    playClick();
}

void MainMenu::OpenAchievements() {
    show(achievementsPanel, true);
    playClick();
}

void MainMenu::CloseAchievements() {
    show(achievementsPanel, false);
    playClick();
}

void MainMenu::AskExit() {
    show(exitConfirmPanel, true);
    playClick();
}

void MainMenu::CancelExit() {
    show(exitConfirmPanel, false);
    playClick();
}

// One panel back, the topmost first: overlays, then the panel under them, then the question to quit.
void MainMenu::Back() {
    if (shown(Loading)) return;  // on the way into gameplay
    if (shown(exitConfirmPanel)) return CancelExit();
    // The cash message belongs to the showroom, so it is reached through that component and closed
    // first. If it is not up, the showroom itself waits for its own check further down, after the
    // overlays that may lie over it.
    if (shown(vehicleSelectionPanel)) {
        if (auto* showroom = vehicleSelectionPanel->getComponent<VehicleSelection>()) {
            if (shown(showroom->notEnoughCashPanel)) return showroom->CloseNotEnoughCashPanel();
        }
    }
    if (shown(settingsPanel)) return CloseSettings();
    if (shown(dailyrewardp)) {
        show(dailyrewardp, false);
        return playClick();
    }
    if (shown(achievementsPanel)) return CloseAchievements();
    if (shown(Levelselection)) {
        // The level panel decides for itself where to return to, by mode. Without the component,
        // control falls through to the checks below.
        if (auto* levels = Levelselection->getComponent<LevelSelection>()) return levels->Back();
    }
    if (shown(kidsLevelSelection)) {
        show(kidsLevelSelection, false);
        show(modePanel, true);
        return playClick();
    }
    if (shown(vehicleSelectionPanel)) {
        if (auto* showroom = vehicleSelectionPanel->getComponent<VehicleSelection>()) return showroom->Back();
    }
    if (shown(modePanel)) return BackFromMode();
    // The rating card over the main panel closes before the question to quit, as its X does: declined.
    if (auto* rating = engine::findObjectOfType<CheckRating>(); rating && shown(rating->incentiveRating)) {
        // Going through Decline records the answer, so Esc also stops later prompts. A card
        // without that component is only hidden, and no answer is recorded.
        if (auto* card = rating->incentiveRating->getComponent<IncentiveRate>()) return card->Decline();
        show(rating->incentiveRating, false);
        return playClick();
    }
    // Reached only when none of the panels checked above took the request.
    AskExit();
}

}  // namespace game
