/*
 * Brings a level to life in two stages. On awake it starts loading the environment scene and
 * publishes the kill target to GameStateHandler and the HUD. Once that scene is ready,
 * OnInitialized places the spawned vehicle, hands it to the game manager, input and camera, and
 * either gives control at once or starts the cut scene.
 */
#include "play/LevelInfo.h"

#include <string>

#include "core/Required.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "play/GameManager.h"
#include "play/GameStateHandler.h"
#include "play/UiObjectsContainer.h"
#include "vehicle/CarController.h"
#include "vehicle/InputManager.h"

namespace game {

void LevelInfo::reflect(engine::TypeBuilder<LevelInfo>& b) {
    b.field("doesDependOnCutScene", &LevelInfo::doesDependOnCutScene)
        .field("cutSceneCamera", &LevelInfo::cutSceneCamera)
        .field("levelType", &LevelInfo::levelType)
        .field("vehiclePos", &LevelInfo::vehiclePos)
        .field("enemiesToKill", &LevelInfo::enemiesToKill)
        .field("levelReward", &LevelInfo::levelReward)
        .field("checkPoints", &LevelInfo::checkPoints)
        .field("EnvironmentToLoad", &LevelInfo::EnvironmentToLoad)
        .op("OnInitialized", &LevelInfo::OnInitialized);
}

// Runs while the game manager spawns the level, before it has stored this as its levelInfo.
void LevelInfo::awake() {
    // Testing mode skips the load. Otherwise the load is additive, which keeps the gameplay scene,
    // and asynchronous, so the environment is not there yet when awake returns.
    if (!required(GameManager::Instance(), "GameManager").isTestingMode) {
        engine::Engine::current().scenes().loadSceneAsync(EnvironmentToLoad, engine::LoadSceneMode::Additive);
    }
    GameStateHandler& state = required(GameStateHandler::Instance(), "GameStateHandler");
    state.EnemiesToKill(enemiesToKill);
    required(UiObjectsContainer::Instance(), "UiObjectsContainer")
        .toKillText->setText(std::to_string(state.EnemiesToKill()));
}

void LevelInfo::OnInitialized() {
    GameManager& g = required(GameManager::Instance(), "GameManager");
    engine::Transform& vehicle = g.vehicleObj->transform();
    vehicle.setPosition(vehiclePos->position());
    // RunLives moves the vehicle through this reference and finds its physics body through
    // carController, so both must be bound before a reset can work.
    g.vehicleTransform = &vehicle;
    vehicle.setRotation(vehiclePos->rotation());
    g.carController = g.vehicleObj->getComponent<CarController>();
    InputManager& input = required(InputManager::Instance(), "InputManager");
    input.target = g.vehicleObj->getComponent<platform::VehicleController>();
    input.driverHasControl = false;  // until GiveControl, below or at the end of the tour
    g.cameraController->target = &vehicle;
    g.assetsAreaLoading->setActive(false);
    // With a cut scene the driver stays without control here; only the other branch hands it over
    // immediately.
    if (doesDependOnCutScene) {
        cutSceneCamera->gameObject().setActive(true);
    } else {
        g.GiveControl();
    }
}

}  // namespace game
