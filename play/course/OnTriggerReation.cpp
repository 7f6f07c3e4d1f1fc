/*
 * Runs the one action that content selected for this trigger, either on a matching entry or when
 * the object is enabled or disabled. Placement is handed to a behaviour on the vehicle and
 * accompanied by slow motion. The shooting mode changes camera, view, controls and input at once,
 * then leaves StopCar and AssignPosition to run later by name.
 * ShootingMode::EnableObjectsAfterShooting later restores the camera, view and controls.
 */
#include "play/course/OnTriggerReation.h"

#include <string>

#include "core/Required.h"
#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameObjectsContainer.h"
#include "play/TimeManager.h"
#include "play/UiObjectsContainer.h"
#include "play/pickups/Gun.h"
#include "vehicle/InputManager.h"
#include "vehicle/stability/CarForceFullPositionAssigner.h"

namespace game {

using engine::Log;

void OnTriggerReation::reflect(engine::TypeBuilder<OnTriggerReation>& b) {
    using T = OnTriggerReation;
    b.field("action", &T::action)
        .field("targetTag", &T::targetTag)
        .field("target", &T::target)
        .field("eventToCall", &T::eventToCall)
        .field("animator", &T::animator)
        .field("doDisableAuto", &T::doDisableAuto)
        .field("gunToPick", &T::gunToPick)
        .field("positionAssign", &T::positionAssign)
        .op("RaiseEvent", &T::RaiseEvent)
        .op("StopCar", &T::StopCar)
        .op("AssignPosition", &T::AssignPosition);
}

void OnTriggerReation::onEnable() {
    if (action == Action::OnEnableCallEvent) invoke("RaiseEvent", kEnableRaiseDelay);
}

void OnTriggerReation::onDisable() {
    // Also runs when enterShootingMode deactivates the object, but the action is a different one
    // then, so the channel is not raised a second time.
    if (action == Action::OnDisableCallEvent) RaiseEvent();
}

void OnTriggerReation::RaiseEvent() {
    if (eventToCall) eventToCall->Raise();
}

void OnTriggerReation::onTriggerEnter(engine::Collider& other) {
    // Logged before the tag test, so entries by other objects appear in the log too.
    if (action == Action::EnableTarget) Log::info("TriggerEntered");
    // The tag of the collider's own object: content tags every collider object of the vehicle "Player".
    if (!other.gameObject().compareTag(targetTag)) return;

    switch (action) {
        case Action::EnableTarget:
        case Action::DisableTarget:
            if (target)
                target->setActive(action == Action::EnableTarget);
            else
                Log::error("OnTriggerReation on '" + gameObject().name() + "': no target to show or hide");
            break;
        case Action::AssignTargetPosition: forcePlacement(other, false); break;
        case Action::AssignTargetPositionAndRotation: forcePlacement(other, true); break;
        case Action::CallEvent: RaiseEvent(); break;
        case Action::EnableTargetsAnimator:
            if (animator) animator->setEnabled(true);
            break;
        case Action::ShootTargetInThisArea:
            // A target that is missing or inactive lets the vehicle drive through without entering
            // the mode, and the trigger stays armed.
            if (!gunToPick && target && target->activeInHierarchy()) enterShootingMode();
            break;
        // Nothing happens on entry for these; the enable and disable actions are served by
        // onEnable and onDisable.
        case Action::DestroyTarget:
        case Action::OnEnableCallEvent:
        case Action::OnDisableCallEvent: break;
    }
}

void OnTriggerReation::forcePlacement(engine::Collider& vehicleCollider, bool turnToo) {
    // The collider may sit on a child of the vehicle; the placement behaviour is on the vehicle itself.
    auto* assigner = vehicleCollider.gameObject().getComponentInParent<CarForceFullPositionAssigner>();
    if (!assigner) {
        const engine::Rigidbody* body = vehicleCollider.attachedRigidbody();
        // The body's object names the vehicle in the log even when a child collider entered;
        // without a body the collider's own object has to do.
        const engine::GameObject& vehicle = body ? body->gameObject() : vehicleCollider.gameObject();
        Log::error("OnTriggerReation on '" + gameObject().name() + "': '" + vehicle.name() +
                   "' has no CarForceFullPositionAssigner to place it");
        return;
    }
    if (!target) {
        Log::error("OnTriggerReation on '" + gameObject().name() + "': no target to place the vehicle on");
        return;
    }
    // Set before the assign calls, so that they run with this trigger's setting.
    assigner->doDisableAuto = doDisableAuto;
    if (turnToo) assigner->AssignRotationForceFully(target->transform());
    assigner->AssignPositionForceFully(target->transform());
    required(TimeManager::Instance(), "TimeManager").DoSlowmotion();
}

void OnTriggerReation::enterShootingMode() {
    // All three are fetched before the first change to the scene.
    GameObjectsContainer& objects = required(GameObjectsContainer::Instance(), "GameObjectsContainer");
    UiObjectsContainer& ui = required(UiObjectsContainer::Instance(), "UiObjectsContainer");
    InputManager& input = required(InputManager::Instance(), "InputManager");

    RaiseEvent();
    input.IsNitroup();
    if (objects.playerMainCameraScript) objects.playerMainCameraScript->smoothFollow.followVelocity = false;
    if (objects.playerCar) objects.playerCar->viewState = platform::ViewState::Shooting;
    for (const auto& o : ui.objectsToDisableInShootingMode) {
        if (o) o->setActive(false);
    }
    // Clears what was held on entry, so that a pressed pedal or a turned wheel does not carry over
    // into the mode.
    input.race = 0;
    input.brake = 0;
    input.steer = 0;
    // The body is frozen at 0.5 s, then placed and released at 1.0 s. The placements at 1.1 and
    // 1.2 s put the vehicle back if it moved after the release.
    invoke("StopCar", kStopCarDelay);
    for (float t : kPlacementTimes) invoke("AssignPosition", t);
    // One shot per activation; the scheduled steps run on while the object is inactive.
    gameObject().setActive(false);
}

namespace {
// Null when there is no player car or it has no body; StopCar then does nothing.
engine::Rigidbody* playerBody() {
    GameObjectsContainer& objects = required(GameObjectsContainer::Instance(), "GameObjectsContainer");
    return objects.playerCar ? objects.playerCar->rigidbody() : nullptr;
}
}  // namespace

void OnTriggerReation::StopCar() {
    // A kinematic body ignores forces, so the vehicle stands still until AssignPosition clears the
    // flag.
    if (engine::Rigidbody* body = playerBody()) body->isKinematic = true;
}

void OnTriggerReation::AssignPosition() {
    GameObjectsContainer& objects = required(GameObjectsContainer::Instance(), "GameObjectsContainer");
    if (!objects.playerCar) return;
    engine::Transform& car = objects.playerCar->transform();
    if (positionAssign) {
        // Written straight to the transform, without the placement behaviour or the slow motion
        // that forcePlacement uses.
        car.setPosition(positionAssign->transform().position());
        car.setRotation(positionAssign->transform().rotation());
    } else {
        Log::error("OnTriggerReation on '" + gameObject().name() + "': no positionAssign for the shooting mode");
    }
    // Released even without a placement point, so a content slip never leaves the vehicle frozen.
    if (engine::Rigidbody* body = objects.playerCar->rigidbody()) body->isKinematic = false;
}

}  // namespace game
