#include "platform/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/reflect/TypeBuilder.h"

namespace platform {

using engine::Quat;
using engine::Rigidbody;
using engine::Vec3;
using engine::WheelCollider;
namespace math = engine::math;

namespace {

constexpr float kGravity = 9.81f;
// Rolling resistance while coasting, as a share of the load on a wheel.
constexpr float kRollingResistance = 0.015f;
// Below this speed with the pedals released the vehicle is held, as an automatic gearbox in park.
constexpr float kParkSpeed = 0.5f;
constexpr float kParkHold = 0.6f;
// A parked vehicle on a slope also takes out what is left of its roll, in this many seconds: the brake
// impulses stop most of it each substep and would leave a creep of centimetres a second.
constexpr float kParkSettle = 0.1f;

}  // namespace

void VehicleController::reflect(engine::TypeBuilder<VehicleController>& b) {
    b.field("engineForce", &VehicleController::engineForce)
        .field("maxSpeed", &VehicleController::maxSpeed)
        .field("maxReverseSpeed", &VehicleController::maxReverseSpeed)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
        .field("cornerGrip", &VehicleController::cornerGrip)
        .field("steerSpeed", &VehicleController::steerSpeed)
        .field("steerReturnSpeed", &VehicleController::steerReturnSpeed)
        .field("brakeForce", &VehicleController::brakeForce)
        .field("handbrakeForce", &VehicleController::handbrakeForce)
        .field("handbrakeGrip", &VehicleController::handbrakeGrip)
        .field("tyreGrip", &VehicleController::tyreGrip)
        .field("drive", &VehicleController::drive)
        .field("dragShare", &VehicleController::dragShare)
        .field("suspensionStiffness", &VehicleController::suspensionStiffness)
        .field("suspensionDamping", &VehicleController::suspensionDamping)
        .field("suspensionRelaxation", &VehicleController::suspensionRelaxation)
        .field("bumpStop", &VehicleController::bumpStop)
        .field("bodyRoll", &VehicleController::bodyRoll)
        .field("wallScrub", &VehicleController::wallScrub)
        .field("downforce", &VehicleController::downforce)
        .op("ResetVehicle", &VehicleController::ResetVehicle);
}

void VehicleController::awake() {
    rigidbody_ = getComponent<Rigidbody>();
    if (!rigidbody_) {
        engine::Log::error("VehicleController on '" + gameObject().name() +
                           "' needs a Rigidbody on its object; one was added");
        rigidbody_ = &gameObject().addComponent<Rigidbody>();
    }
}

void VehicleController::onEnable() {
    wheelsFound_ = false;
    engine::Engine::current().physics().addController(*this);
}

void VehicleController::onDisable() {
    engine::Engine::current().physics().removeController(*this);
    steer_ = 0;
    // The wheels keep what they were last given: let them roll free rather than drive on.
    for (WheelCollider* w : wheels()) w->motorTorque = w->brakeTorque = w->steerAngle = 0;
}

void VehicleController::refreshWheels() {
    wheels_.clear();
    wheelsFound_ = true;
    std::vector<WheelCollider*> found = gameObject().getComponentsInChildren<WheelCollider>();
    if (found.empty()) return;
    // Front wheels are those ahead of the middle of the wheelbase.
    const engine::Transform& t = transform();
    float lo = 1e30f, hi = -1e30f;
    std::vector<float> along;
    for (WheelCollider* w : found) {
        along.push_back(t.inverseTransformPoint(w->transform().transformPoint(w->center)).z);
        lo = std::min(lo, along.back());
        hi = std::max(hi, along.back());
    }
    const float middle = (lo + hi) * 0.5f;
    if (hi - lo > 0.1f) wheelbase_ = hi - lo;
    for (size_t i = 0; i < found.size(); ++i) wheels_.push_back({found[i], hi - lo > 1e-3f && along[i] > middle});
}

bool VehicleController::wheelsValid() const {
    return std::all_of(wheels_.begin(), wheels_.end(), [](const Wheel& w) { return static_cast<bool>(w.collider); });
}

std::vector<WheelCollider*> VehicleController::wheels() const {
    std::vector<WheelCollider*> out;
    for (const Wheel& w : wheels_) {
        if (WheelCollider* c = w.collider.get()) out.push_back(c);
    }
    return out;
}

float VehicleController::speed() const {
    const Rigidbody* rb = rigidbody_.get();
    return rb ? glm::dot(rb->velocity(), transform().forward()) : 0.0f;
}

bool VehicleController::isGrounded() const {
    return std::any_of(wheels_.begin(), wheels_.end(),
                       [](const Wheel& w) { return w.collider && w.collider->isGrounded(); });
}

void VehicleController::resetVehicle() {
    engine::Transform& t = transform();
    // Heading from the forward axis laid flat; a vehicle standing on its nose or tail reads it from its roof.
    Vec3 heading = t.forward();
    heading.y = 0;
    if (glm::length(heading) < 1e-3f) {
        heading = t.forward().y > 0 ? -t.up() : t.up();
        heading.y = 0;
    }
    const float yaw = glm::length(heading) < 1e-3f ? 0.0f : std::atan2(heading.x, heading.z) * math::kRad2Deg;
    t.setPositionAndRotation(t.position() + Vec3(0, kResetLift, 0), math::angleAxis(yaw, math::kUp));
    if (Rigidbody* rb = rigidbody_.get()) {
        rb->setVelocity(Vec3(0));
        rb->setAngularVelocity(Vec3(0));
    }
    steer_ = 0;
}

float VehicleController::steerLock(float v) const {
    const float topSpeed = std::clamp(maxSpeed, 0.0f, kFastestTopSpeed);
    const float speedShare = math::clamp01(std::abs(v) / std::max(topSpeed, 1.0f));
    const float linear = maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * speedShare;
    // Turning on a circle of radius L / tan(lock) at speed v takes v^2 tan(lock) / L sideways.
    const float budget = std::max(0.0f, cornerGrip) * kGravity * wheelbase_;
    const float v2 = std::max(v * v, 1e-4f);
    const float byGrip = std::atan(budget / v2) * math::kRad2Deg * kSteerMargin;
    // A handbrake turn is a slide on purpose: the rear lets go, so the front may take its full lock.
    const float capped = std::min(linear, byGrip);
    return std::max(0.0f, capped + (linear - capped) * math::clamp01(handbrakeInput));
}

float VehicleController::driveForceAt(float v) const {
    // A torque curve that gives the full force pulling away and falls with the cube of the share of top
    // speed, to what the resistance takes at top speed: there the two balance.
    const float topSpeed = std::clamp(maxSpeed, 0.0f, kFastestTopSpeed);
    const float share = std::max(0.0f, v) / std::max(topSpeed, 1.0f);
    const float resisted = math::clamp01(dragShare);
    return std::max(0.0f, engineForce) * std::max(0.0f, 1.0f - (1.0f - resisted) * share * share * share);
}

void VehicleController::onCollisionEnter(const engine::Collision& collision) {
    Rigidbody* rb = rigidbody_.get();
    if (!rb || !isActiveAndEnabled() || wallScrub <= 0 || collision.contacts.empty()) return;
    // Loose things are pushed about by the solver; walls and rails scrape speed off.
    if (collision.rigidbody && !collision.rigidbody->isKinematic) return;
    Vec3 normal(0);
    for (const engine::ContactPoint& p : collision.contacts) normal += p.normal;
    if (glm::length(normal) < 1e-4f) return;
    normal = glm::normalize(normal);
    if (std::abs(normal.y) > 0.5f) return;  // the ground or a ramp under the body: not a wall
    const float into = std::abs(glm::dot(collision.relativeVelocity, normal));
    const Vec3 v = rb->velocity();
    const float flat = std::hypot(v.x, v.z);
    if (flat < 1e-3f) return;
    const float keep = std::max(0.0f, flat - wallScrub * into) / flat;
    rb->setVelocity(Vec3(v.x * keep, v.y, v.z * keep));
}

void VehicleController::beforePhysicsStep(float dt) {
    Rigidbody* rb = rigidbody_.get();
    if (!rb) return;
    // Wheels on children are found once they are active, at the first step.
    if (!wheelsFound_ || !wheelsValid()) refreshWheels();
    if (wheels_.empty()) return;

    const float throttle = std::clamp(throttleInput, -1.0f, 1.0f);
    const float brake = math::clamp01(brakeInput);
    const float handbrake = math::clamp01(handbrakeInput);
    const float v = speed();
    const float mass = std::max(0.0f, rb->mass);

    // Whatever writes the input (buttons that jump to full, a wheel, keys, a stick), the wheels follow it at
    // a rate a driver's hands could: out slower than back to the centre.
    const float wanted = std::clamp(steerInput, -1.0f, 1.0f);
    const bool outward = std::abs(wanted) > std::abs(steer_) && wanted * steer_ >= 0;
    const float rate = std::max(0.0f, outward ? steerSpeed : steerReturnSpeed) * dt;
    steer_ = wanted > steer_ ? std::min(wanted, steer_ + rate) : std::max(wanted, steer_ - rate);
    const float steerAngle = steer_ * steerLock(v);

    // Forward the torque curve; in reverse the drive fades out over the last few m/s below its limit.
    float driveForce;
    if (throttle >= 0) {
        driveForce = throttle * driveForceAt(v);
    } else {
        const float limit = std::max(0.0f, maxReverseSpeed);
        const float fade = math::clamp01((limit + v) / std::max(0.05f * limit, 0.5f));
        driveForce = throttle * std::max(0.0f, engineForce) * fade;
    }

    int driven = 0, rear = 0, grounded = 0;
    for (const Wheel& w : wheels_) {
        driven += drive == DriveType::AllWheels || (drive == DriveType::FrontWheels) == w.front;
        rear += !w.front;
        grounded += w.collider->isGrounded();
    }
    const size_t count = wheels_.size();
    const float load = mass * kGravity / static_cast<float>(count);
    // Parked by the whole speed, not the forward part: a vehicle spinning through sideways is not stopping.
    const bool parked = std::abs(throttle) < 0.05f && glm::length(rb->velocity()) < kParkSpeed;

    for (const Wheel& w : wheels_) {
        WheelCollider& c = *w.collider;
        const bool isDriven = drive == DriveType::AllWheels || (drive == DriveType::FrontWheels) == w.front;
        float wheelBrake = brake * std::max(0.0f, brakeForce) / static_cast<float>(count);
        if (!w.front && rear > 0) wheelBrake += handbrake * std::max(0.0f, handbrakeForce) / static_cast<float>(rear);
        float wheelDrive = isDriven && driven > 0 ? driveForce / static_cast<float>(driven) : 0.0f;
        if (parked)
            wheelBrake = std::max(wheelBrake, kParkHold * load);
        else if (wheelDrive == 0 && wheelBrake == 0)
            wheelBrake = kRollingResistance * load;
        c.steerAngle = w.front ? steerAngle : 0.0f;
        c.motorTorque = wheelDrive * c.radius;
        c.brakeTorque = wheelBrake * c.radius;
        const float grip = std::max(0.0f, tyreGrip);
        c.friction = w.front ? grip : grip * (1.0f + (math::clamp01(handbrakeGrip) - 1.0f) * handbrake);
        c.suspensionStiffness = suspensionStiffness;
        c.dampingCompression = suspensionDamping;
        c.dampingRelaxation = suspensionRelaxation;
        c.bumpStop = bumpStop;
        c.rollInfluence = std::max(0.0f, bodyRoll);
    }
    if (grounded == 0) return;  // in the air it flies as a projectile
    const float onGround = static_cast<float>(grounded) / static_cast<float>(count);

    // Air and rolling resistance, with the square of speed: it balances the drive at top speed.
    const Vec3 velocity = rb->velocity();
    const float speedNow = glm::length(velocity);
    const float topSpeed = std::clamp(maxSpeed, 1.0f, kFastestTopSpeed);
    if (speedNow > 0.1f && dragShare > 0) {
        const float share = speedNow / topSpeed;
        const float resistance = std::max(0.0f, engineForce) * math::clamp01(dragShare) * share * share;
        rb->addForce(velocity * (-resistance * onGround / speedNow));
    }

    // Downforce with the square of speed and the mass, pressing each wheel that touches along its contact
    // normal.
    const float press = downforce * kDownforcePerUnit * mass * speedNow * speedNow / static_cast<float>(count);
    Vec3 normal(0);
    for (const Wheel& w : wheels_) {
        engine::WheelHit hit;
        if (!w.collider->getGroundHit(hit)) continue;
        normal += hit.normal;
        if (press > 0) rb->addForceAtPosition(-hit.normal * press, hit.point);
    }

    // Parked on all its wheels: the pawl holds against the slope, as far as the tyres' grip allows.
    if (parked && grounded == static_cast<int>(count) && glm::length(normal) > 1e-4f) {
        normal = glm::normalize(normal);
        const Vec3 gravity(0, -kGravity, 0);
        const Vec3 downhill = gravity - normal * glm::dot(gravity, normal);
        const Vec3 rolling = velocity - normal * glm::dot(velocity, normal);
        Vec3 hold = -(downhill + rolling / kParkSettle) * mass;
        const float most = std::max(0.0f, tyreGrip) * mass * kGravity * std::max(0.0f, normal.y);
        if (glm::length(hold) > most) hold *= most / glm::length(hold);
        rb->addForce(hold);
    }
}

}  // namespace platform
