#pragma once
// The vehicle physics component: a Rigidbody on wheel colliders (Bullet's raycast vehicle underneath). Game
// code writes the four inputs; they are read every physics step, after the behaviours' physics-step
// callbacks. Wheels ahead of the wheelbase centre steer; the drive type picks the driven ones; the handbrake
// acts on the rear wheels and takes grip from them, so the tail slides.

#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/physics/PhysicsController.h"

namespace engine {
template <class T>
class TypeBuilder;
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace platform {

enum class DriveType { RearWheels = 0, FrontWheels = 1, AllWheels = 2 };

// How the camera rig frames this vehicle.
enum class ViewState { Normal = 0, Shooting = 1 };

class VehicleController : public engine::Behaviour, public engine::PhysicsController {
public:
    // Height a reset lifts the vehicle by.
    static constexpr float kResetLift = 1.6f;
    // No template goes faster than this (m/s); the robustness tests sweep ramps up to it.
    static constexpr float kFastestTopSpeed = 70.0f;

    // Inputs, clamped when read: steering -1 (full left) .. 1 (full right); throttle -1 (full reverse) .. 1;
    // brake and handbrake 0 .. 1.
    float steerInput = 0;
    float throttleInput = 0;
    float brakeInput = 0;
    float handbrakeInput = 0;

    // Tuning, set per vehicle template (mass and centre of mass are the Rigidbody's). docs/physics.md
    // explains the model and how the templates are tuned.
    float engineForce = 7000;        // N at the driven wheels at full throttle, pulling away
    float maxSpeed = 40;             // m/s the drive can reach; capped at kFastestTopSpeed
    float maxReverseSpeed = 12;      // m/s
    float maxSteerAngle = 35;        // degrees at a standstill
    float highSpeedSteerAngle = 10;  // degrees at top speed, falling linearly with speed from maxSteerAngle
    float cornerGrip = 1.3f;         // g sideways at full lock: the grip budget that caps the lock at speed
    float steerSpeed = 3;            // steering input travelled per second away from the centre
    float steerReturnSpeed = 8;      // and back toward it
    float brakeForce = 14000;        // N over all wheels at full brake
    float handbrakeForce = 9000;     // N over the rear wheels at full handbrake
    float handbrakeGrip = 0.3f;      // share of rear tyre grip left at full handbrake
    float tyreGrip = 2.0f;           // highest tyre force per newton of load
    DriveType drive = DriveType::RearWheels;
    float dragShare = 0.25f;            // share of the drive that resistance takes at top speed
    float suspensionStiffness = 20;     // N/m per kg, on every wheel
    float suspensionDamping = 4.4f;     // N*s/m per kg, compressing
    float suspensionRelaxation = 2.3f;  // N*s/m per kg, extending
    float bumpStop = 0.3f;              // share of the travel at its top where a progressive stop catches it
    float bodyRoll = 0.4f;              // share of the cornering force that rolls the body (0: none)
    float wallScrub = 0.6f;             // speed lost along a wall per m/s of speed into it
    // Aerodynamic downforce, only while wheels touch the ground: kDownforcePerUnit N per kg per (m/s)^2 for
    // each unit, so 50 presses with 0.1 g at 100 km/h.
    float downforce = 50;
    static constexpr float kDownforcePerUnit = 2.5e-5f;
    // The lock at speed leaves this much over the grip budget, so full lock just reaches the tyres' limit.
    static constexpr float kSteerMargin = 1.05f;

    ViewState viewState = ViewState::Normal;

    static void reflect(engine::TypeBuilder<VehicleController>& b);

    // Speed along the vehicle's forward axis, m/s; negative while going backwards.
    [[nodiscard]] float speed() const;
    // Steering lock in degrees at a forward speed (m/s): the linear fall from maxSteerAngle to
    // highSpeedSteerAngle, capped so that full lock asks for no more than cornerGrip (lifted with the
    // handbrake).
    [[nodiscard]] float steerLock(float speed) const;
    // Steering input the wheels follow: steerInput slewed at steerSpeed and steerReturnSpeed.
    [[nodiscard]] float appliedSteer() const { return steer_; }
    // Distance between the front and rear axles, m (found with the wheels at the first physics step).
    [[nodiscard]] float wheelbase() const { return wheelbase_; }
    // Drive force at full throttle at a forward speed: the torque curve, falling to the resistance at top
    // speed.
    [[nodiscard]] float driveForceAt(float speed) const;
    [[nodiscard]] engine::Rigidbody* rigidbody() const { return rigidbody_.get(); }
    // Stands the vehicle upright on its current heading, kResetLift higher, with no motion.
    void resetVehicle();
    void ResetVehicle() { resetVehicle(); }  // bindable name
    [[nodiscard]] bool isGrounded() const;
    [[nodiscard]] std::vector<engine::WheelCollider*> wheels() const;
    // Picks up wheel colliders added or removed below the vehicle.
    void refreshWheels();

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void beforePhysicsStep(float dt) override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    struct Wheel {
        engine::Ref<engine::WheelCollider> collider;
        bool front = false;
    };

    [[nodiscard]] bool wheelsValid() const;

    engine::Ref<engine::Rigidbody> rigidbody_;
    std::vector<Wheel> wheels_;
    bool wheelsFound_ = false;
    float wheelbase_ = 2.6f;
    float steer_ = 0;
};

}  // namespace platform
