#pragma once
// A wheel on a suspension, simulated by Bullet's raycast vehicle of the body it belongs to (a Rigidbody on
// its object or above it). The collider's position (plus `center`) is the top of the suspension: the wheel
// centre sits there fully compressed and hangs up to `suspensionDistance` below it, along the body's down.
// Suspension rates are per kilogram of the body, as Bullet counts them, so they suit any mass.

#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

template <class T>
class TypeBuilder;
class Rigidbody;

struct WheelHit {
    Vec3 point{0};
    Vec3 normal{0};
    float force = 0;  // newtons the suspension pushes with
    float skid = 0;   // 0 gripping .. 1 sliding freely
};

class WheelCollider : public Component {
public:
    float radius = 0.35f;
    float suspensionDistance = 0.3f;
    Vec3 center{0, 0, 0};
    float suspensionStiffness = 20.0f;  // spring rate, N/m per kg: four wheels at 20 sit 0.12 m compressed
    float dampingCompression = 4.4f;    // N*s/m per kg, while compressing
    float dampingRelaxation = 2.3f;     // N*s/m per kg, while extending
    float friction = 2.0f;              // highest tyre force per newton of load, forward and sideways together
    float rollInfluence = 0.1f;         // share of sideways grip that rolls the body (lower: harder to tip)
    float maxSuspensionForce = 100000.0f;
    // Share of the travel, at its top, over which a progressive bump stop stiffens the suspension (0: none),
    // so that a heavy landing is caught before the body reaches the ground.
    float bumpStop = 0.0f;

    // Drive, usually written by a vehicle every physics step. A braked wheel takes no motor torque.
    float motorTorque = 0;  // N*m, positive drives forward
    float brakeTorque = 0;  // N*m
    float steerAngle = 0;   // degrees, positive turns right

    static void reflect(TypeBuilder<WheelCollider>& b);

    // State after the last physics step.
    [[nodiscard]] bool isGrounded() const noexcept { return grounded_; }
    // Wheel centre on its suspension and its rotation (steering and spin), for placing a wheel model.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    [[nodiscard]] bool getGroundHit(WheelHit& hit) const;
    [[nodiscard]] float rpm() const noexcept { return rpm_; }
    [[nodiscard]] float skid() const noexcept { return hit_.skid; }
    // Suspension travel used: 0 fully extended .. 1 fully compressed.
    [[nodiscard]] float compression() const noexcept { return compression_; }
    [[nodiscard]] Rigidbody* attachedRigidbody() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend class RaycastWheels;

    Rigidbody* owner_ = nullptr;
    bool pending_ = false;
    bool simulated_ = false;  // placed on a raycast vehicle that has stepped
    bool grounded_ = false;
    float rpm_ = 0;
    float compression_ = 0;
    WheelHit hit_;
    Vec3 posePosition_{0};
    Quat poseRotation_{1, 0, 0, 0};
};

}  // namespace engine
