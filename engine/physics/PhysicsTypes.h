#pragma once
// Values that cross the physics API: force modes, ray hits and the collision record handed to behaviours.

#include <limits>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// How addForce and addTorque read their argument, as in the classic engines.
enum class ForceMode {
    Force = 0,           // newtons, spread over the physics step
    Acceleration = 1,    // metres per second squared over the step, whatever the mass
    Impulse = 2,         // newton-seconds, at once
    VelocityChange = 3,  // metres per second, at once, whatever the mass
};

// Whether a query reports trigger volumes.
enum class QueryTriggers { Ignore = 0, Collide = 1 };

inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();
inline constexpr int kAllLayers = ~0;

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, if any
};

struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0};        // points toward the receiving side: the way it is pushed out
    float separation = 0;  // negative while the two overlap
};

// What a behaviour learns about the other side of a contact. The pointers are valid during the callback only.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the other body, if it has one
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform = nullptr;    // the other body's transform, else the other collider's
    Vec3 relativeVelocity{0};          // velocity of the other side relative to this one, at first contact
    Vec3 impulse{0};                   // total impulse the contact applied to this side in the step
    std::vector<ContactPoint> contacts;
};

}  // namespace engine
