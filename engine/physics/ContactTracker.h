#pragma once
// Internal to engine/physics: contacts gathered during a step, one entry per pair of Bullet objects (a body
// counts once however many of its colliders touch), and the enter / exit dispatch after the step.

#include <cstdint>
#include <vector>

#include "engine/object/Ref.h"
#include "engine/physics/PhysicsTypes.h"

class btCollisionDispatcher;
class btCollisionObject;
class btVector3;

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

namespace detail {

class ContactTracker {
public:
    void beginStep();
    // After each substep: every manifold that has points is a pair in touch.
    void gather(btCollisionDispatcher& dispatcher);
    // Pairs new in this step enter; pairs gone since the last one exit.
    void finishStep();
    // Calls the behaviours; an entry is dropped as soon as either side is destroyed or deactivated.
    void dispatch();
    // An object left the world: its pairs end without an exit.
    void forget(uint64_t serial);

    [[nodiscard]] size_t touchingPairs() const noexcept { return previous_.size(); }

private:
    struct Side {
        uint64_t serial = 0;
        Ref<Collider> collider;
        Ref<Rigidbody> body;
    };
    struct Entry {
        Side a, b;  // a has the lower serial
        bool trigger = false;
        Vec3 relativeVelocity{0};  // b relative to a, at the first contact
        Vec3 impulseOnA{0};
        std::vector<ContactPoint> contactsOnA;
    };

    Entry* find(uint64_t a, uint64_t b);
    static Vec3 velocityAt(const btCollisionObject* o, const btVector3& point);
    void deliver(const Entry& e, bool toA, bool enter);

    std::vector<Entry> current_;
    std::vector<Entry> previous_;  // sorted by (a, b)
    std::vector<Entry> entered_;
    std::vector<Entry> exited_;
};

}  // namespace detail
}  // namespace engine
