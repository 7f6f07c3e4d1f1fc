/*
 * Switches the run between its gameplay, pause, completion and failure panels. Pause and Resume
 * are a pair: between them they share the time scale, the paused flag in GameStateHandler and the
 * vehicle's saved velocity, so a change to one usually needs its counterpart in the other. The
 * show methods touch panels only and leave time and vehicle alone.
 */
#include "play/RunPanels.h"

#include "core/Required.h"
#include "data/RewardTargets.h"
#include "data/RunSession.h"
#include "engine/frame/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "play/GameManager.h"
#include "play/GameStateHandler.h"
#include "play/RunSounds.h"
#include "play/UiObjectsContainer.h"

namespace game {

using engine::Time;

void RunPanels::reflect(engine::TypeBuilder<RunPanels>& b) {
    using P = RunPanels;
    b.field("gameplayPanel", &P::gameplayPanel)
        .field("pausePanel", &P::pausePanel)
        .field("missionCompletePanel", &P::missionCompletePanel)
        .field("missionFailPanel", &P::missionFailPanel)
        .op("Pause", &P::Pause)
        .op("Resume", &P::Resume)
        .op("ChangeCamera", &P::ChangeCamera)
        .op("OpenStore", &P::OpenStore);
}

void RunPanels::awake() { claimInstance(instance, *this); }

namespace {
// Both helpers go through required, because pausing and resuming cannot work without a vehicle and
// its body.
engine::GameObject& runVehicle() {
    GameManager& g = required(GameManager::Instance(), "GameManager");
    return required(g.vehicleObj.get(), "the player vehicle");
}
engine::Rigidbody& bodyOf(engine::GameObject& vehicle) {
    return required(vehicle.getComponent<engine::Rigidbody>(), "Rigidbody on the player vehicle");
}
}  // namespace

void RunPanels::Pause() {
    Time::setTimeScale(0);
    // Holds the pause against the slow-motion recovery, which would otherwise lift it within 2 seconds.
    required(GameStateHandler::Instance(), "GameStateHandler").IsTimeScalePaused(true);
    pausePanel->setActive(true);
    gameplayPanel->setActive(false);
    engine::GameObject& vehicle = runVehicle();
    // The velocity has to be read before the object is deactivated below. An inactive vehicle
    // means the value was already saved.
    if (vehicle.activeSelf()) velocity = bodyOf(vehicle).velocity();  // a second Pause keeps the first
    vehicle.setActive(false);
    playRunSound(&SoundManager::buttonClickClip);
    const RunSession* run = currentRun();
    if (run && run->tutorial())
        required(UiObjectsContainer::Instance(), "UiObjectsContainer").pauseManueTutorial->setActive(true);
}

void RunPanels::Resume() {
    // Time returns to full speed, whatever the scale was before the pause.
    Time::setTimeScale(1);
    // Clearing the flag lets the slow-motion recovery act on the time scale again.
    required(GameStateHandler::Instance(), "GameStateHandler").IsTimeScalePaused(false);
    pausePanel->setActive(false);
    gameplayPanel->setActive(true);
    playRunSound(&SoundManager::buttonClickClip);
    engine::GameObject& vehicle = runVehicle();
    // The vehicle is reactivated before its body gets the saved velocity back, so it drives on at
    // the speed it had when paused.
    vehicle.setActive(true);
    bodyOf(vehicle).setVelocity(velocity);
}

void RunPanels::ChangeCamera() {
    GameManager& g = required(GameManager::Instance(), "GameManager");
    required(g.cameraController.get(), "cameraController").nextCameraMode();
}

// Does nothing when no object offering the store is found.
void RunPanels::OpenStore() {
    // The store lives in the menus, above the run: found by what it offers.
    if (auto* store = engine::findObjectOfType<VideoStoreTarget>()) store->OpenWatchVideoStore();
}

// RunLives calls this with true at the end of a reset.
void RunPanels::showGameplay(bool shown) { gameplayPanel->setActive(shown); }

void RunPanels::showCompletion() {
    gameplayPanel->setActive(false);
    missionCompletePanel->setActive(true);
}

// Unlike showCompletion, this leaves the gameplay panel as it is.
void RunPanels::showFailure() { missionFailPanel->setActive(true); }

}  // namespace game
