#include "core/GameTypes.h"

#include <mutex>

#include "core/GameEvent.h"
#include "core/SoundManager.h"
#include "data/DatabaseManager.h"
#include "engine/content/AssetDatabase.h"
#include "engine/reflect/EngineTypes.h"
#include "engine/reflect/TypeBuilder.h"
#include "platform/PlatformTypes.h"
#include "play/GameManager.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/LevelInfo.h"
#include "play/SetActiveScene.h"
#include "play/TimeManager.h"
#include "play/UiObjectsContainer.h"
#include "vehicle/AutoDrive.h"
#include "vehicle/CarController.h"
#include "vehicle/CarMovement.h"
#include "vehicle/ControlSwitch.h"
#include "vehicle/InputManager.h"
#include "vehicle/PlayerCar.h"
#include "vehicle/Steeringwheel.h"

namespace game {

void registerGameTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::registerPlatformTypes();  // the engine types first, then the platform stand-ins
        engine::TypeRegistry& r = engine::TypeRegistry::instance();
        engine::AssetDatabase::registerCreatedOnUse<GameEvent>();
        r.add<GameEventListener>("GameEventListener");
        r.add<DatabaseManager>("DatabaseManager");
        r.add<SoundManager>("SoundManager");
        r.add<GameManager>("GameManager");
        r.add<LevelInfo>("LevelInfo");
        r.add<GameStateHandler>("GameStateHandler");
        r.add<GameObjectsContainer>("GameObjectsContainer");
        r.add<UiObjectsContainer>("UiObjectsContainer");
        r.add<TimeManager>("TimeManager");
        r.add<SetActiveScene>("SetActiveScene");
        r.add<InputManager>("InputManager");
        r.add<Steeringwheel>("Steeringwheel");
        r.add<controlswitch>("controlswitch");
        r.add<CarController>("CarController");
        r.add<CarMovement>("CarMovement");
        r.add<PlayerCar>("PlayerCar");
        r.add<AutoDrive>("AutoDrive");
    });
}

}  // namespace game
