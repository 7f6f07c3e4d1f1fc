/*
 * Starts a chosen level by calling the menu's own methods in the order a player would press the
 * buttons. It waits for the menu, finds the showroom and the level selection on its panels, checks
 * both indices, opens up what is locked for a trial, and then waits for the gameplay scene. The
 * index checks come before any progress is touched, so a refused level or vehicle leaves the
 * stored settings as they were.
 */
#include "app/headless/LevelStart.h"

#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/scene/Find.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SettingsStore.h"
#include "menus/LevelSelection.h"
#include "menus/MainMenu.h"
#include "menus/SceneLoader.h"
#include "menus/VehicleSelection.h"
#include "play/GameManager.h"

namespace app {

using engine::PlayerPrefs;

namespace {
// Frames, not seconds: half a second at 1/60 s. That is far less than the loading screen's normal
// wait, so skipLoadingWait has to run first.
constexpr int kFramesToOpen = 30;

// Vehicle 0 counts as owned without a stored flag. The others need the value 1 under their key; a
// missing key reads as 0, not bought.
bool owned(int vehicle) { return vehicle == 0 || PlayerPrefs::getInt(game::indexedKey("Vehicle", vehicle), 0) == 1; }
}  // namespace

void skipLoadingWait(engine::Engine& engine) {
    (void)engine;
    // Changes only the loaders that exist now, so the launch scene must be open before the call.
    for (game::SceneLoader* loader : engine::findObjectsOfType<game::SceneLoader>()) {
        loader->waitTimeToLoad = 0;
        loader->autoLoadNextSceneOnComplete = true;
    }
}

bool startLevelThroughMenu(engine::Engine& engine, const LevelStart& start, float dt) {
    skipLoadingWait(engine);
    engine.runUntil([] { return game::MainMenu::Instance() != nullptr; }, kFramesToOpen, dt);
    // Asked again instead of using the result of runUntil: a wait that ran out gives null here and
    // ends in the error below.
    game::MainMenu* menu = game::MainMenu::Instance();
    if (!menu || !menu->vehicleSelectionPanel || !menu->Levelselection) {
        engine::Log::error("--level: the launch scene did not lead to a menu with a showroom and a level selection");
        return false;
    }
    auto* showroom = menu->vehicleSelectionPanel->getComponent<game::VehicleSelection>();
    auto* levels = menu->Levelselection->getComponent<game::LevelSelection>();
    if (!showroom || !levels) {
        engine::Log::error("--level: the menu's panels carry no VehicleSelection or LevelSelection");
        return false;
    }
    // A negative vehicle means the stored choice, which is then checked against the showroom like
    // a given one.
    const int vehicle = start.vehicle >= 0 ? start.vehicle : PlayerPrefs::getInt("CurrentVehicle", 0);
    const int vehicles = static_cast<int>(showroom->prices.size());
    const int levelCount = static_cast<int>(levels->levelButtons.size());
    // Both counts are one past the last index: with 20 buttons, level 19 passes and 20 is refused.
    // A negative level is for the caller to rule out, as runFrames does.
    if (start.level >= levelCount || vehicle >= vehicles) {
        engine::Log::error("--level: no level " + std::to_string(start.level) + " or vehicle " +
                           std::to_string(vehicle) + " in the menu (levels 0 to " + std::to_string(levelCount - 1) +
                           ", vehicles 0 to " + std::to_string(vehicles - 1) + ")");
        return false;
    }

    const int unlocked = game::PlayerPrefsHandler::UnlockedLevel();
    // The stored value is a count, not an index: with 3 unlocked, levels 0 to 2 are open and level
    // 3 is locked.
    const bool locked = start.level >= unlocked;
    const bool notBought = !owned(vehicle);
    if (locked || notBought) {
        std::string why = locked ? "level " + std::to_string(start.level) + " is still locked (" +
                                       std::to_string(unlocked) + " unlocked)"
                                 : "";
        if (notBought)
            why += (why.empty() ? "" : " and ") + std::string("vehicle ") + std::to_string(vehicle) + " is not bought";
        // A trial: the saved progress is left as it is, and the run plays on a copy in memory.
        engine.settings().close();
        game::runSessions().next().trial = true;
        engine::Log::warning("--level: " + why + "; playing it for this run only, nothing of it is saved");
        // Level 5 needs a count of 6, hence the + 1. Both writes must stay below close(), or the
        // trial would reach the saved progress. Only what is missing is granted.
        if (locked) game::PlayerPrefsHandler::UnlockedLevel(start.level + 1);
        if (notBought) PlayerPrefs::setInt(game::indexedKey("Vehicle", vehicle), 1);
    }

    // The menu's own path: mode 0 opens the showroom, its select button confirms the vehicle and opens the
    // level selection, which records the level and loads "GamePlay".
    menu->SelectMode(0);
    showroom->SelectVehicle(vehicle);
    showroom->Continue();
    levels->SelectLevel(start.level);
    levels->GoToGamePlay();
    // The scene opens over the next frames, so its GameManager is polled for and not expected at
    // once.
    engine.runUntil([] { return game::GameManager::Instance() != nullptr; }, kFramesToOpen, dt);
    if (!game::GameManager::Instance()) {
        engine::Log::error("--level: \"GamePlay\" did not open with a GameManager");
        return false;
    }
    return true;
}

}  // namespace app
