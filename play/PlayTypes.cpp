/*
 * Connects the level-run layer to the rest of the program through one call, registerPlayTypes. It
 * first installs the callbacks through which the vehicle layer reaches the run, then adds each
 * behaviour to the engine's type registry under a string name. The vehicle code thus depends only
 * on its own interfaces, while this file knows both sides.
 */
#include "play/PlayTypes.h"

#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/GameplayKeys.h"
#include "play/LevelInfo.h"
#include "play/PlatformHud.h"
#include "play/RateUsPrompt.h"
#include "play/RunCountdown.h"
#include "play/RunLives.h"
#include "play/RunPanels.h"
#include "play/RunRewards.h"
#include "play/SetActiveScene.h"
#include "play/ShootingMode.h"
#include "play/TimeManager.h"
#include "play/UiObjectsContainer.h"
#include "play/course/CheckpointTrigger.h"
#include "play/course/CourseMarkers.h"
#include "play/course/DestroyObjectsTrigger.h"
#include "play/course/FinishEntrance.h"
#include "play/course/OnTriggerExitReaction.h"
#include "play/course/OnTriggerReation.h"
#include "play/health/DamageNumbers.h"
#include "play/health/EnemyHealthManager.h"
#include "play/health/EnemyKilledCounter.h"
#include "play/health/HealthCanvasHandler.h"
#include "play/health/HealthManagerDrum.h"
#include "play/health/ObstaclePlayerDamager.h"
#include "play/health/PlayerHealthManager.h"
#include "play/pickups/AirScoreCounter.h"
#include "play/pickups/Balloons.h"
#include "play/pickups/BoostPickUP.h"
#include "play/pickups/Gun.h"
#include "play/pickups/GunPickUpController.h"
#include "play/pickups/PickUp_Class.h"
#include "play/pickups/PickUpsHandler.h"
#include "play/pickups/PickedUpStarsUiHandler.h"
#include "play/pickups/StarMover.h"
#include "play/tutorial/StartingCutScene.h"
#include "play/tutorial/TutorialEventCallers.h"
#include "play/tutorial/TutorialLevelController.h"
#include "vehicle/InputManager.h"

namespace game {

namespace {
// The vehicle (a layer below) finds the run's single instances through these.
void lendTheRunToTheVehicle() {
    // Each finder looks the instance up when called and captures nothing, so it can be installed
    // before any gameplay scene exists. The conversion to the interface pointer needs the full
    // class definition, hence the include of each implementing class.
    RunOfVehicle::finder = []() -> RunOfVehicle* { return GameManager::Instance(); };
    VehicleScene::finder = []() -> VehicleScene* { return GameObjectsContainer::Instance(); };
    VehicleControls::finder = []() -> VehicleControls* { return UiObjectsContainer::Instance(); };
    // Pressing nitro completes the tutorial's boost step, but only in the tutorial.
    InputManager::nitroPressedHook = [] {
        const RunSession* run = currentRun();
        // An active run decides by itself: if it is not the tutorial, a stored level of 0 changes
        // nothing. The stored level counts only when there is no current run, and there 0 means
        // the tutorial.
        if (run ? run->tutorial() : PlayerPrefsHandler::CurrentLevel() == 0) TutorialLevelController::EndBoostStep();
    };
}
}  // namespace

void registerPlayTypes() {
    lendTheRunToTheVehicle();
    // The registry is a shared instance, so the additions below outlast this call.
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<GameManager>("GameManager");
    r.add<RunPanels>("RunPanels");
    r.add<RunLives>("RunLives");
    r.add<RunRewards>("RunRewards");
    r.add<RateUsPrompt>("RateUsPrompt");
    r.add<ShootingMode>("ShootingMode");
    r.add<RunDownforce>("RunDownforce");
    r.add<RunCountdown>("RunCountdown");
    r.add<GameplayKeys>("GameplayKeys");
    r.add<PlatformHud>("PlatformHud");
    r.add<LevelInfo>("LevelInfo");
    r.add<GameStateHandler>("GameStateHandler");
    r.add<GameObjectsContainer>("GameObjectsContainer");
    r.add<UiObjectsContainer>("UiObjectsContainer");
    r.add<TimeManager>("TimeManager");
    r.add<SetActiveScene>("SetActiveScene");
    // The registered string repeats the class spelling exactly, as it does for every type here.
    // Correcting a spelling in the string alone would change the name that lookups have to use.
    r.add<OnTriggerReation>("OnTriggerReation");
    r.add<OnTriggerExitReaction>("OnTriggerExitReaction");
    r.add<CheckpointTrigger>("CheckpointTrigger");
    r.add<FinishEntrance>("FinishEntrance");
    r.add<DestroyObjectsTrigger>("DestroyObjectsTrigger");
    // This type and EventRaiser have no header of their own name in the includes above; they
    // arrive through another one.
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
    // The general health type is registered beside the player, enemy and drum ones, each under its
    // own name.
    r.add<HealthManager>("HealthManager");
    r.add<PlayerHealthManager>("PlayerHealthManager");
    r.add<EnemyHealthManager>("EnemyHealthManager");
    r.add<HealthManagerDrum>("HealthManagerDrum");
    r.add<HealthCanvasHandler>("HealthCanvasHandler");
    r.add<ObstaclePlayerDamager>("ObstaclePlayerDamager");
    r.add<HealthDamageParticleEffectHandler_Class>("HealthDamageParticleEffectHandler_Class");
    r.add<DamageValueParticleHandler_Class>("DamageValueParticleHandler_Class");
    r.add<EnemyKilledCounter>("EnemyKilledCounter");
    r.add<PlayerDead>("PlayerDead");
    // The tutorial types come last; TutorialLevelController is also the one the nitro hook above
    // calls.
    r.add<StartingCutScene>("StartingCutScene");
    r.add<TutorialLevelController>("TutorialLevelController");
    r.add<TutorialButtonHiderEventCaller>("TutorialButtonHiderEventCaller");
    r.add<TutorialButtonShowerEventCaller>("TutorialButtonShowerEventCaller");
    r.add<AnimationActionTrigger>("AnimationActionTrigger");
}

}  // namespace game
