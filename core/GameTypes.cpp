/*
 * Fills the engine's registry with the game's behaviours, so that each can be found by a name
 * string. The platform types go in first, then the game's own one by one, and last the camera and
 * menu groups through their own functions. The whole sequence sits behind a once-flag, so repeated
 * calls cost nothing more than a check.
 */
#include "core/GameTypes.h"

#include <mutex>

#include "camera/CamerFollow.h"
#include "camera/CameraSwitch.h"
#include "camera/CameraTypes.h"
#include "core/GameEvent.h"
#include "core/SoundManager.h"
#include "data/DatabaseManager.h"
#include "engine/content/AssetDatabase.h"
#include "engine/reflect/EngineTypes.h"
#include "engine/reflect/TypeBuilder.h"
#include "menus/MenusTypes.h"
#include "platform/PlatformTypes.h"
#include "play/GameManager.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/LevelInfo.h"
#include "play/SetActiveScene.h"
#include "play/TimeManager.h"
#include "play/UiObjectsContainer.h"
#include "play/course/CheckpointTrigger.h"
#include "play/course/CourseMarkers.h"
#include "play/course/DestroyObjectsTrigger.h"
#include "play/course/FinishEntrance.h"
#include "play/course/OnTriggerExitReaction.h"
#include "play/course/OnTriggerReation.h"
#include "play/pickups/AirScoreCounter.h"
#include "play/pickups/Balloons.h"
#include "play/pickups/BoostPickUP.h"
#include "play/pickups/Gun.h"
#include "play/pickups/GunPickUpController.h"
#include "play/pickups/PickUp_Class.h"
#include "play/pickups/PickUpsHandler.h"
#include "play/pickups/PickedUpStarsUiHandler.h"
#include "play/pickups/StarMover.h"
#include "vehicle/AutoDrive.h"
#include "vehicle/CarController.h"
#include "vehicle/CarMovement.h"
#include "vehicle/ControlSwitch.h"
#include "vehicle/InputManager.h"
#include "vehicle/PlayerCar.h"
#include "vehicle/Steeringwheel.h"
#include "vehicle/nitro/Nos.h"
#include "vehicle/nitro/VehicleNitro.h"
#include "vehicle/nitro/VehicleNitro1.h"
#include "vehicle/stability/AdForceDownward.h"
#include "vehicle/stability/CarBalance.h"
#include "vehicle/stability/CarForceFullPositionAssigner.h"
#include "vehicle/stability/PlayerCarAdvanceFeatures.h"
#include "vehicle/stability/WheelAssignerEditor.h"
#include "vehicle/stability/WheelPositionReseter.h"
#include "vehicle/stability/WheelRotate.h"

namespace game {

void registerGameTypes() {
    static std::once_flag once;
    // A second thread calling at the same time waits here until the first has finished, so no
    // caller returns to a half-filled registry. If the block throws, the flag stays unset and the
    // next call runs it from the start.
    std::call_once(once, [] {
        platform::registerPlatformTypes();  // the engine types first, then the platform stand-ins
        engine::TypeRegistry& r = engine::TypeRegistry::instance();
        // GameEvent derives from the engine's asset class, not from Behaviour, so it goes to the
        // asset database instead of the type registry.
        engine::AssetDatabase::registerCreatedOnUse<GameEvent>();
        // registerCoreTypes enters this listener, SoundManager and the GameEvent asset as well,
        // but is not called here; keep the two lists in step when one of them changes.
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
        // The string repeats the class name exactly, here in lower case although the header is
        // ControlSwitch.h. The strings are plain literals, so renaming a class leaves its
        // registered name as it was, and correcting a spelling in a string changes the name that
        // lookups must use.
        r.add<controlswitch>("controlswitch");
        r.add<CarController>("CarController");
        r.add<CarMovement>("CarMovement");
        r.add<PlayerCar>("PlayerCar");
        r.add<AutoDrive>("AutoDrive");
        r.add<VehicleNitro1>("VehicleNitro1");
        r.add<VehicleNitro>("VehicleNitro");
        r.add<Nos>("Nos");
        r.add<OnTriggerReation>("OnTriggerReation");
        r.add<OnTriggerExitReaction>("OnTriggerExitReaction");
        r.add<CheckpointTrigger>("CheckpointTrigger");
        r.add<FinishEntrance>("FinishEntrance");
        r.add<DestroyObjectsTrigger>("DestroyObjectsTrigger");
        // This type and EventRaiser have no header of their own in the include list; their
        // declarations arrive through other headers included above.
        r.add<AreaTriggerHandler>("AreaTriggerHandler");
        r.add<EventRaiser>("EventRaiser");
        r.add<CarBalance>("CarBalance");
        r.add<CarForceFullPositionAssigner>("CarForceFullPositionAssigner");
        r.add<WheelRotate>("WheelRotate");
        r.add<WheelPositionReseter>("WheelPositionReseter");
        r.add<AdForceDownward>("AdForceDownward");
        r.add<PlayerCarAdvanceFeatures>("PlayerCarAdvanceFeatures");
        r.add<WheelAssignerEditor>("WheelAssignerEditor");
        r.add<CamerFollow>("CamerFollow");
        r.add<CameraSwitch>("CameraSwitch");
        r.add<PickUp_Class>("PickUp_Class");
        r.add<PickedUpStarsUiHandler>("PickedUpStarsUiHandler");
        r.add<StarMover>("StarMover");
        r.add<BoostPickUP>("BoostPickUP");
        r.add<Gun>("Gun");
        r.add<GunPickUpController>("GunPickUpController");
        r.add<PickUpsHandler>("PickUpsHandler");
        r.add<AirScoreCounter>("AirScoreCounter");
        r.add<Balloons>("Balloons");
        // Both group functions are called inside the guarded block, so on this path they also run
        // just once.
        registerCameraTypes();
        registerMenusTypes();
    });
}

}  // namespace game
