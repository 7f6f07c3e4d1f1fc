/*
 * Registers the replay behaviours with the engine's type registry, each under a name equal to its
 * class name, through the one call registerReplayTypes().
 */
#include "replay/ReplayTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "replay/GhostVehicle.h"
#include "replay/RunRecorder.h"
#include "replay/RunTimes.h"

namespace game {

void registerReplayTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<RunRecorder>("RunRecorder");
    r.add<GhostVehicle>("GhostVehicle");
    r.add<RunTimeDisplay>("RunTimeDisplay");
    r.add<LevelBestTimes>("LevelBestTimes");
    r.add<GhostSetting>("GhostSetting");
}

}  // namespace game
