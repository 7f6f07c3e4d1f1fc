#pragma once
// A body moved by the physics world. Its colliders are those on its object and its children; its pose is its
// transform: written back after every step, and a transform moved by code (teleport, reset) is pushed to the
// world before the next step. A kinematic body goes exactly where its transform is put.

#include <memory>

#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

template <class T>
class TypeBuilder;

namespace detail {
struct BodyBinding;
class ContactTracker;
}  // namespace detail

class Rigidbody : public Component {
public:
    float mass = 1.0f;          // kilograms
    float drag = 0.0f;          // per second: each substep of h seconds keeps 1 / (1 + drag * h) of the velocity
    float angularDrag = 0.05f;  // the same for turning
    bool useGravity = true;
    bool isKinematic = false;    // moved by its transform only: pushes dynamic bodies, is never pushed
    Vec3 centerOfMass{0, 0, 0};  // local point the body turns about; lower it to steady a vehicle

    Rigidbody();
    ~Rigidbody() override;
    static void reflect(TypeBuilder<Rigidbody>& b);

    // Velocities in world axes; a kinematic body reads zero and ignores writes.
    [[nodiscard]] Vec3 velocity() const;
    void setVelocity(const Vec3& velocity);
    [[nodiscard]] Vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(const Vec3& radiansPerSecond);

    // Forces in world axes; Force and Acceleration act over the next physics step, Impulse and
    // VelocityChange at once. Ignored on a kinematic body.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);

    [[nodiscard]] Vec3 worldCenterOfMass() const;
    [[nodiscard]] Vec3 pointVelocity(const Vec3& worldPoint) const;
    [[nodiscard]] bool isSleeping() const;
    void wakeUp();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend class RaycastWheels;
    friend class detail::ContactTracker;
    detail::BodyBinding& binding() const;
    Vec3 applyInverseInertia(const Vec3& torque) const;

    std::unique_ptr<detail::BodyBinding> binding_;
};

}  // namespace engine
