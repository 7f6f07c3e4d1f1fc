#pragma once
// Internal to engine/physics: the Bullet objects behind the components, and conversions. Not for game code.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class RaycastWheels;
class WheelCollider;

namespace detail {

// The least mass a dynamic body is given (a zero mass would make it a static body to Bullet).
constexpr float kMinMass = 1e-4f;

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

// Broadphase groups. Static things never pair with static things; kinematic bodies meet dynamic bodies and
// triggers but not the static world; static triggers wait for something that moves.
enum : int {
    kGroupDynamic = btBroadphaseProxy::DefaultFilter,
    kGroupStatic = btBroadphaseProxy::StaticFilter,
    kGroupKinematic = btBroadphaseProxy::KinematicFilter,
    kGroupSensor = btBroadphaseProxy::SensorTrigger,
    kMaskDynamic = btBroadphaseProxy::AllFilter,
    kMaskStatic = btBroadphaseProxy::AllFilter ^ kGroupStatic,
    kMaskKinematic = btBroadphaseProxy::AllFilter ^ kGroupStatic ^ kGroupKinematic,
    kMaskStaticSensor = btBroadphaseProxy::AllFilter ^ kGroupStatic ^ kGroupSensor,
    kMaskMovingSensor = btBroadphaseProxy::AllFilter ^ kGroupSensor,
};

// What a Bullet collision object stands for; it is the object's user pointer.
struct PhysicsObject {
    Rigidbody* body = nullptr;     // a body: the compound of its solid colliders
    Collider* collider = nullptr;  // or one collider with an object of its own: static, or a trigger
    Rigidbody* owner = nullptr;    // the body it moves with (the body itself for a body)
    uint64_t serial = 0;           // stable order of contact pairs
};

inline const PhysicsObject* physicsObject(const btCollisionObject* o) {
    return o ? static_cast<const PhysicsObject*>(o->getUserPointer()) : nullptr;
}

// One transform's local pose. Colliders keep those from their own transform up to their body's (or the
// root) and compare them, bit for bit, to notice a move by code: no matrices, and the float noise of world
// poses never reads as a move.
struct LocalPose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// A collider with an object of its own and no body, as the world polls it every step: everything the poll
// reads besides the transforms and the collider itself, packed in one array so hundreds of them stay cheap.
struct StaticWatch {
    static constexpr int kAncestors = 3;  // deeper ancestors are compared through the binding's chain
    Collider* collider = nullptr;
    const Transform* transform = nullptr;
    LocalPose pose;
    int depth = 0;  // ancestors kept here
    bool deep = false;
    bool trigger = false;
    int hot = 0;  // steps it stays polled every step since it last moved
    ShapeDesc desc;
    const Transform* ancestors[kAncestors] = {};
    LocalPose ancestorPoses[kAncestors];
};

struct ColliderBinding {
    ShapeDesc built;
    Vec3 builtScale{0};
    bool builtMovable = false;
    bool builtTrigger = false;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> object;  // own object: a static collider, or a trigger
    PhysicsObject handle;
    Rigidbody* owner = nullptr;
    bool pending = false;  // to be placed (on a body or on its own) at the next sync
    bool inWorld = false;
    int watchIndex = -1;  // in the world's static watches
    // From the collider up to, not including, its body (attached) or up to the root (on its own).
    std::vector<LocalPose> chain;
    btTransform offset = btTransform::getIdentity();  // attached: pose in the body's centre-of-mass frame
};

struct BodyBinding {
    BodyBinding();
    btEmptyShape empty;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    PhysicsObject handle;
    std::vector<Collider*> solids;    // compound children, in order
    std::vector<Collider*> triggers;  // objects of their own that follow the body
    std::vector<WheelCollider*> wheels;
    std::unique_ptr<RaycastWheels> vehicle;
    bool registered = false;
    bool inWorld = false;
    bool shapeDirty = true;
    bool wheelsDirty = false;
    bool massDirty = true;
    int index = -1;
    // What Bullet was last given.
    float mass = 0;
    float drag = -1;
    float angularDrag = -1;
    float dampedSubstep = 0;
    bool kinematic = false;
    bool gravity = true;
    bool gravitySet = false;
    Vec3 com{0};
    bool posed = false;
    Vec3 syncedPos{0};
    Quat syncedRot{1, 0, 0, 0};
    Vec3 syncedScale{0};
    // Velocities at the start of the current substep: a contact's impact speed, before the solver took it.
    btVector3 linearBefore{0, 0, 0};
    btVector3 angularBefore{0, 0, 0};
    // Force and Acceleration contributions for the coming step.
    Vec3 force{0};
    Vec3 torque{0};
    // Fast-motion sweeps (Bullet's own leaves compound bodies out).
    float sweepRadius = 0;
    btVector3 sweepCentre{0, 0, 0};  // in the centre-of-mass frame
};

// Exact ray against a box collision object: Bullet's iterative convex ray test drifts by tens of centimetres
// on a ground slab hundreds of metres long. `inflate` grows the box, for a sphere swept along the ray. A ray
// that starts inside the box does not hit it, as with Bullet's own test.
inline bool isBox(const btCollisionObject& o) { return o.getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE; }

inline bool rayHitsBox(const btCollisionObject& o, const btVector3& from, const btVector3& to, btScalar inflate,
                       btScalar& fraction, btVector3& normal) {
    const auto& box = static_cast<const btBoxShape&>(*o.getCollisionShape());
    const btTransform& frame = o.getWorldTransform();
    const btVector3 a = frame.invXform(from);
    const btVector3 d = frame.invXform(to) - a;
    const btVector3 half = box.getHalfExtentsWithMargin() + btVector3(inflate, inflate, inflate);
    btScalar enter = 0, exit = 1, side = 0;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(d[i]) < btScalar(1e-12)) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        btScalar t0 = (-half[i] - a[i]) / d[i];
        btScalar t1 = (half[i] - a[i]) / d[i];
        btScalar s = -1;  // moving toward +i enters through the -i face
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    if (axis < 0) return false;
    btVector3 local(0, 0, 0);
    local[axis] = side;
    fraction = enter;
    normal = frame.getBasis() * local;
    return true;
}

// The body's centre-of-mass frame for a transform pose.
inline btTransform bodyFrame(const Vec3& position, const Quat& rotation, const Vec3& scale, const Vec3& com) {
    return toBt(position + rotation * (scale * com), rotation);
}

}  // namespace detail
}  // namespace engine
