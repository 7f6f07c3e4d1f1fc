#include "core/GameTypes.h"

#include <mutex>

#include "core/GameEvent.h"
#include "data/DatabaseManager.h"
#include "engine/content/AssetDatabase.h"
#include "engine/reflect/EngineTypes.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void registerGameTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        engine::registerEngineTypes();
        engine::TypeRegistry& r = engine::TypeRegistry::instance();
        engine::AssetDatabase::registerCreatedOnUse<GameEvent>();
        r.add<GameEventListener>("GameEventListener");
        r.add<DatabaseManager>("DatabaseManager");
    });
}

}  // namespace game
