#pragma once
// The gameplay camera rig of the vehicle package. After all frame updates it moves its own object to frame
// `target` in the current mode; the camera itself (and its field of view) is the Camera on the rig or below
// it. Disabling the component freezes the view where it is.

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "platform/vehicle/VehicleController.h"

namespace engine {
template <class T>
class TypeBuilder;
class Camera;
}  // namespace engine

namespace platform {

enum class CameraMode {
    SmoothFollow = 0,  // behind and above, easing after the target
    Orbit = 1,         // around the target under the pointer ("Mouse X", "Mouse Y", "Mouse ScrollWheel")
    Attached = 2,      // fixed to the target: a driver's view
    LookAt = 3,        // a trackside camera: stands beside the way ahead and turns to follow the target
};

struct SmoothFollowSettings {
    float distance = 6;             // behind the target, horizontally
    float height = 2.2f;            // above the target
    float viewHeightRatio = 0.5f;   // aims at the target raised by height times this
    float heightDamping = 3;        // per second
    float rotationDamping = 3;      // per second
    bool followVelocity = true;     // head along the target's motion (over 1 m/s), else along its forward axis
    float velocityDamping = 5;      // per second
    float shootingDistance = 3.5f;  // framing while the target vehicle is in the shooting view
    float shootingHeight = 3.2f;
    static void reflect(engine::TypeBuilder<SmoothFollowSettings>& b);
};

struct OrbitSettings {
    float distance = 8;
    float minDistance = 3;
    float maxDistance = 25;
    float minPitch = -10;  // degrees
    float maxPitch = 70;
    float horizontalSpeed = 5;  // degrees per unit of "Mouse X"
    float verticalSpeed = 2.5f;
    float distanceSpeed = 10;  // per unit of "Mouse ScrollWheel"
    float damping = 6;         // per second
    static void reflect(engine::TypeBuilder<OrbitSettings>& b);
};

class CameraController : public engine::Behaviour {
public:
    static constexpr int kModeCount = 4;

    engine::Ref<engine::Transform> target;
    CameraMode mode = CameraMode::SmoothFollow;
    SmoothFollowSettings smoothFollow;
    OrbitSettings orbit;
    engine::Vec3 attachedOffset{0, 1.3f, 0.1f};  // in the target's frame
    // Scales the follow framing to the target's drawn size (its meshes' bounds), so a big vehicle is framed
    // from further back and higher and the road ahead stays in view; the settings are for a 4.2 m car.
    bool fitToTarget = false;
    // The trackside camera stands this far ahead of the target, to the side and above, and moves on when the
    // target has gone by or out of reach.
    engine::Vec3 tracksideOffset{5, 2.5f, 20};

    static void reflect(engine::TypeBuilder<CameraController>& b);

    void nextCameraMode();
    void NextCameraMode() { nextCameraMode(); }  // bindable name
    // Jumps to the framing of the current mode at the next late update instead of easing into it.
    void resetCamera() { snap_ = true; }
    [[nodiscard]] engine::Camera* camera() const;
    // The target vehicle's view state; Normal for a target that is no vehicle.
    [[nodiscard]] ViewState viewState() const;

protected:
    void onEnable() override { snap_ = true; }
    void lateUpdate() override;

private:
    void follow(const engine::Transform& t, float dt);
    void orbitAround(const engine::Transform& t, float dt);
    void trackside(const engine::Transform& t);
    void measureTarget(const engine::Transform& t);

    bool snap_ = true;
    const engine::Transform* framed_ = nullptr;
    CameraMode framedMode_ = CameraMode::SmoothFollow;
    engine::Vec3 lastTargetPosition_{0};
    engine::Vec3 smoothedVelocity_{0};
    float heading_ = 0;
    float height_ = 0;
    float orbitYaw_ = 0;
    float orbitPitch_ = 15;
    float orbitDistance_ = 8;
    float fitScale_ = 1;  // the framing's scale for the measured target
    float fitLift_ = 0;   // metres the target's top stands above a 4.2 m car's
    engine::Vec3 tracksidePosition_{0};
};

}  // namespace platform
