#include "platform/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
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

}  // namespace

void VehicleController::reflect(engine::TypeBuilder<VehicleController>& b) {
    b.field("engineForce", &VehicleController::engineForce)
        .field("maxSpeed", &VehicleController::maxSpeed)
        .field("maxReverseSpeed", &VehicleController::maxReverseSpeed)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
        .field("brakeForce", &VehicleController::brakeForce)
        .field("handbrakeForce", &VehicleController::handbrakeForce)
        .field("handbrakeGrip", &VehicleController::handbrakeGrip)
        .field("tyreGrip", &VehicleController::tyreGrip)
        .field("drive", &VehicleController::drive)
        .field("suspensionStiffness", &VehicleController::suspensionStiffness)
        .field("suspensionDamping", &VehicleController::suspensionDamping)
        .field("suspensionRelaxation", &VehicleController::suspensionRelaxation)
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
    for (size_t i = 0; i < found.size(); ++i)
        wheels_.push_back({found[i], hi - lo > 1e-3f && along[i] > middle});
}

bool VehicleController::wheelsValid() const {
    return std::all_of(wheels_.begin(), wheels_.end(),
                       [](const Wheel& w) { return static_cast<bool>(w.collider); });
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
}

void VehicleController::beforePhysicsStep(float) {
    Rigidbody* rb = rigidbody_.get();
    if (!rb) return;
    // Wheels on children are found once they are active, at the first step.
    if (!wheelsFound_ || !wheelsValid()) refreshWheels();
    if (wheels_.empty()) return;

    const float steer = std::clamp(steerInput, -1.0f, 1.0f);
    const float throttle = std::clamp(throttleInput, -1.0f, 1.0f);
    const float brake = math::clamp01(brakeInput);
    const float handbrake = math::clamp01(handbrakeInput);
    const float v = speed();
    const float topSpeed = std::clamp(maxSpeed, 0.0f, kFastestTopSpeed);

    // Less steering lock as speed builds.
    const float speedShare = math::clamp01(std::abs(v) / std::max(topSpeed, 1.0f));
    const float steerAngle = steer * (maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * speedShare);

    // The drive fades out over the last few m/s below the speed limit of its direction.
    const float limit = throttle >= 0 ? topSpeed : std::max(0.0f, maxReverseSpeed);
    const float alongThrottle = throttle >= 0 ? v : -v;
    const float fade = math::clamp01((limit - alongThrottle) / std::max(0.05f * limit, 0.5f));
    const float driveForce = throttle * std::max(0.0f, engineForce) * fade;

    int driven = 0, rear = 0;
    for (const Wheel& w : wheels_) {
        driven += drive == DriveType::AllWheels || (drive == DriveType::FrontWheels) == w.front;
        rear += !w.front;
    }
    const size_t count = wheels_.size();
    const float load = rb->mass * kGravity / static_cast<float>(count);
    const bool parked = std::abs(throttle) < 0.05f && std::abs(v) < kParkSpeed;

    for (const Wheel& w : wheels_) {
        WheelCollider& c = *w.collider;
        const bool isDriven = drive == DriveType::AllWheels || (drive == DriveType::FrontWheels) == w.front;
        float wheelBrake = brake * std::max(0.0f, brakeForce) / static_cast<float>(count);
        if (!w.front && rear > 0)
            wheelBrake += handbrake * std::max(0.0f, handbrakeForce) / static_cast<float>(rear);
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
    }

    // Aerodynamic downforce grows with speed; it also steadies the vehicle over a jump.
    const float speedNow = glm::length(rb->velocity());
    if (downforce != 0 && speedNow > 0) rb->addForce(-transform().up() * (downforce * speedNow));
}

}  // namespace platform
