#include "play/PlayTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/GameplayKeys.h"
#include "play/LevelInfo.h"
#include "play/PlatformHud.h"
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

namespace game {

void registerPlayTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<GameManager>("GameManager");
    r.add<GameplayKeys>("GameplayKeys");
    r.add<PlatformHud>("PlatformHud");
    r.add<LevelInfo>("LevelInfo");
    r.add<GameStateHandler>("GameStateHandler");
    r.add<GameObjectsContainer>("GameObjectsContainer");
    r.add<UiObjectsContainer>("UiObjectsContainer");
    r.add<TimeManager>("TimeManager");
    r.add<SetActiveScene>("SetActiveScene");
    r.add<OnTriggerReation>("OnTriggerReation");
    r.add<OnTriggerExitReaction>("OnTriggerExitReaction");
    r.add<CheckpointTrigger>("CheckpointTrigger");
    r.add<FinishEntrance>("FinishEntrance");
    r.add<DestroyObjectsTrigger>("DestroyObjectsTrigger");
    r.add<AreaTriggerHandler>("AreaTriggerHandler");
    r.add<EventRaiser>("EventRaiser");
    r.add<PickUp_Class>("PickUp_Class");
    r.add<PickedUpStarsUiHandler>("PickedUpStarsUiHandler");
    r.add<StarMover>("StarMover");
    r.add<BoostPickUP>("BoostPickUP");
    r.add<Gun>("Gun");
    r.add<GunPickUpController>("GunPickUpController");
    r.add<PickUpsHandler>("PickUpsHandler");
    r.add<AirScoreCounter>("AirScoreCounter");
    r.add<Balloons>("Balloons");
}

}  // namespace game
