/*
 * Enters the event channel as an asset created on use, and the listener and sound behaviours as
 * named types in the registry.
 */
#include "core/CoreTypes.h"

#include "core/GameEvent.h"
#include "core/SoundManager.h"
#include "engine/content/AssetDatabase.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void registerCoreTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    engine::AssetDatabase::registerCreatedOnUse<GameEvent>();
    r.add<GameEventListener>("GameEventListener");
    r.add<SoundManager>("SoundManager");
}

}  // namespace game
