#pragma once
// The game's own follow camera, on a camera object: stays put (Fixed), follows from behind along the
// target's horizontal motion (SmoothFollow) or orbits it under the pointer (MouseOrbit). It runs after all
// frame updates so it frames the target's final position of the frame. Every mode change, whoever makes
// it, restarts the smooth follow on the next frame.

#include "engine/input/KeyCode.h"
#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

// The orbit tuning. `distance` is the wanted distance and the scroll axis changes it at run time, so
// cameras sharing one record share it.
struct CameraOrbitSettings {
    float distance = 10;
    float horizontalSpeed = 5;   // degrees of yaw per unit of "Mouse X"
    float verticalSpeed = 2.5f;  // degrees of pitch per unit of "Mouse Y"
    float distanceSpeed = 10;    // per unit of "Mouse ScrollWheel"
    float minVerticalAngle = -20;
    float maxVerticalAngle = 80;
    float minDistance = 5;
    float maxDistance = 50;
    float orbitDamping = 4;     // per second
    float distanceDamping = 4;  // per second

    static void reflect(engine::TypeBuilder<CameraOrbitSettings>& b);
};

struct CameraSmoothFollowSettings {
    float distance = 10;           // horizontally behind the target
    float height = 5;              // above the target
    float viewHeightRatio = 0.5f;  // looks at the target raised by height times this
    float heightDamping = 2;       // per second
    float rotationDamping = 3;     // per second
    bool followVelocity = true;    // kept for content; the follow always heads along the motion
    float velocityDamping = 5;     // per second

    static void reflect(engine::TypeBuilder<CameraSmoothFollowSettings>& b);
};

class CamerFollow : public engine::Behaviour {
public:
    enum class Mode { Fixed = 0, SmoothFollow = 1, MouseOrbit = 2 };

    // Below this horizontal speed (m/s) the heading is held, so a car at rest does not swing the view.
    static constexpr float kHeadingSpeed = 1;

    Mode mode = Mode::SmoothFollow;
    engine::Ref<engine::Transform> target;
    engine::KeyCode changeCameraKey = engine::KeyCode::C;
    CameraOrbitSettings orbitSettings;
    CameraSmoothFollowSettings smoothFollowSettings;

    // Run-time state, readable for the rig's users and tests.
    engine::Ref<engine::Transform> m_transform;
    Mode m_prevMode = Mode::SmoothFollow;
    engine::Vec3 m_smoothLastPos{0};
    engine::Vec3 m_smoothVelocity{0};
    float m_smoothTargetAngle = 0;     // degrees
    float m_orbitX = 0, m_orbitY = 0;  // yaw and pitch, degrees
    float m_orbitDistance = 0;

    static void reflect(engine::TypeBuilder<CamerFollow>& b);

    void CameraButtonClicked();  // same as the key: the next mode
    void ResetCamera();          // restart the smooth follow from the target's current state

protected:
    void onEnable() override;
    void lateUpdate() override;

private:
    void nextMode();
    void followStep(float dt);
    void orbitStep(float dt);
};

}  // namespace game
