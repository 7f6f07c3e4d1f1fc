/*
 * Handles the fire buttons, the kill counters and the return from shooting to normal driving, with
 * two downforce switches in a separate behaviour. The counters live in GameStateHandler, while the
 * vehicle, camera and controls are reached through the scene's two containers. OnTriggerReation
 * enters the shooting mode, and EnableObjectsAfterShooting here is its counterpart.
 */
#include "play/ShootingMode.h"

#include <string>

#include "core/Required.h"
#include "data/RunSession.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/UiObjectsContainer.h"

namespace game {

namespace {

constexpr int kFireButtonLevels = 0x300C;  // bits 2, 3, 12 and 13

GameObjectsContainer& sceneObjects() { return required(GameObjectsContainer::Instance(), "GameObjectsContainer"); }
UiObjectsContainer& uiObjects() { return required(UiObjectsContainer::Instance(), "UiObjectsContainer"); }

}  // namespace

void ShootingMode::reflect(engine::TypeBuilder<ShootingMode>& b) {
    using S = ShootingMode;
    b.field("shootBtn", &S::shootBtn)
        .field("missileBtn", &S::missileBtn)
        .op("GunPickedUp", &S::GunPickedUp)
        .op("EnemyKilled", &S::EnemyKilled)
        .op("EnableObjectsAfterShooting", &S::EnableObjectsAfterShooting)
        .op("ShootMissileButtonWithAdClicked", &S::ShootMissileButtonWithAdClicked)
        .op("WatchVideoToGetMissiles", &S::WatchVideoToGetMissiles)
        .op("WatchVideoToGetMissilesCallBack", &S::WatchVideoToGetMissilesCallBack)
        .op("BackFromWatchVideoToGetMissiles", &S::BackFromWatchVideoToGetMissiles);
}

void ShootingMode::awake() {
    if (!claimInstance(instance, *this)) return;
    // Only the shooting levels (2, 3, 12, 13) start with the fire buttons.
    const RunSession* run = currentRun();
    const int level = run ? run->level() : -1;
    // The range test comes first because shifting by a negative level is undefined, and -1 stands
    // for no current run. Level 12 shifts 0x300C down to 3, whose lowest bit is 1, so the buttons
    // stay; level 4 gives 0x300, lowest bit 0, so they are hidden.
    const bool fireButtons = level >= 0 && level <= 13 && ((kFireButtonLevels >> level) & 1);
    if (!fireButtons) {
        if (shootBtn) shootBtn->setActive(false);
        if (missileBtn) missileBtn->setActive(false);
    }
}

void ShootingMode::GunPickedUp() {
    shootBtn->setActive(true);
    missileBtn->setActive(true);
}

void ShootingMode::EnemyKilled() {
    GameStateHandler& state = required(GameStateHandler::Instance(), "GameStateHandler");
    state.EnemiesToKill(state.EnemiesToKill() - 1);
    state.EnemiesKilled(state.EnemiesKilled() + 1);
    // Read back after the decrement, so the text shows the targets still left: with 3 to kill, one
    // kill shows 2.
    uiObjects().toKillText->setText(std::to_string(state.EnemiesToKill()));
}

// Reverses what OnTriggerReation::enterShootingMode changed on the camera, the view state and the
// listed controls. The inputs zeroed there need no restoring, and the body's kinematic flag is
// released by that trigger's own AssignPosition.
void ShootingMode::EnableObjectsAfterShooting() {
    GameObjectsContainer& objects = sceneObjects();
    objects.playerMainCameraScript->smoothFollow.followVelocity = true;
    objects.playerCar->viewState = platform::ViewState::Normal;
    for (const auto& o : uiObjects().objectsToDisableInShootingMode) {
        if (o) o->setActive(true);
    }
}

void ShootingMode::ShootMissileButtonWithAdClicked() { engine::Time::setTimeScale(0); }
void ShootingMode::WatchVideoToGetMissiles() {}
// The step is given by name, so renaming the method means changing this string and the one in
// reflect as well.
void ShootingMode::WatchVideoToGetMissilesCallBack() { invoke("BackFromWatchVideoToGetMissiles", 2.0f); }
void ShootingMode::BackFromWatchVideoToGetMissiles() {}

void RunDownforce::reflect(engine::TypeBuilder<RunDownforce>& b) {
    b.op("DecreaseDownForce", &RunDownforce::DecreaseDownForce).op("ResetDownForce", &RunDownforce::ResetDownForce);
}

void RunDownforce::DecreaseDownForce() { sceneObjects().playerCar->downforce = 2; }
// Sets a fixed 50 and not the value found before DecreaseDownForce, so a vehicle tuned to another
// downforce ends up with 50.
void RunDownforce::ResetDownForce() { sceneObjects().playerCar->downforce = 50; }

}  // namespace game
