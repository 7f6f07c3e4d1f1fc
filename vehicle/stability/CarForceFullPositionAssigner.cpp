#include "vehicle/stability/CarForceFullPositionAssigner.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "vehicle/InputManager.h"

namespace game {

namespace {
// Linear blend of rotations along the shorter way round, as a designer expects of "lerp".
engine::Quat nlerp(const engine::Quat& a, engine::Quat b, float t) {
    t = engine::math::clamp01(t);
    if (glm::dot(a, b) < 0) b = -b;
    return glm::normalize(a * (1 - t) + b * t);
}
}  // namespace

void CarForceFullPositionAssigner::reflect(engine::TypeBuilder<CarForceFullPositionAssigner>& b) {
    using C = CarForceFullPositionAssigner;
    b.field("targetPosition", &C::targetPosition)
        .field("assignPositionFlag", &C::assignPositionFlag)
        .field("assignRotationFlag", &C::assignRotationFlag)
        .field("rbPause", &C::rbPause)
        .field("doDisableAuto", &C::doDisableAuto)
        .field("inAirMovementSpeed", &C::inAirMovementSpeed)
        .op("DisableForceFullAction", &C::DisableForceFullAction)
        .op("DisableForceFullActionRoation", &C::DisableForceFullActionRoation);
}

void CarForceFullPositionAssigner::start() {
    rbPause = getComponent<platform::RigidbodyPause>();
    if (!rbPause) {
        engine::Log::error(gameObject().name() + ": CarForceFullPositionAssigner needs a RigidbodyPause on its object");
    }
}

void CarForceFullPositionAssigner::AssignPositionForceFully(engine::Transform& targetPositionTrasform) {
    targetPosition = &targetPositionTrasform;
    assignPositionFlag = true;
    // A timer left from an earlier flight must not cut this one short.
    cancelInvoke("DisableForceFullAction");
    if (doDisableAuto) invoke("DisableForceFullAction", kAutoEndDelay);
}

void CarForceFullPositionAssigner::AssignRotationForceFully(engine::Transform& targetPositionTrasform) {
    targetPosition = &targetPositionTrasform;
    assignRotationFlag = true;
    cancelInvoke("DisableForceFullActionRoation");
    if (doDisableAuto) invoke("DisableForceFullActionRoation", kAutoEndDelay);
}

void CarForceFullPositionAssigner::DisableForceFullAction() {
    setPause(false);
    assignPositionFlag = false;
}

void CarForceFullPositionAssigner::DisableForceFullActionRoation() { assignRotationFlag = false; }

void CarForceFullPositionAssigner::update() {
    if (!assignPositionFlag && !assignRotationFlag) return;
    if (!targetPosition) {
        // The target went with its course piece: end the flight rather than hold the vehicle forever.
        DisableForceFullAction();
        DisableForceFullActionRoation();
        return;
    }
    const float dt = engine::Time::deltaTime();
    if (assignPositionFlag) moveStep(dt);
    if (assignRotationFlag) turnStep(dt);
}

void CarForceFullPositionAssigner::moveStep(float dt) {
    engine::Transform& self = transform();
    setPause(true);
    const engine::Vec3 goal = targetPosition->position();
    self.setPosition(engine::math::lerp(self.position(), goal, dt));
    if (glm::distance(self.position(), goal) < kArriveDistance) {
        setPause(false);
        assignPositionFlag = false;
        // A turn ends only within 0.2 units of the target, which the move stops short of: left running it
        // would hold the paused vehicle in the air for good.
        assignRotationFlag = false;
    }
    // The player's sideways nudge is a fixed step per frame.
    const InputManager* input = InputManager::Instance();
    if (!input) return;
    if (input->steer > 0)
        self.setPosition(self.position() + self.right() * inAirMovementSpeed);
    else if (input->steer < 0)
        self.setPosition(self.position() - self.right() * inAirMovementSpeed);
}

void CarForceFullPositionAssigner::turnStep(float dt) {
    engine::Transform& self = transform();
    setPause(true);
    self.setRotation(nlerp(self.rotation(), targetPosition->rotation(), dt));
    if (glm::distance(self.position(), targetPosition->position()) < kTurnEndDistance) assignRotationFlag = false;
}

void CarForceFullPositionAssigner::setPause(bool paused) {
    // A course trigger may start a flight before this behaviour's first frame.
    if (!rbPause) rbPause = getComponent<platform::RigidbodyPause>();
    if (rbPause) rbPause->pause = paused;
}

}  // namespace game
