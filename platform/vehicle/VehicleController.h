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

    // Tuning, set per vehicle template (mass and centre of mass are the Rigidbody's).
    float engineForce = 7000;        // N at the driven wheels at full throttle
    float maxSpeed = 40;             // m/s; capped at kFastestTopSpeed
    float maxReverseSpeed = 12;      // m/s
    float maxSteerAngle = 35;        // degrees at a standstill
    float highSpeedSteerAngle = 10;  // degrees at top speed: less lock keeps fast runs straight
    float brakeForce = 14000;        // N over all wheels at full brake
    float handbrakeForce = 9000;     // N over the rear wheels at full handbrake
    float handbrakeGrip = 0.3f;      // share of rear tyre grip left at full handbrake
    float tyreGrip = 2.0f;           // highest tyre force per newton of load
    DriveType drive = DriveType::RearWheels;
    float suspensionStiffness = 20;     // N/m per kg, on every wheel
    float suspensionDamping = 4.4f;     // N*s/m per kg, compressing
    float suspensionRelaxation = 2.3f;  // N*s/m per kg, extending
    float downforce = 50;  // N per m/s of speed, pressing the vehicle onto the road and in the air

    ViewState viewState = ViewState::Normal;

    static void reflect(engine::TypeBuilder<VehicleController>& b);

    // Speed along the vehicle's forward axis, m/s; negative while going backwards.
    [[nodiscard]] float speed() const;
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

  private:
    struct Wheel {
        engine::Ref<engine::WheelCollider> collider;
        bool front = false;
    };

    [[nodiscard]] bool wheelsValid() const;

    engine::Ref<engine::Rigidbody> rigidbody_;
    std::vector<Wheel> wheels_;
    bool wheelsFound_ = false;
};

}  // namespace platform
