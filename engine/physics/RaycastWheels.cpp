#include "engine/physics/RaycastWheels.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>

#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/RegionRayBroadphase.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

using detail::toBt;
using detail::toVec;

// Wheel rays see solid things only: never the chassis, its triggers, or any trigger volume.
class RaycastWheels::Raycaster : public btVehicleRaycaster {
public:
    Raycaster(btDiscreteDynamicsWorld& world, btRigidBody& chassis) : world_(world), chassis_(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            Callback(const btVector3& a, const btVector3& b, const btCollisionObject* self)
                : ClosestRayResultCallback(a, b), self(self) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == self || !o->hasContactResponse()) return false;
                const detail::PhysicsObject* mine = detail::physicsObject(self);
                const detail::PhysicsObject* other = detail::physicsObject(o);
                if (mine && other && mine->owner && other->owner == mine->owner) return false;
                if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
                if (!detail::isBox(*o)) return true;
                // Boxes are tested here, exactly, and kept from Bullet's own test (the filter is the only
                // hook before it, hence the cast).
                auto& result = const_cast<Callback&>(*this);
                btScalar fraction;
                btVector3 normal;
                if (detail::rayHitsBox(*o, m_rayFromWorld, m_rayToWorld, 0, fraction, normal) &&
                    fraction < m_closestHitFraction) {
                    result.m_closestHitFraction = fraction;
                    result.m_collisionObject = o;
                    result.m_hitNormalWorld = normal;
                    result.m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, fraction);
                }
                return false;
            }
            const btCollisionObject* self;
        } callback(from, to, &chassis_);
        callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // the closer of Bullet's two
        world_.rayTest(from, to, callback);
        if (!callback.hasHit()) return nullptr;
        result.m_hitPointInWorld = callback.m_hitPointWorld;
        result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
        result.m_distFraction = callback.m_closestHitFraction;
        return const_cast<btCollisionObject*>(callback.m_collisionObject);
    }

private:
    btDiscreteDynamicsWorld& world_;
    btRigidBody& chassis_;
};

RaycastWheels::RaycastWheels(btDiscreteDynamicsWorld& world, btRigidBody& chassis)
    : world_(world),
      chassis_(chassis),
      raycaster_(std::make_unique<Raycaster>(world, chassis)),
      regionBroadphase_(dynamic_cast<detail::RegionRayBroadphase*>(world.getBroadphase())) {}

RaycastWheels::~RaycastWheels() { setActing(false); }

void RaycastWheels::rebuild(const std::vector<WheelCollider*>& wheels) {
    const bool wasActing = acting_;
    setActing(false);
    wheels_ = wheels;
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle_ = std::make_unique<btRaycastVehicle>(tuning, &chassis_, raycaster_.get());
    vehicle_->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward, as the engine's axes
    const btTransform toChassis = chassis_.getWorldTransform().inverse();
    for (WheelCollider* w : wheels_) {
        const btVector3 top = toChassis * toBt(w->transform().transformPoint(w->center));
        vehicle_->addWheel(top, btVector3(0, -1, 0), btVector3(-1, 0, 0), std::max(0.01f, w->suspensionDistance),
                           std::max(0.01f, w->radius), tuning, false);
    }
    vehicle_->resetSuspension();  // the world pushes the wheels' tuning and drive before every step
    setActing(wasActing);
}

void RaycastWheels::setActing(bool acting) {
    if (acting == acting_ || !vehicle_) return;
    acting_ = acting;
    if (!acting) {
        for (WheelCollider* w : wheels_) {
            w->simulated_ = false;
            w->grounded_ = false;
            w->hit_ = {};
            w->rpm_ = 0;
        }
    }
}

void RaycastWheels::update(float h) {
    if (!acting_) return;
    rotationBefore_.resize(wheels_.size());
    for (size_t i = 0; i < wheels_.size(); ++i)
        rotationBefore_[i] = vehicle_->getWheelInfo(static_cast<int>(i)).m_rotation;
    {
        // The wheels' rays, as Bullet will cast them, share one walk of the broadphase.
        btVector3 min, max;
        const bool any = wheelRayBounds(min, max);
        const detail::RayRegion region(any ? regionBroadphase_ : nullptr, min, max);
        vehicle_->updateVehicle(h);
    }
    applyBumpStops(h);
    lockBrakedWheels(h);
}

// Bullet turns every wheel on the ground at the ground's speed. A wheel whose brake holds more than its
// tyre can grip (the handbrake at speed, a hard stop) locks instead, as a real one does: it stops turning
// and slides. Bullet slides it by the same measure.
// The box around every wheel's ray this substep: from the hard point down its travel and radius, where
// btRaycastVehicle::rayCast casts it; a little margin, and a ray that still leaves the box is cast the
// ordinary way (RegionRayBroadphase checks).
bool RaycastWheels::wheelRayBounds(btVector3& min, btVector3& max) const {
    if (!regionBroadphase_ || vehicle_->getNumWheels() == 0) return false;
    const btTransform chassis = vehicle_->getChassisWorldTransform();
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
        const btWheelInfo& info = vehicle_->getWheelInfo(i);
        const btVector3 from = chassis(info.m_chassisConnectionPointCS);
        const btVector3 to = from + (chassis.getBasis() * info.m_wheelDirectionCS) *
                                        (info.getSuspensionRestLength() + info.m_wheelsRadius);
        if (i == 0) {
            min = max = from;
        }
        min.setMin(from);
        min.setMin(to);
        max.setMax(from);
        max.setMax(to);
    }
    const btVector3 margin(0.01f, 0.01f, 0.01f);
    min -= margin;
    max += margin;
    return true;
}

void RaycastWheels::lockBrakedWheels(float h) {
    for (size_t i = 0; i < wheels_.size() && i < rotationBefore_.size(); ++i) {
        btWheelInfo& info = vehicle_->getWheelInfo(static_cast<int>(i));
        const bool locked = info.m_raycastInfo.m_isInContact && info.m_brake > 0 &&
                            info.m_brake >= info.m_wheelsSuspensionForce * h * info.m_frictionSlip;
        if (locked) {
            info.m_rotation = rotationBefore_[i];
            info.m_deltaRotation = 0;
        }
    }
}

// Bullet's spring stops compressing at the top of its travel but pushes no harder there, so a heavy landing
// would drop the body onto the ground. Over the last `bumpStop` of the travel a stop stiffens and damps the
// suspension more and more (squared with the depth), measured from where the ground really is, so it keeps
// growing past the top of the travel.
void RaycastWheels::applyBumpStops(float h) {
    constexpr float kStopStrength = 12.0f;  // times the spring's force at full travel, one stop deep
    constexpr float kStopDamping = 12.0f;   // times the compression damping, one stop deep
    const float mass = chassis_.getInvMass() > 0 ? 1.0f / chassis_.getInvMass() : 0.0f;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        const float share = std::clamp(wheels_[i]->bumpStop, 0.0f, 1.0f);
        btWheelInfo& info = vehicle_->getWheelInfo(static_cast<int>(i));
        if (share <= 0 || !info.m_raycastInfo.m_isInContact) continue;
        const btWheelInfo::RaycastInfo& ray = info.m_raycastInfo;
        const float rest = info.getSuspensionRestLength();
        const float length =
            (ray.m_contactPointWS - ray.m_hardPointWS).dot(ray.m_wheelDirectionWS) - info.m_wheelsRadius;
        const float depth = ((1.0f - length / rest) - (1.0f - share)) / share;
        if (depth <= 0) continue;
        const float closing = std::max(0.0f, -info.m_suspensionRelativeVelocity);
        const float force = mass * (info.m_suspensionStiffness * rest * kStopStrength * depth * depth +
                                    info.m_wheelsDampingCompression * kStopDamping * depth * closing);
        chassis_.applyImpulse(ray.m_contactNormalWS * (force * h),
                              ray.m_contactPointWS - chassis_.getCenterOfMassPosition());
    }
}

void RaycastWheels::pushInputs(float h, const Vec3& bodyScale, const Vec3& com) {
    const btTransform toChassis = chassis_.getWorldTransform().inverse();
    for (size_t i = 0; i < wheels_.size(); ++i) {
        const WheelCollider& w = *wheels_[i];
        btWheelInfo& info = vehicle_->getWheelInfo(static_cast<int>(i));
        const float rest = std::max(0.01f, w.suspensionDistance);
        const float radius = std::max(0.01f, w.radius);
        const Transform& t = w.transform();
        if (t.parent() == &w.owner_->transform()) {
            // A wheel right under its body, the usual case, without going through world space.
            const Vec3 local = t.localPosition() + t.localRotation() * (t.localScale() * w.center);
            info.m_chassisConnectionPointCS = toBt(bodyScale * (local - com));
        } else {
            info.m_chassisConnectionPointCS = toChassis * toBt(t.transformPoint(w.center));
        }
        info.m_suspensionRestLength1 = rest;
        info.m_maxSuspensionTravelCm = rest * 100.0f;  // compresses all the way to the top
        info.m_wheelsRadius = radius;
        info.m_suspensionStiffness = std::max(0.0f, w.suspensionStiffness);
        info.m_wheelsDampingCompression = std::max(0.0f, w.dampingCompression);
        info.m_wheelsDampingRelaxation = std::max(0.0f, w.dampingRelaxation);
        info.m_frictionSlip = std::max(0.0f, w.friction);
        info.m_rollInfluence = w.rollInfluence;
        info.m_maxSuspensionForce = std::max(0.0f, w.maxSuspensionForce);
        info.m_steering = w.steerAngle * math::kDeg2Rad;
        // Bullet reads the brake as the largest impulse of one substep, and skips it on a driven wheel.
        const float brakeForce = std::max(0.0f, w.brakeTorque) / radius;
        info.m_brake = brakeForce * h;
        info.m_engineForce = brakeForce > 0 ? 0.0f : w.motorTorque / radius;
    }
}

void RaycastWheels::pullResults(float h, const Vec3& bodyScale, const Vec3& com) {
    if (!acting_) return;
    const Transform* body = nullptr;
    Quat toBody{1, 0, 0, 0};
    for (size_t i = 0; i < wheels_.size(); ++i) {
        WheelCollider& w = *wheels_[i];
        btWheelInfo& info = vehicle_->getWheelInfo(static_cast<int>(i));
        const bool contact = info.m_raycastInfo.m_isInContact;
        w.grounded_ = contact;
        w.hit_ = {};
        if (contact) {
            w.hit_.point = toVec(info.m_raycastInfo.m_contactPointWS);
            w.hit_.normal = toVec(info.m_raycastInfo.m_contactNormalWS);
            w.hit_.force = info.m_wheelsSuspensionForce;
            w.hit_.skid = std::clamp(1.0f - info.m_skidInfo, 0.0f, 1.0f);
        }
        const float length = info.m_raycastInfo.m_suspensionLength;
        w.compression_ = std::clamp(1.0f - length / info.getSuspensionRestLength(), 0.0f, 1.0f);
        w.rpm_ = info.m_deltaRotation / h * 60.0f / (2.0f * math::kPi);

        // Kept in the body's frame, so a pose read after the body was moved by code is still in place: the
        // wheel centre hangs `length` below the top of its suspension, along the body's down.
        const Vec3 centre = toVec(info.m_chassisConnectionPointCS) + Vec3(0, -length, 0);
        w.posePosition_ = centre + bodyScale * com;
        const Transform& t = w.transform();
        Quat relative;
        if (t.parent() == &w.owner_->transform()) {
            relative = t.localRotation();
        } else {
            if (!body) {
                body = &w.owner_->transform();
                toBody = glm::inverse(body->rotation());
            }
            relative = toBody * t.rotation();
        }
        const Quat steer = math::angleAxis(w.steerAngle, math::kUp);
        const Quat spin = math::angleAxis(info.m_rotation * math::kRad2Deg, math::kRight);
        w.poseRotation_ = relative * steer * spin;
        w.simulated_ = true;
    }
}

void RaycastWheels::reset() {
    if (!vehicle_) return;
    vehicle_->resetSuspension();
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) vehicle_->updateWheelTransform(i, false);
}

}  // namespace engine
