/*
 * Drives a camera object that detaches on enable and then turns and eases toward a shared target
 * each late update. onEnable records the parent, resets the local position, raises the action-mode
 * flag and asks for slow motion. The timer or a missing target ends the shot through switchOff,
 * which restores the parent, while a disable from outside only lowers the flag. A second behaviour
 * feeds the player vehicle to a look-at constraint.
 */
#include "camera/LookAtActionCameraToTargetedObject.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/Required.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/TimeManager.h"

namespace game {

using engine::Vec3;

namespace {

// Spherical blend of two vectors: the direction turns and the length changes by the same share.
Vec3 slerpVector(Vec3 a, Vec3 b, float t) {
    // A long frame can push the share past 1, and clamping makes it land on b instead of
    // overshooting. Lengths 10 and 20 at t = 0.5 give length 15.
    t = engine::math::clamp01(t);
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return engine::math::lerp(a, b, t);
    const Vec3 da = a / la, db = b / lb;
    // Rounding can put the dot product just outside -1..1, where acos returns NaN.
    const float angle = std::acos(std::clamp(glm::dot(da, db), -1.0f, 1.0f));
    Vec3 dir = db;
    // For nearly parallel vectors the sine approaches zero, so the division is skipped and b's
    // direction is used.
    if (angle > 1e-4f) {
        const float s = std::sin(angle);
        dir = da * (std::sin((1 - t) * angle) / s) + db * (std::sin(t * angle) / s);
    }
    return dir * (la + (lb - la) * t);
}

engine::Quat lookAt(Vec3 from, Vec3 to) {
    const Vec3 d = to - from;
    // Coinciding points give no direction to normalise, hence the identity rotation.
    return glm::length(d) < 1e-5f ? engine::math::kIdentity : engine::math::lookRotation(glm::normalize(d));
}

}  // namespace

void LookAtActionCameraToTargetedObject::reflect(engine::TypeBuilder<LookAtActionCameraToTargetedObject>& b) {
    using L = LookAtActionCameraToTargetedObject;
    b.field("actionCameraTime", &L::actionCameraTime)
        .field("distanceWithTarget", &L::distanceWithTarget)
        .field("speed", &L::speed)
        .field("moveSpeed", &L::moveSpeed)
        .field("_camera", &L::_camera)
        .op("CheckForCoroutineStack", &L::CheckForCoroutineStack);
}

engine::GameObject* LookAtActionCameraToTargetedObject::Target() const {
    GameObjectsContainer* objects = GameObjectsContainer::Instance();
    return objects ? objects->targetForActionCamera.get() : nullptr;
}

bool LookAtActionCameraToTargetedObject::IsInActionMode() const {
    GameStateHandler* state = GameStateHandler::Instance();
    return state && state->IsInActionMode();
}

void LookAtActionCameraToTargetedObject::IsInActionMode(bool on) const {
    if (GameStateHandler* state = GameStateHandler::Instance()) state->IsInActionMode(on);
}

// Taken once, so that each enabling starts from the same spot under the parent.
void LookAtActionCameraToTargetedObject::awake() { initialPosition = transform().localPosition(); }

void LookAtActionCameraToTargetedObject::start() { _camera = getComponent<engine::Camera>(); }

void LookAtActionCameraToTargetedObject::onEnable() {
    // Switched off from outside while detached: back under its own parent before taking it again.
    if (detached_ && initialParent && !transform().parent()) transform().setParent(initialParent.get(), false);
    detached_ = false;
    initialParent = transform().parent();
    transform().setLocalPosition(initialPosition);
    IsInActionMode(true);
    if (!_camera) _camera = getComponent<engine::Camera>();
    if (engine::GameObject* target = Target()) {
        transform().setRotation(lookAt(transform().position(), target->transform().position()));
        transform().setParent(nullptr, true);
        // Stays false for a camera that had no parent, as there is nothing to return it to.
        detached_ = initialParent != nullptr;
    }
    required(TimeManager::Instance(), "TimeManager").DoSlowmotion();
}

// The parent is not restored here; detached_ stays set so that the next onEnable does it.
void LookAtActionCameraToTargetedObject::onDisable() { IsInActionMode(false); }

void LookAtActionCameraToTargetedObject::lateUpdate() {
    engine::GameObject* target = Target();
    if (!target) {
        switchOff();
        return;
    }
    const float dt = engine::Time::deltaTime();
    const Vec3 goal = target->transform().position();
    engine::Transform& t = transform();
    t.setRotation(engine::math::slerp(t.rotation(), lookAt(t.position(), goal), speed * dt));
    // The aim point lies about 8.66 from the target, beyond the default limit of 6, so a camera
    // resting there keeps tracking a moving target.
    if (glm::distance(t.position(), goal) > distanceWithTarget)
        t.setPosition(slerpVector(t.position(), goal + kApproachOffset, dt * moveSpeed));
}

// Enabling does not start the timer, this call does. Calling again restarts the full wait: with 3
// seconds, calls at 0 and 2 end the shot at 5.
void LookAtActionCameraToTargetedObject::CheckForCoroutineStack() {
    disableCoroutinePointer.stop();
    disableCoroutinePointer = startRoutine(DisableAfter());
}

engine::Routine<> LookAtActionCameraToTargetedObject::DisableAfter() {
    co_await engine::WaitForSeconds(actionCameraTime);
    switchOff();
}

void LookAtActionCameraToTargetedObject::switchOff() {
    // Reattaching comes before deactivation, and clearing detached_ tells the next onEnable that
    // nothing is left to put back.
    if (initialParent) transform().setParent(initialParent.get(), true);
    detached_ = false;
    IsInActionMode(false);
    gameObject().setActive(false);
}

void AssignPlayerToActionCamera::reflect(engine::TypeBuilder<AssignPlayerToActionCamera>& b) {
    b.field("lookAtConstraint", &AssignPlayerToActionCamera::lookAtConstraint);
}

void AssignPlayerToActionCamera::awake() { lookAtConstraint = getComponent<platform::LookAtConstraint>(); }

void AssignPlayerToActionCamera::onEnable() {
    GameManager* g = GameManager::Instance();
    // With no vehicle yet, the constraint's sources stay untouched until a later enable.
    if (!lookAtConstraint || !g || !g->vehicleObj) return;
    lookAtConstraint->setSource(0, platform::ConstraintSource{&g->vehicleObj->transform(), 1.0f});
}

}  // namespace game
