/*
 * Carries velocity, force and torque requests from game code to one Bullet body kept in a
 * heap-allocated binding. Lasting pushes (Force and Acceleration) are summed in the binding's own
 * force and torque, while Impulse and VelocityChange alter the Bullet body's velocity at once.
 * Requests on a kinematic body return before touching either. Enabling and disabling pass the
 * component to the physics world.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastWheels.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine {

using detail::toBt;
using detail::toVec;

// Mass 1 and unit inertia make a valid dynamic body before the real mass and shape are known.
// There is no motion state, so poses go through the body's world transform. Bullet keeps the raw
// pointer to the empty shape.
detail::BodyBinding::BodyBinding() {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &empty, btVector3(1, 1, 1));
    body = std::make_unique<btRigidBody>(info);
}

// The handle lets code holding a Bullet body find its component again. It lives in the binding, so
// the pointer given to Bullet stays good as long as the binding does.
Rigidbody::Rigidbody() : binding_(std::make_unique<detail::BodyBinding>()) {
    binding_->handle.body = this;
    binding_->handle.owner = this;
    binding_->body->setUserPointer(&binding_->handle);
}

// Defined here because the header only forward-declares BodyBinding, and unique_ptr needs the
// complete type to delete it.
Rigidbody::~Rigidbody() = default;

void Rigidbody::reflect(TypeBuilder<Rigidbody>& b) {
    b.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("centerOfMass", &Rigidbody::centerOfMass);
}

detail::BodyBinding& Rigidbody::binding() const { return *binding_; }

void Rigidbody::onEnable() { Engine::current().physics().bodyEnabled(*this); }

void Rigidbody::onDisable() { Engine::current().physics().bodyDisabled(*this); }

Vec3 Rigidbody::velocity() const {
    if (isKinematic) return Vec3(0);
    return toVec(binding_->body->getLinearVelocity());
}

void Rigidbody::setVelocity(const Vec3& v) {
    if (isKinematic) return;
    binding_->body->setLinearVelocity(toBt(v));
    // A sleeping body is not integrated, so without waking it the new velocity would have no
    // effect.
    binding_->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    if (isKinematic) return Vec3(0);
    return toVec(binding_->body->getAngularVelocity());
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (isKinematic) return;
    binding_->body->setAngularVelocity(toBt(w));
    binding_->body->activate(true);
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    if (isKinematic) return;
    btRigidBody& body = *binding_->body;
    // The floor keeps the division for Impulse finite when mass is zero. For a 2 kg body, an
    // impulse of 10 adds 5 m/s, and an acceleration of 3 is summed as a force of 6 N.
    const float m = std::max(mass, detail::kMinMass);
    switch (mode) {
        case ForceMode::Force: binding_->force += force; break;
        case ForceMode::Acceleration: binding_->force += force * m; break;
        case ForceMode::Impulse: body.setLinearVelocity(body.getLinearVelocity() + toBt(force / m)); break;
        case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + toBt(force)); break;
    }
    body.activate(true);
}

void Rigidbody::addRelativeForce(const Vec3& localForce, ForceMode mode) {
    addForce(transform().rotation() * localForce, mode);
}

Vec3 Rigidbody::applyInverseInertia(const Vec3& torque) const {
    return toVec(binding_->body->getInvInertiaTensorWorld() * toBt(torque));
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
    if (isKinematic) return;
    btRigidBody& body = *binding_->body;
    switch (mode) {
        case ForceMode::Force: binding_->torque += torque; break;
        case ForceMode::Acceleration: {
            // The torque that gives this angular acceleration: R * I * R^T * alpha.
            const btMatrix3x3& r = body.getWorldTransform().getBasis();
            // Local inertia is a diagonal in body axes, hence the turn into them and back.
            // Unrotated, with inertia (2, 4, 2), an acceleration of (0, 3, 0) needs a torque of
            // (0, 12, 0).
            const btVector3 local = r.transpose() * toBt(torque);
            binding_->torque += toVec(r * (local * body.getLocalInertia()));
            break;
        }
        case ForceMode::Impulse:
            body.setAngularVelocity(body.getAngularVelocity() + toBt(applyInverseInertia(torque)));
            break;
        case ForceMode::VelocityChange: body.setAngularVelocity(body.getAngularVelocity() + toBt(torque)); break;
    }
    body.activate(true);
}

// Splits an off-centre push into a turn about the centre of mass, done here, and the same push
// through the centre, left to addForce. The mass-free modes are multiplied by mass first, since a
// torque needs a real force: at 2 kg, with arm (1, 0, 0), a velocity change of (0, 3, 0) gives an
// angular impulse of (0, 0, 6).
void Rigidbody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
    if (isKinematic) return;
    const Vec3 arm = worldPoint - worldCenterOfMass();
    const float m = std::max(mass, detail::kMinMass);
    btRigidBody& body = *binding_->body;
    switch (mode) {
        case ForceMode::Force: binding_->torque += glm::cross(arm, force); break;
        case ForceMode::Acceleration: binding_->torque += glm::cross(arm, force * m); break;
        case ForceMode::Impulse:
            body.setAngularVelocity(body.getAngularVelocity() + toBt(applyInverseInertia(glm::cross(arm, force))));
            break;
        case ForceMode::VelocityChange:
            body.setAngularVelocity(body.getAngularVelocity() + toBt(applyInverseInertia(glm::cross(arm, force * m))));
            break;
    }
    addForce(force, mode);
}

Vec3 Rigidbody::worldCenterOfMass() const { return transform().transformPoint(centerOfMass); }

Vec3 Rigidbody::pointVelocity(const Vec3& worldPoint) const {
    return velocity() + glm::cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

// A body outside the world reads as awake, whatever activation state Bullet last left on it.
bool Rigidbody::isSleeping() const { return binding_->inWorld && !binding_->body->isActive(); }

void Rigidbody::wakeUp() { binding_->body->activate(true); }

}  // namespace engine
