/*
 * Turns Bullet's contact manifolds into enter and exit callbacks on behaviours. A step runs
 * beginStep(), gather() after each substep, finishStep() and then dispatch(). gather() collects
 * touching pairs in current_, finishStep() compares them with previous_ to fill entered_ and
 * exited_, and dispatch() empties those two lists while calling both sides. A pair is identified
 * by its two serials, lower first; its vectors are stored as seen from side a and negated when
 * side b is told.
 */
#include "engine/physics/ContactTracker.h"

#include <algorithm>
#include <exception>
#include <tuple>

#include "engine/frame/Lifecycle.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsInternals.h"

namespace engine {

// The one place that calls the contact callbacks of behaviours (they are protected).
class PhysicsDispatch {
public:
    // An exception from a behaviour is caught and reported here, so it does not stop the callbacks
    // still to come.
    static void trigger(Behaviour& b, Collider& other, bool enter) {
        try {
            enter ? b.onTriggerEnter(other) : b.onTriggerExit(other);
        } catch (...) {
            reportCallbackError(&b, enter ? "onTriggerEnter" : "onTriggerExit", std::current_exception());
        }
    }
    static void collision(Behaviour& b, const Collision& c, bool enter) {
        try {
            enter ? b.onCollisionEnter(c) : b.onCollisionExit(c);
        } catch (...) {
            reportCallbackError(&b, enter ? "onCollisionEnter" : "onCollisionExit", std::current_exception());
        }
    }
};

namespace detail {

namespace {

// Orders by the first serial, then the second, so (1, 9) comes before (2, 3). Sorting and merging
// in finishStep() must both use this order.
bool lessKey(uint64_t a1, uint64_t b1, uint64_t a2, uint64_t b2) { return std::tie(a1, b1) < std::tie(a2, b2); }

}  // namespace

// Velocity of a side at a point as the substep began, before the solver stopped it.
Vec3 ContactTracker::velocityAt(const btCollisionObject* o, const btVector3& point) {
    const PhysicsObject* h = physicsObject(o);
    const btRigidBody* body = btRigidBody::upcast(o);
    // Static and kinematic objects, and those without a body, count as standing still.
    if (!h || !h->body || !body || body->isStaticOrKinematicObject()) return Vec3(0);
    const BodyBinding& b = h->body->binding();
    // Adds the speed due to spin at that point: an angular velocity of (0, 0, 2) at an offset of
    // (1, 0, 0) adds (0, 2, 0).
    return toVec(b.linearBefore + b.angularBefore.cross(point - body->getCenterOfMassPosition()));
}

void ContactTracker::beginStep() { current_.clear(); }

// Expects the lower serial first. The pointer refers into current_, so a later push_back there can
// invalidate it.
ContactTracker::Entry* ContactTracker::find(uint64_t a, uint64_t b) {
    for (Entry& e : current_) {
        if (e.a.serial == a && e.b.serial == b) return &e;
    }
    return nullptr;
}

void ContactTracker::gather(btCollisionDispatcher& dispatcher) {
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet can keep a manifold for objects that are near each other but not touching.
        if (points == 0) continue;
        const PhysicsObject* h0 = physicsObject(m->getBody0());
        const PhysicsObject* h1 = physicsObject(m->getBody1());
        // Two objects with the same owner belong to one body and do not report each other. The
        // null test matters: without it, two objects with no owner would also be taken as related.
        if (!h0 || !h1 || (h0->owner && h0->owner == h1->owner)) continue;
        // Bullet may list the two bodies in either order. Serials 7 and 3 give swap = true, a = 3
        // and b = 7, so the pair has one key whichever way it arrives.
        const bool swap = h0->serial > h1->serial;  // side a is the lower serial
        const uint64_t a = swap ? h1->serial : h0->serial;
        const uint64_t b = swap ? h0->serial : h1->serial;
        const btManifoldPoint& first = m->getContactPoint(0);

        Entry* e = find(a, b);
        // Sides, relative velocity and contact points are taken from the first manifold seen for
        // the pair in this step. Later manifolds and substeps only add to the impulse.
        if (!e) {
            auto side = [](const PhysicsObject& h, int childIndex) {
                Side s;
                s.serial = h.serial;
                if (h.body) {
                    s.body = h.body;
                    const auto& solids = h.body->binding().solids;
                    // The child index from Bullet is used directly as an index into solids, so
                    // that list must match the order of the compound's children. An index outside
                    // it falls back to the first solid collider.
                    if (childIndex >= 0 && childIndex < static_cast<int>(solids.size()))
                        s.collider = solids[childIndex];
                    else if (!solids.empty())
                        s.collider = solids.front();
                } else {
                    s.collider = h.collider;
                    s.body = h.owner;
                }
                return s;
            };
            Side s0 = side(*h0, first.m_index0);
            Side s1 = side(*h1, first.m_index1);
            if (!s0.collider || !s1.collider) continue;
            Entry entry;
            entry.a = swap ? s1 : s0;
            entry.b = swap ? s0 : s1;
            // One side without contact response is enough to make the pair a trigger; such an
            // entry carries no velocity, points or impulse.
            entry.trigger = !m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse();
            if (!entry.trigger) {
                const btVector3& pointOnA = swap ? first.getPositionWorldOnB() : first.getPositionWorldOnA();
                const btCollisionObject* objA = swap ? m->getBody1() : m->getBody0();
                const btCollisionObject* objB = swap ? m->getBody0() : m->getBody1();
                // If a moves at (0, -5, 0) and b rests, the result is (0, 5, 0): b as seen from a.
                entry.relativeVelocity = velocityAt(objB, pointOnA) - velocityAt(objA, pointOnA);
                for (int p = 0; p < points; ++p) {
                    const btManifoldPoint& pt = m->getContactPoint(p);
                    ContactPoint c;
                    c.point = toVec(swap ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
                    c.normal = toVec(swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);  // toward side a
                    c.separation = pt.getDistance();
                    entry.contactsOnA.push_back(c);
                }
            }
            current_.push_back(std::move(entry));
            e = &current_.back();
        }
        if (e->trigger) continue;
        // Runs for new and known entries alike, so impulses add up over the substeps: 3 and then 2
        // along the same normal give 5. The normal points toward body 0, hence the sign change
        // when side a is body 1.
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            const Vec3 onBody0 = toVec(pt.m_normalWorldOnB * pt.getAppliedImpulse());
            e->impulseOnA += swap ? -onBody0 : onBody0;
        }
    }
}

void ContactTracker::finishStep() {
    std::sort(current_.begin(), current_.end(),
              [](const Entry& x, const Entry& y) { return lessKey(x.a.serial, x.b.serial, y.a.serial, y.b.serial); });
    entered_.clear();
    exited_.clear();
    size_t i = 0, j = 0;
    // Merges two sorted lists. With (1,2), (1,5) before and (1,2), (3,4) now, (1,2) is in both and
    // passes silently, (1,5) exits and (3,4) enters.
    while (i < current_.size() || j < previous_.size()) {
        if (j == previous_.size() || (i < current_.size() && lessKey(current_[i].a.serial, current_[i].b.serial,
                                                                     previous_[j].a.serial, previous_[j].b.serial))) {
            // Copied, because current_ still has to become previous_; an exiting entry can be
            // moved, as its list is about to be discarded.
            entered_.push_back(current_[i++]);
        } else if (i == current_.size() ||
                   lessKey(previous_[j].a.serial, previous_[j].b.serial, current_[i].a.serial, current_[i].b.serial)) {
            exited_.push_back(std::move(previous_[j++]));
        } else {
            ++i;
            ++j;
        }
    }
    // The sorted list becomes the reference for the next step. Pairs that stay in touch thereby
    // get fresh data, so a later exit reports the values of the last step in which they touched.
    previous_.swap(current_);
    current_.clear();
}

void ContactTracker::forget(uint64_t serial) {
    auto involves = [serial](const Entry& e) { return e.a.serial == serial || e.b.serial == serial; };
    previous_.erase(std::remove_if(previous_.begin(), previous_.end(), involves), previous_.end());
    current_.erase(std::remove_if(current_.begin(), current_.end(), involves), current_.end());
}

namespace {

// The collider must be enabled, and its object active and not waiting to be destroyed. A body is
// optional, but one that is present must be enabled too.
bool alive(const Ref<Collider>& collider, const Ref<Rigidbody>& body) {
    const Collider* c = collider.get();
    if (!c || !c->isActiveAndEnabled()) return false;
    const GameObject& o = c->gameObject();
    if (!o.activeInHierarchy() || o.destroyQueued()) return false;
    if (body && !body->isActiveAndEnabled()) return false;
    return true;
}

}  // namespace

// Tells one side of the pair about the other; toA chooses which side receives the call.
void ContactTracker::deliver(const Entry& e, bool toA, bool enter) {
    const Side& self = toA ? e.a : e.b;
    const Side& other = toA ? e.b : e.a;
    auto bothAlive = [&] { return alive(self.collider, self.body) && alive(other.collider, other.body); };
    if (!bothAlive()) return;

    Collision collision;
    if (!e.trigger) {
        Collider* c = other.collider.get();
        collision.collider = c;
        collision.rigidbody = other.body.get();
        collision.gameObject = &c->gameObject();
        // For a collider on a child of a body, transform is the body's while gameObject is the
        // collider's own object.
        collision.transform = other.body ? &other.body->transform() : &c->transform();
        // The stored values are from a's point of view, so b gets the opposite velocity, impulse
        // and normals.
        const float sign = toA ? 1.0f : -1.0f;
        collision.relativeVelocity = e.relativeVelocity * sign;
        collision.impulse = e.impulseOnA * sign;
        collision.contacts = e.contactsOnA;
        for (ContactPoint& p : collision.contacts) p.normal *= sign;
    }

    // The body's object and the collider's own object, once each.
    Ref<GameObject> receivers[2] = {self.body ? &self.body->gameObject() : nullptr, &self.collider->gameObject()};
    // With the collider on the body's own object, both slots name the same receiver, and without
    // this its behaviours would be called twice.
    if (receivers[0] == receivers[1]) receivers[1].reset();
    for (const Ref<GameObject>& receiver : receivers) {
        if (!receiver) continue;
        // Handles are collected before the first call because a callback may add or remove
        // components, which would upset a loop over components().
        std::vector<Ref<Behaviour>> behaviours;
        for (const auto& component : receiver->components()) {
            if (auto* b = dynamic_cast<Behaviour*>(component.get())) behaviours.emplace_back(b);
        }
        for (const Ref<Behaviour>& ref : behaviours) {
            // Checked again before each call, since the previous callback may have changed things.
            // A lost side ends the delivery, an inactive receiver ends only its own turn, and a
            // destroyed behaviour is skipped alone.
            if (!bothAlive()) return;
            if (!receiver || !receiver->activeInHierarchy() || receiver->destroyQueued()) break;
            Behaviour* b = ref.get();
            if (!b) continue;
            if (e.trigger)
                PhysicsDispatch::trigger(*b, *other.collider, enter);
            else
                PhysicsDispatch::collision(*b, collision, enter);
        }
    }
}

void ContactTracker::dispatch() {
    // Leaving comes before arriving, so crossing from one volume into the next reads in that order.
    auto exited = std::move(exited_);
    // Taking the lists into locals keeps the loops below steady even if a callback leads to the
    // members being filled again.
    auto entered = std::move(entered_);
    // A moved-from vector has no guaranteed content, so clearing makes the members definitely
    // empty.
    exited_.clear();
    entered_.clear();
    for (const Entry& e : exited) {
        deliver(e, true, false);
        deliver(e, false, false);
    }
    for (const Entry& e : entered) {
        deliver(e, true, true);
        deliver(e, false, true);
    }
}

}  // namespace detail
}  // namespace engine
