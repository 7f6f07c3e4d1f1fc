/*
 * Registers four online behaviour types with the engine's type registry, each under a text name
 * equal to its class name.
 */
#include "online/OnlineTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "online/RecordsClient.h"
#include "online/RecordsViews.h"

namespace game {

void registerOnlineTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<RecordsClient>("RecordsClient");
    r.add<LevelRecords>("LevelRecords");
    r.add<RunRecordDisplay>("RunRecordDisplay");
    r.add<GhostChoice>("GhostChoice");
}

}  // namespace game
