/*
 * Mirrors scene bodies, colliders and wheels into a Bullet world, steps that world and copies the
 * resulting poses back to the transforms. Enabling a collider or wheel only queues it;
 * resolvePending later finds its owner and places it: a body's solid in that body's compound, a
 * body's trigger as a sensor that follows it, anything else as a standalone object with a watch.
 * The bindings remember what was last pushed to Bullet, so a sync compares the scene with them and
 * does work only where they differ. One step goes through controllers, sync, substeps, write-back
 * and contact dispatch, in that order. Raycasts go to Bullet too, and each hit is traced back to
 * its collider through the handle behind the Bullet object.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsController.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/RaycastWheels.h"
#include "engine/physics/RegionRayBroadphase.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

using detail::BodyBinding;
using detail::ColliderBinding;
using detail::toBt;
using detail::toQuat;
using detail::toVec;

namespace detail {

// Group and mask as usual, and never a pair within one body (its triggers against its own compound).
struct PairFilter : btOverlapFilterCallback {
    // Both sides must accept each other's group. The test of a->owner matters because standalone
    // objects have a null owner: without it, two of them would count as parts of one body and
    // would not pair.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        const PhysicsObject* a = physicsObject(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const PhysicsObject* b = physicsObject(static_cast<const btCollisionObject*>(p1->m_clientObject));
        return !(a && b && a->owner && a->owner == b->owner);
    }
};

// Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms, about 4 MB whose
// every page is written when the world is made: a third of a whole level run's page faults, for worlds
// that hold a handful of manifolds at a time (three at most, seen over every level's autopilot run).
// Past the pools Bullet takes memory from the heap, so a crowded moment still works.
btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

// Declaration order matters here: the world is given pointers to the filterless members above it,
// so they must be built before it and destroyed after it.
struct WorldParts {
    PairFilter filter;
    btDefaultCollisionConfiguration config{collisionPools()};
    btCollisionDispatcher dispatcher{&config};
    RegionRayBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<btTransform> fastBefore;
    std::vector<Rigidbody*> fastBodies;

    WorldParts() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Push overlaps apart by position, not velocity: otherwise a box landing hard bounces off its own
        // penetration and a resting contact would begin twice.
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = -0.001f;
        // Static objects are updated one by one when moved; the rest of them cost nothing per step.
        world.setForceUpdateAllAabbs(false);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    }

    // Drops the cached collision algorithms and manifolds of the object's pairs but keeps the
    // pairs, so the next substep makes new ones for the current shape and pose. Callers run it
    // before an old shape is freed or after a jump. An object outside the world has no proxy, and
    // nothing happens.
    void cleanPairs(btCollisionObject& o) {
        if (o.getBroadphaseHandle())
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(o.getBroadphaseHandle(), &dispatcher);
    }
};

// Shapes replaced during a rebuild stay alive until Bullet no longer points at them.
struct Retired {
    // A caller declares the holder before it swaps shapes, so the old ones are freed only at the
    // end of its scope, after setCollisionShape has run.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    // Kept as well, because a Bullet triangle mesh shape reads its triangles through this object
    // instead of copying them.
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
};

}  // namespace detail

namespace {

// Bullet damping that keeps 1 / (1 + drag * h) of the velocity over a substep of h seconds.
float dampingFor(float drag, float h) {
    if (drag <= 0 || h <= 0) return 0;
    // Bullet scales velocity by (1 - damping)^h per substep, so solving (1 - damping)^h = 1 / (1 +
    // drag * h) gives this. With drag 1 and h 0.02 the factor wanted is 0.980; raised to the power
    // 50 it is about 0.37, so the damping is about 0.63.
    return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * h), 1.0f / h), 0.0f, 1.0f);
}

// The nearest enabled body on the object or above it. A disabled body is passed over, so its
// colliders go to the next body up, or become standalone when there is none.
Rigidbody* findOwner(const Component& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        if (auto* body = t->gameObject().getComponent<Rigidbody>(); body && body->isActiveAndEnabled()) return body;
    }
    return nullptr;
}

// The pose Bullet works with: its origin is the centre of mass, not the transform's position.
// writeBack undoes this shift.
btTransform frameOf(const Rigidbody& body) {
    const Transform& t = body.transform();
    return detail::bodyFrame(t.position(), t.rotation(), t.lossyScale(), body.centerOfMass);
}

// Carries position and rotation only. Scale acts on the centre through transformPoint, and on the
// shape itself when ensureShape builds it.
btTransform shapePose(const Collider& c) {
    const Transform& t = c.transform();
    return toBt(t.transformPoint(c.center), t.rotation());
}

// The local poses from a collider's transform up to `stop` (a body's transform, or nullptr for the root).
template <class F>
void walkChain(const Collider& c, const Transform* stop, F&& f) {
    for (const Transform* t = &c.transform(); t && t != stop; t = t->parent()) f(*t);
}

// Ordered from the collider upwards and without `stop` itself; chainMatches walks the same way.
std::vector<detail::LocalPose> chainOf(const Collider& c, const Transform* stop) {
    std::vector<detail::LocalPose> chain;
    walkChain(c, stop, [&](const Transform& t) {
        chain.push_back({t.localPosition(), t.localRotation(), t.localScale()});
    });
    return chain;
}

// Bitwise, which is exact and branch-free enough for hundreds a step; a -0 written over a 0 reads as a
// change, which only costs one needless push.
bool samePose(const Transform& t, const detail::LocalPose& p) {
    return std::memcmp(&t.localPosition(), &p.position, sizeof(Vec3)) == 0 &&
           std::memcmp(&t.localRotation(), &p.rotation, sizeof(Quat)) == 0 &&
           std::memcmp(&t.localScale(), &p.scale, sizeof(Vec3)) == 0;
}

// Cheaper than comparing world poses (no matrices), and exact: only a change by code differs.
bool chainMatches(const std::vector<detail::LocalPose>& chain, const Collider& c, const Transform* stop) {
    // A chain that became shorter fails inside the loop, and one that became longer fails the last
    // comparison. Moving under another parent with equal local poses still matches, which is
    // harmless because the pose relative to `stop` is then the same.
    const Transform* t = &c.transform();
    for (const detail::LocalPose& p : chain) {
        if (!t || t == stop || !samePose(*t, p)) return false;
        t = t->parent();
    }
    return t == stop;
}

// Keeps the order of the remaining entries, and does nothing if the value is absent.
template <class T>
void eraseValue(std::vector<T*>& v, T* value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

}  // namespace

PhysicsWorld::PhysicsWorld()
    : parts_(std::make_unique<detail::WorldParts>()), contacts_(std::make_unique<detail::ContactTracker>()) {}

// bodyDisabled removes the body from bodies_, hence the walk over a copy. detach pops one watch
// each time, which is what ends the second loop.
PhysicsWorld::~PhysicsWorld() {
    // The scenes are closed first, so this finds nothing in a normal run; never leave Bullet pointing at
    // objects that outlive it.
    for (Rigidbody* body : std::vector<Rigidbody*>(bodies_)) bodyDisabled(*body);
    while (!watches_.empty()) detach(*watches_.back().collider);
}

// Swaps the whole Bullet world for a new one, but only when no body, watch, collision object or
// constraint is left; otherwise it changes nothing and returns false. Gravity is carried over,
// while serials and the poll cursor start from zero again.
bool PhysicsWorld::startOverIfEmpty() {
    if (!bodies_.empty() || !watches_.empty() || parts_->world.getNumCollisionObjects() != 0 ||
        parts_->world.getNumConstraints() != 0) {
        return false;
    }
    const btVector3 gravity = parts_->world.getGravity();
    parts_ = std::make_unique<detail::WorldParts>();
    parts_->world.setGravity(gravity);
    contacts_ = std::make_unique<detail::ContactTracker>();
    hot_.clear();
    pollCursor_ = 0;
    serial_ = 0;
    return true;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() noexcept { return parts_->world; }

Vec3 PhysicsWorld::gravity() const { return toVec(parts_->world.getGravity()); }

void PhysicsWorld::setGravity(const Vec3& gravity) {
    parts_->world.setGravity(toBt(gravity));
    // Bullet's own setGravity reaches only active bodies in the world, so sleeping bodies and
    // those not added yet are told here. Bodies that do not use gravity are left alone.
    for (Rigidbody* rb : bodies_) {
        BodyBinding& b = rb->binding();
        if (b.gravity) b.body->setGravity(toBt(gravity));
    }
}

// Registration

void PhysicsWorld::bodyEnabled(Rigidbody& rb) {
    // Only registers the body. It enters Bullet at the next sync, when the dirty shape makes
    // syncBody call rebuildCompound. The index allows bodyDisabled to remove it without a search.
    BodyBinding& b = rb.binding();
    b.registered = true;
    b.index = static_cast<int>(bodies_.size());
    bodies_.push_back(&rb);
    b.handle.serial = nextSerial();
    b.shapeDirty = true;
    b.massDirty = true;
    b.gravitySet = false;
    // A value no ordinary drag equals, so the next applyBodySettings pushes the damping.
    b.drag = b.angularDrag = -1;
    // Makes the first placement a plain one, not a teleport that wakes the body and cleans its
    // pairs.
    b.posed = false;
    // Colliders and wheels already in place below it now belong to it.
    for (Collider* c : rb.gameObject().getComponentsInChildren<Collider>()) {
        // Colliders still in the queue are left there, since place looks up the owner itself. For
        // the others, findOwner must already see rb as enabled, or they would stay where they are.
        if (!c->binding_ || !c->isActiveAndEnabled() || c->binding_->pending) continue;
        // A collider under another enabled body further down keeps that body as its owner and is
        // not touched.
        if (c->binding_->owner == findOwner(*c)) continue;
        detach(*c);
        c->binding_->pending = true;
        pendingColliders_.emplace_back(c);
    }
    for (WheelCollider* w : rb.gameObject().getComponentsInChildren<WheelCollider>()) {
        if (!w->isActiveAndEnabled() || w->pending_ || w->owner_ == findOwner(*w)) continue;
        detachWheel(*w);
        w->pending_ = true;
        pendingWheels_.emplace_back(w);
    }
}

void PhysicsWorld::bodyDisabled(Rigidbody& rb) {
    BodyBinding& b = rb.binding();
    if (!b.registered) return;
    // Comes before releaseSubtree: with the body out of the world, detach only marks the shape
    // dirty instead of rebuilding the compound once per collider.
    removeBodyFromBullet(rb);
    releaseSubtree(rb);
    b.vehicle.reset();
    // The Bullet body outlives its registration, so it must be pointed at the empty shape before
    // the compound is freed.
    b.body->setCollisionShape(&b.empty);
    b.compound.reset();
    b.registered = false;
    // Removal by moving the last body into the gap: taking index 1 out of three puts body 2 at
    // index 1. The body may itself be the last one, so b.index is set to -1 only after
    // last->binding().index has been written.
    Rigidbody* last = bodies_.back();
    bodies_[static_cast<size_t>(b.index)] = last;
    last->binding().index = b.index;
    bodies_.pop_back();
    b.index = -1;
}

// Cuts every collider and wheel loose from the body. Those still enabled are queued, so the next
// resolvePending gives them to a body further up or makes them standalone. The loops walk copies
// because detach and detachWheel erase from the original vectors.
void PhysicsWorld::releaseSubtree(Rigidbody& rb) {
    BodyBinding& b = rb.binding();
    auto requeue = [this](Collider* c) {
        detach(*c);
        if (c->isActiveAndEnabled()) {
            c->binding_->pending = true;
            pendingColliders_.emplace_back(c);
        }
    };
    for (Collider* c : std::vector<Collider*>(b.solids)) requeue(c);
    for (Collider* c : std::vector<Collider*>(b.triggers)) requeue(c);
    for (WheelCollider* w : std::vector<WheelCollider*>(b.wheels)) {
        detachWheel(*w);
        if (w->isActiveAndEnabled()) {
            w->pending_ = true;
            pendingWheels_.emplace_back(w);
        }
    }
}

void PhysicsWorld::colliderEnabled(Collider& c) {
    // The binding is made once and survives disabling together with its built shape, so enabling
    // the collider again can reuse the shape if nothing about it changed.
    if (!c.binding_) {
        c.binding_ = std::make_unique<ColliderBinding>();
        c.binding_->handle.collider = &c;
    }
    // Owner and trigger flag are read when the queue is resolved, not here, so changes made
    // between the two still count.
    c.binding_->pending = true;
    pendingColliders_.emplace_back(&c);
}

void PhysicsWorld::colliderDisabled(Collider& c) {
    if (!c.binding_) return;
    detach(c);
    // Voids any entry left in the queue; resolvePending skips colliders that are no longer
    // pending.
    c.binding_->pending = false;
    // Otherwise flipTriggers would place a disabled collider again.
    eraseValue(flips_, &c);
}

void PhysicsWorld::wheelEnabled(WheelCollider& w) {
    w.pending_ = true;
    pendingWheels_.emplace_back(&w);
}

void PhysicsWorld::wheelDisabled(WheelCollider& w) {
    detachWheel(w);
    w.pending_ = false;
}

void PhysicsWorld::resolvePending() {
    if (!pendingColliders_.empty()) {
        // Taken out of the member first, so anything queued during the loop waits for the next
        // call.
        auto list = std::move(pendingColliders_);
        pendingColliders_.clear();
        for (const Ref<Collider>& ref : list) {
            Collider* c = ref.get();
            // Entries may be stale: the collider may be gone, disabled, or queued twice. The first
            // visit clears `pending`, so a second entry for the same collider does nothing.
            if (!c || !c->binding_ || !c->binding_->pending || !c->isActiveAndEnabled()) continue;
            c->binding_->pending = false;
            place(*c);
        }
    }
    if (!pendingWheels_.empty()) {
        auto list = std::move(pendingWheels_);
        pendingWheels_.clear();
        for (const Ref<WheelCollider>& ref : list) {
            WheelCollider* w = ref.get();
            if (!w || !w->pending_ || !w->isActiveAndEnabled()) continue;
            w->pending_ = false;
            placeWheel(*w);
        }
    }
}

void PhysicsWorld::place(Collider& c) {
    ColliderBinding& cb = *c.binding_;
    Rigidbody* owner = findOwner(c);
    cb.owner = owner;
    cb.handle.owner = owner;
    // Remembers which kind was built; a sync compares it with isTrigger to notice a flip.
    cb.builtTrigger = c.isTrigger;
    if (owner && !c.isTrigger) {
        BodyBinding& b = owner->binding();
        // A body's solid gets no Bullet object of its own. Added at the end, it leaves the earlier
        // indices of `solids` in step with the children of the current compound, which raycastAll
        // depends on until the next rebuild.
        b.solids.push_back(&c);
        b.shapeDirty = true;
        return;
    }
    detail::Retired retired;
    // Must ask for the same `movable` value as the later syncs do, or ensureShape would see a
    // difference and rebuild the shape.
    ensureShape(c, c.isTrigger || owner, retired);
    buildOwnObject(c, owner != nullptr);
    btDiscreteDynamicsWorld& world = parts_->world;
    if (owner) {
        BodyBinding& b = owner->binding();
        // The collider's pose seen from the body's frame. Body frame times offset gives the world
        // pose, which is how the trigger is carried along from now on.
        cb.offset = frameOf(*owner).inverse() * shapePose(c);
        cb.chain = chainOf(c, &owner->transform());
        cb.object->setWorldTransform(b.body->getWorldTransform() * cb.offset);
        world.addRigidBody(cb.object.get(), detail::kGroupSensor, detail::kMaskMovingSensor);
        b.triggers.push_back(&c);
    } else {
        cb.object->setWorldTransform(shapePose(c));
        if (c.isTrigger)
            world.addRigidBody(cb.object.get(), detail::kGroupSensor, detail::kMaskStaticSensor);
        else
            world.addRigidBody(cb.object.get(), detail::kGroupStatic, detail::kMaskStatic);
        // Watches are referred to by index because the vector can reallocate as it grows and
        // detach moves its last entry into gaps.
        cb.watchIndex = static_cast<int>(watches_.size());
        watches_.emplace_back();
        watch(watches_.back(), c);
    }
    cb.inWorld = true;
}

void PhysicsWorld::buildOwnObject(Collider& c, bool followsBody) {
    ColliderBinding& cb = *c.binding_;
    // Zero mass makes the object static in Bullet, and without a motion state its pose changes
    // only through setWorldTransform.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, cb.shape.get());
    cb.object = std::make_unique<btRigidBody>(info);
    cb.object->setUserPointer(&cb.handle);
    // contacts_ is told to forget objects by serial, so every new object gets a fresh one.
    cb.handle.serial = nextSerial();
    int flags = cb.object->getCollisionFlags();
    // Overlaps are still found, but the solver pushes nothing apart.
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (followsBody) {
        // Moved by hand after every substep; active so that its bounds follow.
        flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
        cb.object->setActivationState(DISABLE_DEACTIVATION);
    }
    cb.object->setCollisionFlags(flags);
}

// Undoes place for all three kinds and leaves the built shape in the binding. Calling it on a
// collider that is not placed changes nothing of note, so callers need not check first.
void PhysicsWorld::detach(Collider& c) {
    ColliderBinding* cb = c.binding_.get();
    if (!cb) return;
    btDiscreteDynamicsWorld& world = parts_->world;
    if (cb->owner) {
        BodyBinding& b = cb->owner->binding();
        // Kept in a local because the binding's owner is cleared before rebuildCompound needs it.
        Rigidbody* owner = cb->owner;
        cb->owner = nullptr;
        cb->handle.owner = nullptr;
        // Whether an object exists tells a trigger from a solid here. isTrigger cannot, since
        // during a flip it already holds the new value.
        if (cb->object) {
            if (cb->inWorld) world.removeRigidBody(cb->object.get());
            contacts_->forget(cb->handle.serial);
            eraseValue(b.triggers, &c);
        } else {
            eraseValue(b.solids, &c);
            // The compound must not keep a shape that may be freed with its collider.
            if (b.inWorld)
                rebuildCompound(*owner);
            else
                b.shapeDirty = true;
        }
    } else if (cb->inWorld) {
        world.removeRigidBody(cb->object.get());
        contacts_->forget(cb->handle.serial);
        // The counter saves a search: a watch is listed in hot_ only while it is above zero.
        if (watches_[static_cast<size_t>(cb->watchIndex)].hot > 0) eraseValue(hot_, &c);
        // The last watch fills the gap and its collider learns the new index. When this watch is
        // itself the last, both lines write to itself, so the reset to -1 has to come after them.
        watches_[static_cast<size_t>(cb->watchIndex)] = watches_.back();
        watches_[static_cast<size_t>(cb->watchIndex)].collider->binding_->watchIndex = cb->watchIndex;
        watches_.pop_back();
        cb->watchIndex = -1;
    }
    cb->inWorld = false;
    cb->object.reset();
}

void PhysicsWorld::placeWheel(WheelCollider& w) {
    Rigidbody* owner = findOwner(w);
    if (!owner) {
        Log::warning("WheelCollider on '" + w.gameObject().name() +
                     "' has no Rigidbody on it or above it; it does nothing");
        // It is not queued again, but a body enabled above it later finds it in bodyEnabled, where
        // a missing owner differs from the new one.
        return;
    }
    w.owner_ = owner;
    BodyBinding& b = owner->binding();
    b.wheels.push_back(&w);
    b.wheelsDirty = true;
}

void PhysicsWorld::detachWheel(WheelCollider& w) {
    // Cleared before the owner check, so a wheel without a body also stops reading as grounded.
    w.simulated_ = false;
    w.grounded_ = false;
    if (!w.owner_) return;
    BodyBinding& b = w.owner_->binding();
    eraseValue(b.wheels, &w);
    b.vehicle.reset();  // made again from the remaining wheels at the next sync
    b.wheelsDirty = true;
    w.owner_ = nullptr;
}

// Bodies in Bullet

void PhysicsWorld::addBodyToBullet(Rigidbody& rb) {
    BodyBinding& b = rb.binding();
    if (b.inWorld) return;
    // Uses the kinematic flag of the last sync. On a first add it may be out of date;
    // applyBodySettings, which follows in syncBody, then moves the body to the right group.
    if (b.kinematic)
        parts_->world.addRigidBody(b.body.get(), detail::kGroupKinematic, detail::kMaskKinematic);
    else
        parts_->world.addRigidBody(b.body.get(), detail::kGroupDynamic, detail::kMaskDynamic);
    b.inWorld = true;
    b.gravitySet = false;  // Bullet gives every added body the world's gravity
    if (b.vehicle) b.vehicle->setActing(!b.kinematic);
    for (Collider* t : b.triggers) {
        ColliderBinding& cb = *t->binding_;
        if (!cb.inWorld) {
            parts_->world.addRigidBody(cb.object.get(), detail::kGroupSensor, detail::kMaskMovingSensor);
            cb.inWorld = true;
        }
    }
}

// The body's triggers stay in the world here; when the body is disabled, releaseSubtree takes them
// out. The vehicle is stopped even if the body was never added.
void PhysicsWorld::removeBodyFromBullet(Rigidbody& rb) {
    BodyBinding& b = rb.binding();
    if (b.vehicle) b.vehicle->setActing(false);
    if (!b.inWorld) return;
    parts_->world.removeRigidBody(b.body.get());
    contacts_->forget(b.handle.serial);
    b.inWorld = false;
}

// Returns true if a new shape was built. The caller must then hand it to the Bullet object before
// `retired` goes out of scope, because the object still points at the old one.
bool PhysicsWorld::ensureShape(Collider& c, bool movable, detail::Retired& retired) {
    ColliderBinding& cb = *c.binding_;
    detail::ShapeDesc desc;
    c.describe(desc);
    const Vec3 scale = c.transform().lossyScale();
    // Scale is baked into the shape, so a change of scale alone is reason enough to rebuild.
    if (cb.shape && desc == cb.built && scale == cb.builtScale && movable == cb.builtMovable) return false;
    if (cb.shape) retired.shapes.push_back(std::move(cb.shape));
    if (cb.mesh) retired.meshes.push_back(std::move(cb.mesh));
    cb.shape = c.buildShape(scale, movable, cb);
    cb.built = desc;
    cb.builtScale = scale;
    cb.builtMovable = movable;
    return true;
}

void PhysicsWorld::rebuildCompound(Rigidbody& rb) {
    BodyBinding& b = rb.binding();
    b.shapeDirty = false;
    // Cached compound algorithms hold one entry per child of the old compound, so they have to go
    // before the children change.
    if (b.inWorld) parts_->cleanPairs(*b.body);
    detail::Retired retired;
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    const btTransform toBody = frameOf(rb).inverse();
    // Children are added in the order of `solids`, so child i is solids[i]. raycastAll turns a
    // child index back into a collider that way.
    for (Collider* c : b.solids) {
        ColliderBinding& cb = *c->binding_;
        ensureShape(*c, true, retired);
        cb.offset = toBody * shapePose(*c);
        cb.chain = chainOf(*c, &rb.transform());
        compound->addChildShape(cb.offset, cb.shape.get());
    }
    // Triggers are not part of the compound, but their offsets are measured from the same frame,
    // which shifts with the centre of mass and the scale.
    for (Collider* t : b.triggers) {
        ColliderBinding& cb = *t->binding_;
        cb.offset = toBody * shapePose(*t);
        cb.chain = chainOf(*t, &rb.transform());
    }
    int flags = b.body->getCollisionFlags();
    if (b.solids.empty()) {
        // A body without colliders still falls and turns; it just touches nothing.
        b.body->setCollisionShape(&b.empty);
        b.sweepRadius = 0;
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    } else {
        b.body->setCollisionShape(compound.get());
        btVector3 lo, hi;
        compound->getAabb(btTransform::getIdentity(), lo, hi);
        // Half the size of the local bounds. Half extents of 0.5, 1 and 2 give a sweep radius of
        // 0.25: half of the smallest.
        const btVector3 half = (hi - lo) * 0.5f;
        // Sweeps use a sphere well inside the shape, so grazing the ground at speed is never a hit.
        b.sweepRadius = 0.5f * std::min({half.x(), half.y(), half.z()});
        b.sweepCentre = (hi + lo) * 0.5f;
        flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    b.body->setCollisionFlags(flags);
    // Frees the previous compound, which is possible only now that the body points at the new
    // shape.
    b.compound = std::move(compound);
    // Inertia depends on the shape, so it is worked out again in applyBodySettings.
    b.massDirty = true;
    if (!b.inWorld)
        addBodyToBullet(rb);
    else
        parts_->world.updateSingleAabb(b.body.get());
}

void PhysicsWorld::applyBodySettings(Rigidbody& rb, float h) {
    BodyBinding& b = rb.binding();
    btRigidBody& body = *b.body;
    const bool kinematic = rb.isKinematic;
    // Bullet reads a mass of zero as a static object, so a dynamic body is held above it.
    const float mass = std::max(rb.mass, detail::kMinMass);
    if (b.massDirty || kinematic != b.kinematic || mass != b.mass) {
        // Has to be worked out before b.kinematic is overwritten two lines below.
        const bool regroup = b.inWorld && kinematic != b.kinematic;
        b.massDirty = false;
        b.kinematic = kinematic;
        b.mass = mass;
        int flags =
            body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (kinematic) {
            // setMassProps with zero mass raises the static flag, so the collision flags are
            // written after it to leave the body kinematic only.
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            btVector3 inertia(0, 0, 0);
            // A ball's inertia is 2/5 * m * r^2. With r = 0.5 that is 0.4 * 0.25 = 0.1 per
            // kilogram, so a 10 kg body gets 1 on each axis. The empty shape could not supply a
            // useful value.
            if (b.solids.empty())
                inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a 0.5 m ball
            else
                body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            body.setCollisionFlags(flags);
            body.setMassProps(mass, inertia);
            body.updateInertiaTensor();
            // The raycast vehicle needs its chassis awake; anything else may fall asleep at rest.
            body.forceActivationState(b.wheels.empty() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
            body.activate(true);
        }
        // Bullet takes group and mask only when a body is added, so a switch between kinematic and
        // dynamic means taking it out and adding it again. Done directly, this does not tell
        // contacts_ to forget the body, as removeBodyFromBullet would.
        if (regroup) {
            parts_->world.removeRigidBody(&body);
            b.inWorld = false;
            addBodyToBullet(rb);
        }
        if (b.vehicle) b.vehicle->setActing(b.inWorld && !kinematic);
    }
    // Runs after the regrouping above, because adding the body clears gravitySet.
    if (!b.gravitySet || rb.useGravity != b.gravity) {
        b.gravitySet = true;
        b.gravity = rb.useGravity;
        int flags = body.getFlags();
        // Without the flag, Bullet would give the body gravity again on the next add or world-wide
        // change.
        body.setFlags(b.gravity ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(b.gravity ? parts_->world.getGravity() : btVector3(0, 0, 0));
    }
    // The substep length counts too: the damping is computed for one h, and the number of substeps
    // can change from step to step.
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || h != b.dampedSubstep) {
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.dampedSubstep = h;
        body.setDamping(dampingFor(rb.drag, h), dampingFor(rb.angularDrag, h));
    }
}

// The scene to Bullet

void PhysicsWorld::syncScene(float h) {
    // New colliders join their bodies first, so that syncBody builds them into the compounds at
    // once. Flips come last because they change the very lists that the body and static passes
    // walk.
    resolvePending();
    for (size_t i = 0; i < bodies_.size(); ++i) syncBody(*bodies_[i], h);
    pollStatics();
    flipTriggers();
}

void PhysicsWorld::pollStatics() {
    const size_t n = watches_.size();
    if (n == 0) return;
    // A watch that changed becomes hot and is then checked every step. Testing for zero first
    // keeps it from entering hot_ twice.
    auto poll = [this](detail::StaticWatch& w) {
        if (!syncStandalone(w)) return;
        if (w.hot == 0) hot_.push_back(w.collider);
        w.hot = kHotSteps;
    };
    // A slice in turn. Memory, not arithmetic, is what this costs: fetch a few ahead.
    constexpr size_t kAhead = 8;
    // Rounded up, so that an unchanged list is covered within kStaticPollSteps steps: 95 watches
    // over 10 steps would make 10 per step. A standalone collider that code moves may therefore be
    // noticed a few steps late.
    const size_t slice = (n + kStaticPollSteps - 1) / kStaticPollSteps;
    for (size_t k = 0; k < slice; ++k) {
        // Wraps at the end, and also after detach has made the list shorter than the cursor.
        if (pollCursor_ >= n) pollCursor_ = 0;
        const detail::StaticWatch& next = watches_[(pollCursor_ + kAhead) % n];
        const char* collider = reinterpret_cast<const char*>(next.collider);
        __builtin_prefetch(collider);       // its vtable and flags
        __builtin_prefetch(collider + 64);  // its shape fields
        __builtin_prefetch(&next.transform->localPosition());
        poll(watches_[pollCursor_++]);
    }
    // And every step, those that moved lately, until they have kept still for a while.
    for (size_t i = hot_.size(); i-- > 0;) {
        // The walk goes backwards, so the entry swapped into a freed slot has already been
        // visited. A watch made hot just above is visited here in the same step.
        detail::StaticWatch& w = watches_[static_cast<size_t>(hot_[i]->binding_->watchIndex)];
        if (syncStandalone(w)) {
            w.hot = kHotSteps;
        } else if (--w.hot <= 0) {
            w.hot = 0;
            hot_[i] = hot_.back();
            hot_.pop_back();
        }
    }
}

void PhysicsWorld::flipTriggers() {
    if (flips_.empty()) return;
    // Both sync passes only queue flips. By now neither is running, so detach and place may change
    // the lists freely.
    auto flips = std::move(flips_);
    flips_.clear();
    for (Collider* c : flips) {
        detach(*c);
        place(*c);
    }
    // A solid that became a trigger (or back) changed its body's compound.
    for (Rigidbody* rb : bodies_) {
        // syncBody has already run in this step, so the dirty mark that place sets would otherwise
        // wait until the next one.
        if (rb->binding().shapeDirty) rebuildCompound(*rb);
    }
}

void PhysicsWorld::syncBody(Rigidbody& rb, float h) {
    BodyBinding& b = rb.binding();
    btRigidBody& body = *b.body;
    const Transform& t = rb.transform();
    const Vec3 scale = t.lossyScale();
    // A new scale or centre of mass shifts the Bullet frame although the transform may not have
    // moved. Clearing `posed` writes the frame again without treating it as a teleport.
    if (scale != b.syncedScale || rb.centerOfMass != b.com) {
        b.syncedScale = scale;
        b.com = rb.centerOfMass;
        b.shapeDirty = true;
        b.posed = false;
    }
    for (Collider* c : b.solids) {
        ColliderBinding& cb = *c->binding_;
        if (c->isTrigger != cb.builtTrigger) {
            // Queued only, because flipping now would erase from the list this loop is walking.
            flips_.push_back(c);
            continue;
        }
        detail::ShapeDesc desc;
        c->describe(desc);
        // One changed solid is enough to rebuild the whole compound, which then refreshes every
        // offset and chain.
        if (desc != cb.built || c->transform().lossyScale() != cb.builtScale ||
            !chainMatches(cb.chain, *c, &rb.transform())) {
            b.shapeDirty = true;
        }
    }

    // A transform moved by code since the last write-back is a teleport (a kinematic body simply goes there).
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    // Compared with the values writeBack read from the transform, so the simulation's own movement
    // does not count as a move by code.
    if (!b.posed || p != b.syncedPos || q != b.syncedRot) {
        const btTransform frame = detail::bodyFrame(p, q, scale, rb.centerOfMass);
        const bool teleport = b.posed && !rb.isKinematic && b.inWorld;
        body.setWorldTransform(frame);
        body.setInterpolationWorldTransform(frame);
        body.updateInertiaTensor();
        // Contacts from the old place are dropped and the body is woken, or it could hang asleep
        // where it was put.
        if (teleport) {
            body.activate(true);
            parts_->cleanPairs(body);
            if (b.vehicle) b.vehicle->reset();
        }
        // With forced updates off, Bullet refreshes the bounds of active objects only, so a
        // sleeping body needs this.
        if (b.inWorld) parts_->world.updateSingleAabb(&body);
        b.posed = true;
        b.syncedPos = p;
        b.syncedRot = q;
    }

    // Order matters: the pose is set, so a body added by the rebuild enters at the right place;
    // the rebuild marks the mass dirty, which applyBodySettings then uses; and the triggers follow
    // the final body pose.
    if (b.shapeDirty) rebuildCompound(rb);
    applyBodySettings(rb, h);
    for (Collider* trigger : b.triggers) syncAttachedTrigger(rb, *trigger);

    if (b.wheelsDirty) {
        b.wheelsDirty = false;
        if (b.wheels.empty()) {
            b.vehicle.reset();
            b.massDirty = true;  // may sleep again
        } else {
            if (!b.vehicle) b.vehicle = std::make_unique<RaycastWheels>(parts_->world, body);
            b.vehicle->rebuild(b.wheels);
            b.vehicle->setActing(b.inWorld && !b.kinematic);
            // Applied here too, because the mass branch that chooses the activation state may not
            // run when only the wheels changed.
            if (!b.kinematic) body.forceActivationState(DISABLE_DEACTIVATION);
        }
    }
    if (b.vehicle) b.vehicle->pushInputs(h, b.syncedScale, b.com);
}

void PhysicsWorld::syncAttachedTrigger(Rigidbody& rb, Collider& c) {
    ColliderBinding& cb = *c.binding_;
    if (c.isTrigger != cb.builtTrigger) {
        flips_.push_back(&c);
        return;
    }
    detail::Retired retired;
    // The pairs are cleaned and the new shape set while `retired` still holds the old one.
    if (ensureShape(c, true, retired)) {
        parts_->cleanPairs(*cb.object);
        cb.object->setCollisionShape(cb.shape.get());
    }
    if (!chainMatches(cb.chain, c, &rb.transform())) {
        cb.offset = frameOf(rb).inverse() * shapePose(c);
        cb.chain = chainOf(c, &rb.transform());
    }
    // Written on every sync, since the body may just have been moved by code.
    cb.object->setWorldTransform(rb.binding().body->getWorldTransform() * cb.offset);
}

// Records everything whose change must reach Bullet. Close ancestors are stored in the watch
// itself, so the usual check stays within it; only deeper hierarchies use the full chain in the
// binding.
void PhysicsWorld::watch(detail::StaticWatch& w, Collider& c) {
    w.collider = &c;
    w.transform = &c.transform();
    w.pose = {w.transform->localPosition(), w.transform->localRotation(), w.transform->localScale()};
    w.trigger = c.isTrigger;
    c.describe(w.desc);
    w.depth = 0;
    const Transform* t = w.transform->parent();
    for (; t && w.depth < detail::StaticWatch::kAncestors; t = t->parent(), ++w.depth) {
        w.ancestors[w.depth] = t;
        w.ancestorPoses[w.depth] = {t->localPosition(), t->localRotation(), t->localScale()};
    }
    // Ancestors are left over after the inline slots ran out. A collider with exactly kAncestors
    // above it is not deep; one more makes it so.
    w.deep = t != nullptr;
    c.binding_->chain = w.deep ? chainOf(c, nullptr) : std::vector<detail::LocalPose>{};
}

// Returns true only if something was pushed to Bullet. Comparisons run from cheap to costly:
// trigger flag, own pose, near ancestors, the rest of the chain, then the shape description.
bool PhysicsWorld::syncStandalone(detail::StaticWatch& w) {
    Collider& c = *w.collider;
    const Transform& t = *w.transform;
    bool same = c.isTrigger == w.trigger && samePose(t, w.pose);
    const Transform* up = t.parent();
    for (int i = 0; same && i < w.depth; ++i, up = up ? up->parent() : nullptr) {
        // The pointer comparison comes first, so `up` is known to equal a stored, non-null
        // ancestor before it is dereferenced.
        same = up == w.ancestors[i] && samePose(*up, w.ancestorPoses[i]);
    }
    // A shallow collider must end at the root here; anything above means it was put under a new
    // parent. A deep one must still have more above it and match its stored chain.
    if (same && (w.deep ? up != nullptr && chainMatches(c.binding_->chain, c, nullptr) : up == nullptr)) {
        detail::ShapeDesc desc;
        c.describe(desc);
        if (desc == w.desc) return false;  // the usual case
    }
    if (c.isTrigger != w.trigger) {
        // The same collider can be seen twice in one step, by the slice and by the hot list, hence
        // the search.
        if (std::find(flips_.begin(), flips_.end(), &c) == flips_.end()) flips_.push_back(&c);
        return false;
    }
    ColliderBinding& cb = *c.binding_;
    watch(w, c);
    // Taken before shape and pose change, to know where the collider used to be.
    btVector3 lo, hi;
    cb.object->getCollisionShape()->getAabb(cb.object->getWorldTransform(), lo, hi);
    detail::Retired retired;
    if (ensureShape(c, c.isTrigger, retired)) {
        parts_->cleanPairs(*cb.object);  // before the old shape goes with `retired`
        cb.object->setCollisionShape(cb.shape.get());
    }
    cb.object->setWorldTransform(shapePose(c));
    parts_->world.updateSingleAabb(cb.object.get());
    // Whatever slept on it, or now lies in its way, wakes up.
    btVector3 newLo, newHi;
    cb.object->getCollisionShape()->getAabb(cb.object->getWorldTransform(), newLo, newHi);
    // The union of old and new bounds: a box moved from x 0..1 to 5..6 wakes what lies in 0..6.
    lo.setMin(newLo);
    hi.setMax(newHi);
    struct Wake : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (!o->isStaticOrKinematicObject()) o->activate(true);
            // Keeps the test going, so that every overlapping proxy is visited.
            return true;
        }
    } wake;
    parts_->broadphase.aabbTest(lo, hi, wake);
    return true;
}

// Stepping

void PhysicsWorld::addController(PhysicsController& controller) {
    // Adding a controller twice has no effect; it runs once per step.
    if (std::find(controllers_.begin(), controllers_.end(), &controller) == controllers_.end()) {
        controllers_.push_back(&controller);
    }
}

void PhysicsWorld::removeController(PhysicsController& controller) {
    auto it = std::find(controllers_.begin(), controllers_.end(), &controller);
    if (it == controllers_.end()) return;
    *it = nullptr;  // compacted after the walk, which may be running now
    controllersChanged_ = true;
}

void PhysicsWorld::runControllers(float dt) {
    // The count is fixed up front, so a controller added by another one first runs in the next
    // step. Indexing also holds if the vector reallocates meanwhile.
    const size_t count = controllers_.size();
    for (size_t i = 0; i < count; ++i) {
        if (PhysicsController* c = controllers_[i]) c->beforePhysicsStep(dt);
    }
    if (controllersChanged_) {
        controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), nullptr), controllers_.end());
        controllersChanged_ = false;
    }
}

void PhysicsWorld::step(float dt) {
    // Written this way round, it rejects NaN as well as zero and negative times.
    if (!(dt > 0)) return;
    float fastest = 0;
    for (Rigidbody* rb : bodies_) {
        const BodyBinding& b = rb->binding();  // also a body added since the last step
        if (!rb->isKinematic && b.body->isActive()) fastest = std::max(fastest, b.body->getLinearVelocity().length());
    }
    // The small allowance absorbs rounding: a ratio of 2.0001 still gives 2 substeps, not 3.
    const float byTime = std::ceil(dt / kMaxSubstep - 1e-3f);
    const float byTravel = std::ceil(fastest * dt / kMaxTravelPerSubstep);  // NaN or inf are clamped below
    // The argument order matters: std::max returns its first argument when the second is NaN,
    // which leaves byTime, and infinity is cut to kMaxSubsteps.
    const float wanted = std::min(std::max(byTime, byTravel), static_cast<float>(kMaxSubsteps));
    // A very short dt can round to zero substeps above, so at least one is forced.
    const int substeps = std::max(1, static_cast<int>(wanted));
    const float h = dt / static_cast<float>(substeps);
    lastSubsteps_ = substeps;

    // Controllers go first, so what they change in the scene is picked up by the sync of the same
    // step.
    runControllers(dt);
    syncScene(h);
    contacts_->beginStep();
    for (int i = 0; i < substeps; ++i) substep(h);
    // Comes before the dispatch, so transforms already show the new poses by then.
    writeBack(h);
    contacts_->finishStep();
    contacts_->dispatch();
}

void PhysicsWorld::substep(float h) {
    btDiscreteDynamicsWorld& world = parts_->world;
    parts_->fastBodies.clear();
    parts_->fastBefore.clear();
    for (Rigidbody* rb : bodies_) {
        BodyBinding& b = rb->binding();
        if (!b.inWorld || b.kinematic) continue;
        btRigidBody& body = *b.body;
        b.linearBefore = body.getLinearVelocity();
        b.angularBefore = body.getAngularVelocity();
        // Bullet clears forces after every substep, so the step's forces go in again each time.
        if (b.force != Vec3(0)) body.applyCentralForce(toBt(b.force));
        if (b.torque != Vec3(0)) body.applyTorque(toBt(b.torque));
        // Only a body that would cross more than its core radius is tracked. With radius 0.25 and
        // h 0.01 that means faster than 25 m/s. The two vectors are filled together and share
        // their indices.
        if (b.sweepRadius > 0 && body.isActive() && body.getLinearVelocity().length() * h > b.sweepRadius) {
            parts_->fastBodies.push_back(rb);
            parts_->fastBefore.push_back(body.getWorldTransform());
        }
    }
    for (Rigidbody* rb : bodies_) {
        if (RaycastWheels* wheels = rb->binding().vehicle.get()) wheels->update(h);
    }
    // Zero for the maximum of substeps makes Bullet take one step of exactly h, with no time
    // carried over to the next call.
    world.stepSimulation(h, 0, h);
    // Clamping comes before followBodies, so the triggers go to the corrected pose and not to the
    // one past the wall.
    if (!parts_->fastBodies.empty()) clampFastBodies();
    followBodies();
    contacts_->gather(parts_->dispatcher);
}

namespace {

// The first static or kinematic surface a body's core sphere meets on its way; moving away never counts.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btRigidBody& self, const btVector3& from, const btVector3& to, btScalar radius)
        : ClosestConvexResultCallback(from, to), self(self), radius(radius) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Moving bodies and triggers do not stop the sweep; contacts between moving bodies are
        // left to the solver.
        if (o == &self || !o->hasContactResponse() || !o->isStaticOrKinematicObject()) return false;
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        if (!detail::isBox(*o)) return true;
        // A box is met where the core's path enters it grown by the radius; Bullet's sweep drifts on big
        // boxes.
        btScalar fraction;
        btVector3 n;
        if (detail::rayHitsBox(*o, m_convexFromWorld, m_convexToWorld, radius, fraction, n) &&
            n.dot(m_convexToWorld - m_convexFromWorld) < 0 && fraction < m_closestHitFraction) {
            // The filter method is const, yet it is where box hits get recorded. Returning false
            // afterwards keeps Bullet from sweeping the box a second time.
            auto& result = const_cast<SweepCallback&>(*this);
            result.m_closestHitFraction = fraction;
            result.m_hitCollisionObject = o;
            result.m_hitNormalWorld = n;
        }
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Returning the closest fraction unchanged discards the hit and lets the sweep go on.
        if (n.dot(m_convexToWorld - m_convexFromWorld) >= 0) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const btRigidBody& self;
    btScalar radius;
};

}  // namespace

void PhysicsWorld::clampFastBodies() {
    btDiscreteDynamicsWorld& world = parts_->world;
    for (size_t i = 0; i < parts_->fastBodies.size(); ++i) {
        BodyBinding& b = parts_->fastBodies[i]->binding();
        btRigidBody& body = *b.body;
        const btTransform& before = parts_->fastBefore[i];
        const btTransform after = body.getWorldTransform();
        const btVector3 from = before * b.sweepCentre;
        const btVector3 to = after * b.sweepCentre;
        // The solver may have stopped the body already, so the distance really travelled is
        // checked again.
        if ((to - from).length2() <= b.sweepRadius * b.sweepRadius) continue;
        btSphereShape sphere(b.sweepRadius);
        SweepCallback hit(body, from, to, b.sweepRadius);
        // The sweep takes over the body's own group and mask, so it stops only at what the body
        // may collide with.
        hit.m_collisionFilterGroup = body.getBroadphaseHandle()->m_collisionFilterGroup;
        hit.m_collisionFilterMask = body.getBroadphaseHandle()->m_collisionFilterMask;
        world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                              btTransform(btQuaternion::getIdentity(), to), hit);
        if (!hit.hasHit() || hit.m_closestHitFraction >= 1.0f) continue;
        // Stop where the core met the surface and drop the speed into it; contacts take over from there.
        btTransform clamped = after;
        // A core that went from x 0 to 10 with a fraction of 0.3 moves the origin by 3. The new
        // rotation is kept.
        clamped.setOrigin(before.getOrigin() + (to - from) * hit.m_closestHitFraction);
        body.setWorldTransform(clamped);
        body.setInterpolationWorldTransform(clamped);
        const btVector3 n = hit.m_hitNormalWorld;
        const btVector3 v = body.getLinearVelocity();
        // Negative when moving against the normal. A velocity of (30, -5, 0) into a wall with
        // normal (-1, 0, 0) gives -30, and taking that part away leaves (0, -5, 0), so sliding
        // speed survives.
        const btScalar into = v.dot(n);
        if (into < 0) body.setLinearVelocity(v - n * into);
        world.updateSingleAabb(&body);
    }
}

// Bullet does not move the attached triggers, so each one is set from its body's new frame.
void PhysicsWorld::followBodies() {
    for (Rigidbody* rb : bodies_) {
        BodyBinding& b = rb->binding();
        if (b.triggers.empty() || !b.inWorld) continue;
        const btTransform& frame = b.body->getWorldTransform();
        for (Collider* t : b.triggers) t->binding_->object->setWorldTransform(frame * t->binding_->offset);
    }
}

void PhysicsWorld::writeBack(float h) {
    for (Rigidbody* rb : bodies_) {
        BodyBinding& b = rb->binding();
        // Cleared before the check below, so forces on sleeping or kinematic bodies do not pile up
        // for a later step.
        b.force = b.torque = Vec3(0);
        if (!b.inWorld || b.kinematic || !b.body->isActive()) continue;
        const btTransform& frame = b.body->getWorldTransform();
        const Quat q = toQuat(frame.getRotation());
        Transform& t = rb->transform();
        // Steps back from the centre of mass to the transform's position. With scale 2, centre (0,
        // -0.5, 0) and no rotation, the position is 1 above Bullet's origin.
        t.setPosition(toVec(frame.getOrigin()) - q * (b.syncedScale * b.com));
        t.setRotation(q);
        // Read back, not copied from Bullet: setting through a parent can round, and syncBody
        // would take the difference for a teleport.
        b.syncedPos = t.position();
        b.syncedRot = t.rotation();
        if (b.vehicle) b.vehicle->pullResults(h, b.syncedScale, b.com);
    }
}

// Queries

namespace {

// Every hit along the ray; colliders and layers are sorted out by the world afterwards.
struct RayQuery : btCollisionWorld::RayResultCallback {
    struct Found {
        const btCollisionObject* object;
        int child;
        btScalar fraction;
        btVector3 normal;
    };
    RayQuery(const btVector3& from, const btVector3& to, bool triggers) : from(from), to(to), triggers(triggers) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // the closer of Bullet's two
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Having no contact response is what marks a trigger here. It also hides bodies without
        // solids.
        if (!triggers && !o->hasContactResponse()) return false;
        // raycastAll uses the handle without checking it, so objects that have none are kept out
        // here.
        if (!detail::physicsObject(o) || !RayResultCallback::needsCollision(proxy)) return false;
        if (!detail::isBox(*o)) return true;
        // Boxes exactly, here: the filter is the only hook before Bullet's own, looser test.
        btScalar fraction;
        btVector3 normal;
        if (detail::rayHitsBox(*o, from, to, 0, fraction, normal)) {
            const_cast<RayQuery&>(*this).hits.push_back({o, -1, fraction, normal});
        }
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound, Bullet reports the child's index as the triangle index.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({r.m_collisionObject, child, r.m_hitFraction, n.normalized()});
        m_collisionObject = r.m_collisionObject;
        // Returning the unchanged fraction, not the hit's own, keeps Bullet from cutting the ray
        // short.
        return m_closestHitFraction;  // keep going: a nearer hit may be filtered out by its layer
    }

    btVector3 from, to;
    bool triggers;
    std::vector<Found> hits;
};

}  // namespace

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 int layerMask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    const float length = glm::length(direction);
    // Rejects a direction too short to normalise, and NaN in either value.
    if (!(length > 1e-9f) || !(maxDistance > 0)) return out;
    // Standalone colliders enabled since the last step can be hit at once. New solids of a body
    // only join its list here and can be hit after the next sync.
    resolvePending();
    // The end point must be finite, so an infinite distance becomes a ray of 1e5.
    const float reach = std::min(maxDistance, 1e5f);
    const Vec3 unit = direction / length;
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + unit * reach);
    RayQuery query(from, to, triggers == QueryTriggers::Collide);
    parts_->world.rayTest(from, to, query);
    for (const RayQuery::Found& f : query.hits) {
        const detail::PhysicsObject* h = detail::physicsObject(f.object);
        Collider* c = h->collider;
        if (h->body) {
            const auto& solids = h->body->binding().solids;
            // With triggers included, a body without solids passes the filter but has no collider
            // to report.
            if (solids.empty()) continue;
            // Hits without a usable child index fall back to the first solid.
            c = f.child >= 0 && f.child < static_cast<int>(solids.size()) ? solids[static_cast<size_t>(f.child)]
                                                                          : solids.front();
        }
        // Layer 8 tests bit 256 of the mask; the `& 31` keeps the shift within the width of an
        // int.
        if (!c || !(layerMask & (1 << (c->gameObject().layer() & 31)))) continue;
        RaycastHit hit;
        // The fraction runs along the capped ray: 0.25 of a reach of 40 is 10.
        hit.distance = f.fraction * reach;
        hit.point = origin + unit * hit.distance;
        hit.normal = toVec(f.normal);
        hit.collider = c;
        // A solid reports its body, an attached trigger its owner, and a standalone collider null.
        hit.rigidbody = h->body ? h->body : h->owner;
        out.push_back(hit);
    }
    // Bullet reports hits in no useful order. Equal distances may come out either way round.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggers triggers) {
    // Gathers and sorts all hits to return the nearest one that passes the layer mask. On a miss
    // `hit` keeps its old contents.
    std::vector<RaycastHit> hits = raycastAll(origin, direction, maxDistance, layerMask, triggers);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

}  // namespace engine
