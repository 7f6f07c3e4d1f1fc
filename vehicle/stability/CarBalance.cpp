/*
 * Each physics step may probe the wheels, then acts on the latest answer. Grounded steps restore
 * the ground drag and may raise the landing event; airborne steps re-arm that event and, if
 * enabled, steer the attitude. start must gather the wheels first, as a probe without wheels
 * reports air.
 */
#include "vehicle/stability/CarBalance.h"

#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "vehicle/VehicleRun.h"

namespace game {

void CarBalance::reflect(engine::TypeBuilder<CarBalance>& b) {
    using C = CarBalance;
    b.field("startingCarRotation", &C::startingCarRotation)
        .field("doNormilization", &C::doNormilization)
        .field("wheelColliders", &C::wheelColliders)
        .field("speed", &C::speed)
        .field("angularDrag", &C::angularDrag)
        .field("defaultAngularDrag", &C::defaultAngularDrag)
        .field("isGrounded", &C::isGrounded)
        .field("waitTime", &C::waitTime)
        .field("groundedCounter", &C::groundedCounter)
        .field("groundedEvent", &C::groundedEvent)
        .field("groundedEventCalled", &C::groundedEventCalled);
}

void CarBalance::start() {
    startingCarRotation = transform().rotation();
    wheelColliders.clear();
    for (engine::WheelCollider* w : gameObject().getComponentsInChildren<engine::WheelCollider>()) {
        wheelColliders.emplace_back(w);
    }
    body_ = gameObject().getComponentInParent<engine::Rigidbody>();
}

void CarBalance::fixedUpdate() {
    const float dt = engine::Time::deltaTime();
    if (checkGround()) return;
    if (isGrounded)
        onGround();
    else
        inAir(dt);
}

bool CarBalance::checkGround() {
    waitTime -= engine::Time::deltaTime();
    // With 0.02 s steps a probe runs on every eighth step, so a takeoff or landing can be noticed
    // up to about 0.15 s late.
    if (waitTime > 0) return false;  // between checks the last answer stands
    waitTime = kCheckInterval;
    groundedCounter = 0;
    for (const auto& wheel : wheelColliders) {
        // One touching wheel is enough; the vehicle is airborne only when none touches.
        if (wheel && wheel->isGrounded()) {
            isGrounded = true;
            groundedCounter = 1;
            return true;
        }
    }
    isGrounded = false;
    return false;
}

void CarBalance::onGround() {
    if (body_) body_->angularDrag = static_cast<float>(defaultAngularDrag);
    if (groundedEventCalled) return;
    const VehicleScene* scene = VehicleScene::current();
    float airTime = 0;
    // A refusal leaves groundedEventCalled false, so later grounded steps ask again.
    if (!scene || !scene->countingAir(airTime) || airTime < kLongJumpSeconds) return;
    groundedEventCalled = true;
    if (groundedEvent) groundedEvent->Raise();
}

void CarBalance::inAir(float dt) {
    groundedEventCalled = false;  // re-arms only after a step in the air
    if (!doNormilization) return;
    if (body_) body_->angularDrag = static_cast<float>(angularDrag);
    engine::Transform& self = transform();
    const float yaw = self.eulerAngles().y;
    // Keeps the current heading but aims for zero roll and the landing pitch. With speed 2 and a
    // 0.02 s step, each step covers 4% of the remaining turn; speed 0 turns nothing.
    startingCarRotation = engine::math::fromEuler(engine::Vec3(kLandingPitch, yaw, 0));
    self.setRotation(engine::math::slerp(self.rotation(), startingCarRotation, dt * speed));
}

}  // namespace game
