/*
 * Holds or releases the body only when the requested flag differs from the held state, so the
 * motion saved at the start of a pause survives repeated calls until release.
 */
#include "platform/vehicle/RigidbodyPause.h"

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"

namespace platform {

void RigidbodyPause::reflect(engine::TypeBuilder<RigidbodyPause>& b) { b.field("pause", &RigidbodyPause::pause); }

void RigidbodyPause::onEnable() {
    engine::Engine::current().physics().addController(*this);
    apply();
}

// Leaves `pause` as it is, so enabling again with it still set starts a new hold.
void RigidbodyPause::onDisable() {
    // A pause never outlives its holder.
    if (paused_) release();
    engine::Engine::current().physics().removeController(*this);
}

void RigidbodyPause::apply() {
    if (pause == paused_) return;
    if (pause)
        hold();
    else
        release();
}

void RigidbodyPause::hold() {
    auto* body = getComponent<engine::Rigidbody>();
    // With no body `paused_` stays false, so the next apply() tries again.
    if (!body) return;
    // Must be read before the flag is overwritten below, or release would leave the body
    // kinematic.
    wasKinematic_ = body->isKinematic;
    velocity_ = body->velocity();
    angularVelocity_ = body->angularVelocity();
    body->isKinematic = true;
    paused_ = true;
}

void RigidbodyPause::release() {
    paused_ = false;
    auto* body = getComponent<engine::Rigidbody>();
    if (!body) return;
    body->isKinematic = wasKinematic_;
    body->setVelocity(velocity_);
    body->setAngularVelocity(angularVelocity_);
}

}  // namespace platform
