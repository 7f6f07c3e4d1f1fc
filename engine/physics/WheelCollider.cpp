/*
 * Reports a wheel to the physics world and answers queries from the state kept in its private
 * fields. Nothing here simulates: the pose, contact and compression are only read, and the two
 * pose paths depend on whether the wheel has been simulated with an owner.
 */
#include "engine/physics/WheelCollider.h"

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine {

void WheelCollider::reflect(TypeBuilder<WheelCollider>& b) {
    b.field("radius", &WheelCollider::radius)
        .field("suspensionDistance", &WheelCollider::suspensionDistance)
        .field("center", &WheelCollider::center)
        .field("suspensionStiffness", &WheelCollider::suspensionStiffness)
        .field("dampingCompression", &WheelCollider::dampingCompression)
        .field("dampingRelaxation", &WheelCollider::dampingRelaxation)
        .field("friction", &WheelCollider::friction)
        .field("rollInfluence", &WheelCollider::rollInfluence)
        .field("maxSuspensionForce", &WheelCollider::maxSuspensionForce)
        .field("bumpStop", &WheelCollider::bumpStop);
}

void WheelCollider::onEnable() { Engine::current().physics().wheelEnabled(*this); }

void WheelCollider::onDisable() { Engine::current().physics().wheelDisabled(*this); }

Rigidbody* WheelCollider::attachedRigidbody() const {
    // The cached owner counts only while no change is pending. Otherwise the search starts at the
    // wheel's own object and climbs, passing over disabled bodies, and ends in null at the root.
    if (owner_ && !pending_) return owner_;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (auto* body = t->gameObject().getComponent<Rigidbody>(); body && body->isActiveAndEnabled()) return body;
    }
    return nullptr;
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    if (simulated_ && owner_) {
        const Transform& body = owner_->transform();
        // The stored pose is relative to the body, so it follows the body's current transform.
        position = body.position() + body.rotation() * posePosition_;
        rotation = body.rotation() * poseRotation_;
        return;
    }
    // Not simulated (no body, a kinematic one, or before the first step): where the suspension last was.
    const Transform& t = transform();
    const Vec3 down = -(owner_ ? owner_->transform().up() : t.up());
    // With 0.3 of travel and a compression of 0.25, the centre hangs 0.3 * 0.75 = 0.225 below the
    // top. This path's rotation carries no steering or spin.
    position = t.transformPoint(center) + down * (suspensionDistance * (1.0f - compression_));
    rotation = t.rotation();
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    // Without contact the caller's hit is left untouched, so check the result before reading it.
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

}  // namespace engine
