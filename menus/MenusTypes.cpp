#include "menus/MenusTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "menus/WatchVideoStore.h"

namespace game {

void registerMenusTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<WatchVideoStore>("WatchVideoStore");
    r.add<WatchVideoStoreButtonClick>("WatchVideoStoreButtonClick");
    r.add<CoinsUpdater>("CoinsUpdater");
    r.add<UpdateCoinsScript>("UpdateCoinsScript");
}

}  // namespace game
