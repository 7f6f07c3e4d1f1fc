#pragma once
// Internal to engine/physics: Bullet's raycast vehicle behind the wheel colliders of one body. Set up in
// Bullet's documented order (raycaster, tuning, coordinate system, wheels, per-wheel tuning), rebuilt when
// the set of wheels changes, and reset after a teleport.

#include <memory>
#include <vector>

#include "engine/math/Math.h"

class btDiscreteDynamicsWorld;
class btRigidBody;
class btRaycastVehicle;
class btVector3;

namespace engine {

class WheelCollider;
namespace detail {
class RegionRayBroadphase;
}

class RaycastWheels {
public:
    RaycastWheels(btDiscreteDynamicsWorld& world, btRigidBody& chassis);
    RaycastWheels(const RaycastWheels&) = delete;
    RaycastWheels& operator=(const RaycastWheels&) = delete;
    ~RaycastWheels();

    void rebuild(const std::vector<WheelCollider*>& wheels);
    // Only a dynamic body in the world carries its wheels; a kinematic one would divide by its zero mass.
    void setActing(bool acting);
    [[nodiscard]] bool acting() const noexcept { return acting_; }
    // Suspension and tyre impulses for the coming substep. Run before Bullet's step rather than as its
    // action (which comes after integration), so the body's velocity read between steps has them settled:
    // a vehicle at rest reads zero, not the last substep's push against gravity.
    void update(float h);
    // Layout (the colliders may move every frame) and drive, for substeps of h seconds. The body's scale
    // and centre of mass place its centre-of-mass frame within its transform.
    void pushInputs(float h, const Vec3& bodyScale, const Vec3& com);
    void pullResults(float h, const Vec3& bodyScale, const Vec3& com);
    // After a teleport: suspension at rest, no stale contact, wheel poses at the new place.
    void reset();

private:
    class Raycaster;
    void applyBumpStops(float h);
    void lockBrakedWheels(float h);
    bool wheelRayBounds(btVector3& min, btVector3& max) const;
    btDiscreteDynamicsWorld& world_;
    btRigidBody& chassis_;
    std::unique_ptr<Raycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    detail::RegionRayBroadphase* regionBroadphase_;  // the world's, when it is one (the engine's worlds)
    std::vector<WheelCollider*> wheels_;
    std::vector<float> rotationBefore_;  // each wheel's spin angle before the last update, to hold a locked one
    bool acting_ = false;
};

}  // namespace engine
