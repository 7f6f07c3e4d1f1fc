/*
 * Enters the menu behaviours in the engine's shared type registry, each under a string equal to
 * its class name.
 */
#include "menus/MenusTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "menus/AchievementsManager.h"
#include "menus/IncentiveRating.h"
#include "menus/LevelSelection.h"
#include "menus/MainMenu.h"
#include "menus/RatingDocuments.h"
#include "menus/SceneLoader.h"
#include "menus/Settings.h"
#include "menus/VehicleSelection.h"
#include "menus/WatchVideoStore.h"
#include "menus/WatchVideoUnlock.h"

namespace game {

// A new menu behaviour needs its header included above and an add line here. The string is the
// name the registry knows the type by, so it must stay unchanged when a class is renamed, or
// whatever refers to the old name no longer finds it.
void registerMenusTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<SceneLoader>("SceneLoader");
    r.add<MainMenu>("MainMenu");
    r.add<VehicleSelection>("VehicleSelection");
    r.add<SimpleCarSelection>("SimpleCarSelection");
    r.add<LevelSelection>("LevelSelection");
    r.add<Settings>("Settings");
    r.add<AchievementsManager>("AchievementsManager");
    r.add<WatchVideoStore>("WatchVideoStore");
    r.add<WatchVideoStoreButtonClick>("WatchVideoStoreButtonClick");
    r.add<CoinsUpdater>("CoinsUpdater");
    r.add<UpdateCoinsScript>("UpdateCoinsScript");
    r.add<WatchVideoUnlock>("WatchVideoUnlock");
    r.add<Rating>("Rating");
    r.add<GetSplashLink>("GetSplashLink");
    r.add<CheckRating>("CheckRating");
    r.add<IncentiveRate>("IncentiveRate");
}

}  // namespace game
