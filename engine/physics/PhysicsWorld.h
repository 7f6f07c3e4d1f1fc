#pragma once
// The physics world on Bullet, owned by the engine. One engine physics step (Time::fixedDeltaTime, 0.02 s by
// default, shorter in slow motion) runs, in this order:
//   1. controllers (vehicles, pause holders) act on their bodies
//   2. the scene is pushed to Bullet: new colliders; every body's settings, colliders and transform (moved by
//      code: a teleport). Colliders without a body are static and looked at in slices, each one within
//      kStaticPollSteps steps and then every step while it keeps changing, so hundreds cost next to nothing
//      (give what moves all the time a kinematic Rigidbody)
//   3. Bullet advances in equal substeps of at most kMaxSubstep, shorter while something moves fast;
//      contacts are gathered after each substep
//   4. body poses and wheel states are written back to the scene
//   5. trigger and collision enter / exit go to the behaviours of both objects
// Queries (ray casts) see the world as of the last step, plus colliders added since.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Ref.h"
#include "engine/physics/PhysicsTypes.h"

class btDiscreteDynamicsWorld;

namespace engine {

class Collider;
class PhysicsController;
class Rigidbody;
class WheelCollider;

namespace detail {
struct WorldParts;
struct Retired;
struct StaticWatch;
class ContactTracker;
}  // namespace detail

class PhysicsWorld {
public:
    static constexpr float kMaxSubstep = 1.0f / 120.0f;
    // Fast bodies get shorter substeps, so that none moves further than this in one (up to kMaxSubsteps).
    static constexpr float kMaxTravelPerSubstep = 0.25f;
    static constexpr int kMaxSubsteps = 16;
    static constexpr int kStaticPollSteps = 8;
    static constexpr int kHotSteps = 25;  // a static collider that moved is polled every step for this long

    PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld();

    void step(float dt);

    // A fresh Bullet world when nothing is left in this one (the scene loader calls it when a scene
    // replaces the open ones), so a level plays the same whatever ran before it: Bullet's broadphase keeps
    // a history of its own. False, changing nothing, while anything physical is still there.
    bool startOverIfEmpty();

    [[nodiscard]] Vec3 gravity() const;
    void setGravity(const Vec3& gravity);

    // Closest hit along the ray within maxDistance; direction need not be unit length.
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfiniteDistance,
                 int layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    // Every hit along the ray, nearest first.
    [[nodiscard]] std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                                     float maxDistance = kInfiniteDistance, int layerMask = kAllLayers,
                                                     QueryTriggers triggers = QueryTriggers::Ignore);

    void addController(PhysicsController& controller);
    void removeController(PhysicsController& controller);

    [[nodiscard]] int substepsOfLastStep() const noexcept { return lastSubsteps_; }
    // The Bullet world itself, for measurements next to it; game code uses the components.
    [[nodiscard]] btDiscreteDynamicsWorld& bullet() noexcept;

private:
    friend class Rigidbody;
    friend class Collider;
    friend class WheelCollider;

    // Registration by the components (enable / disable).
    void bodyEnabled(Rigidbody& body);
    void bodyDisabled(Rigidbody& body);
    void colliderEnabled(Collider& collider);
    void colliderDisabled(Collider& collider);
    void wheelEnabled(WheelCollider& wheel);
    void wheelDisabled(WheelCollider& wheel);

    void runControllers(float dt);
    void resolvePending();
    void place(Collider& collider);
    void placeWheel(WheelCollider& wheel);
    void detach(Collider& collider);
    void detachWheel(WheelCollider& wheel);
    void releaseSubtree(Rigidbody& body);
    void syncScene(float substep);
    void syncBody(Rigidbody& body, float substep);
    void pollStatics();
    [[nodiscard]] bool syncStandalone(detail::StaticWatch& watch);
    static void watch(detail::StaticWatch& w, Collider& collider);
    void syncAttachedTrigger(Rigidbody& body, Collider& trigger);
    void rebuildCompound(Rigidbody& body);
    void applyBodySettings(Rigidbody& body, float substep);
    void addBodyToBullet(Rigidbody& body);
    void removeBodyFromBullet(Rigidbody& body);
    void buildOwnObject(Collider& collider, bool followsBody);
    // Rebuilds the collider's shape when what it is made from changed; true when it did.
    static bool ensureShape(Collider& collider, bool movable, detail::Retired& retired);
    void flipTriggers();
    void substep(float h);
    void clampFastBodies();
    void followBodies();
    void writeBack(float h);
    [[nodiscard]] uint64_t nextSerial() noexcept { return ++serial_; }

    std::unique_ptr<detail::WorldParts> parts_;
    std::unique_ptr<detail::ContactTracker> contacts_;
    std::vector<Rigidbody*> bodies_;
    std::vector<detail::StaticWatch> watches_;  // colliders with a Bullet object of their own and no body
    std::vector<Collider*> hot_;                // static colliders that moved lately
    size_t pollCursor_ = 0;
    std::vector<Ref<Collider>> pendingColliders_;
    std::vector<Ref<WheelCollider>> pendingWheels_;
    std::vector<Collider*> flips_;  // colliders whose isTrigger changed: placed anew after the sync
    std::vector<PhysicsController*> controllers_;
    bool controllersChanged_ = false;
    uint64_t serial_ = 0;
    int lastSubsteps_ = 0;
};

}  // namespace engine
