/*
 * Each late update handles the mode key, restarts the smooth follow if the mode has changed, then
 * runs the step for the current mode; Fixed runs none. Both steps read the camera's present pose
 * and move it part of the way to a goal by a damping times the frame time, so the transform itself
 * carries much of the smoothing state. onEnable must run first, because it stores the transform
 * that both steps need.
 */
#include "camera/CamerFollow.h"

#include <algorithm>
#include <cmath>

#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

using engine::Transform;
using engine::Vec3;
namespace math = engine::math;

namespace {

// Euler angles come back in 0..360; a pitch of 350 is -10 for the clamp.
float signedAngle(float degrees) {
    // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough:
    // 350 becomes -10 and -190 becomes 170.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    if (degrees < -180) degrees += 360;
    return degrees;
}

// Blends between two headings the short way round.
float lerpAngle(float from, float to, float t) { return from + math::deltaAngle(from, to) * math::clamp01(t); }

}  // namespace

void CameraOrbitSettings::reflect(engine::TypeBuilder<CameraOrbitSettings>& b) {
    b.field("distance", &CameraOrbitSettings::distance)
        .field("horizontalSpeed", &CameraOrbitSettings::horizontalSpeed)
        .field("verticalSpeed", &CameraOrbitSettings::verticalSpeed)
        .field("distanceSpeed", &CameraOrbitSettings::distanceSpeed)
        .field("minVerticalAngle", &CameraOrbitSettings::minVerticalAngle)
        .field("maxVerticalAngle", &CameraOrbitSettings::maxVerticalAngle)
        .field("minDistance", &CameraOrbitSettings::minDistance)
        .field("maxDistance", &CameraOrbitSettings::maxDistance)
        .field("orbitDamping", &CameraOrbitSettings::orbitDamping)
        .field("distanceDamping", &CameraOrbitSettings::distanceDamping);
}

void CameraSmoothFollowSettings::reflect(engine::TypeBuilder<CameraSmoothFollowSettings>& b) {
    b.field("distance", &CameraSmoothFollowSettings::distance)
        .field("height", &CameraSmoothFollowSettings::height)
        .field("viewHeightRatio", &CameraSmoothFollowSettings::viewHeightRatio)
        .field("heightDamping", &CameraSmoothFollowSettings::heightDamping)
        .field("rotationDamping", &CameraSmoothFollowSettings::rotationDamping)
        .field("followVelocity", &CameraSmoothFollowSettings::followVelocity)
        .field("velocityDamping", &CameraSmoothFollowSettings::velocityDamping);
}

void CamerFollow::reflect(engine::TypeBuilder<CamerFollow>& b) {
    b.field("mode", &CamerFollow::mode)
        .field("target", &CamerFollow::target)
        .field("changeCameraKey", &CamerFollow::changeCameraKey)
        .field("orbitSettings", &CamerFollow::orbitSettings)
        .field("smoothFollowSettings", &CamerFollow::smoothFollowSettings)
        .op("CameraButtonClicked", &CamerFollow::CameraButtonClicked)
        .op("ResetCamera", &CamerFollow::ResetCamera);
}

void CamerFollow::onEnable() {
    m_transform = &transform();
    // The orbit starts from where the camera already looks.
    const Vec3 euler = m_transform->eulerAngles();
    // The eased distance starts at the wanted one, so the first orbit frames do not zoom.
    m_orbitDistance = orbitSettings.distance;
    m_orbitX = euler.y;
    m_orbitY = signedAngle(euler.x);
    ResetCamera();
}

void CamerFollow::CameraButtonClicked() { nextMode(); }

// From Fixed (0) this gives 1, then 2, then 1 again. It leaves the restart to lateUpdate, which
// compares against m_prevMode.
void CamerFollow::nextMode() {
    // Fixed is a starting mode only: switching cycles follow and orbit.
    mode = mode == Mode::MouseOrbit ? Mode::SmoothFollow : static_cast<Mode>(static_cast<int>(mode) + 1);
}

void CamerFollow::ResetCamera() {
    const Transform* t = target.get();
    if (!t) return;
    // followStep does not run in the other modes, so an old position here would read as a huge
    // speed on its first frame.
    m_smoothLastPos = t->position();
    // A small velocity along the target's facing gives the smoothing a direction to start from.
    m_smoothVelocity = t->forward() * 2.0f;
    m_smoothTargetAngle = t->eulerAngles().y;
}

void CamerFollow::lateUpdate() {
    // The key is read before the mode comparison, so a switch by key restarts the follow in the
    // same frame.
    if (engine::Input::getKeyDown(changeCameraKey)) nextMode();
    if (mode != m_prevMode) {
        ResetCamera();
        m_prevMode = mode;
    }
    const float dt = engine::Time::deltaTime();
    if (mode == Mode::MouseOrbit)
        orbitStep(dt);
    else if (mode == Mode::SmoothFollow)
        followStep(dt);
}

void CamerFollow::followStep(float dt) {
    const Transform* t = target.get();
    if (!t || !m_transform) return;
    const CameraSmoothFollowSettings& s = smoothFollowSettings;
    const Vec3 targetPos = t->position();
    // A paused frame (time scale 0) moves nothing and must not divide by zero.
    if (dt <= 0) return;

    // Speed comes from the change in position: 0.5 units in 0.02 s is 25 units a second. Height is
    // dropped so that jumps and falls do not affect the heading.
    Vec3 estimate = (targetPos - m_smoothLastPos) / dt;
    m_smoothLastPos = targetPos;
    estimate.y = 0;
    // The test uses the raw estimate, not the smoothed velocity, so the heading holds as soon as
    // the target slows down.
    if (glm::length(estimate) > kHeadingSpeed) {
        m_smoothVelocity = math::lerp(m_smoothVelocity, estimate, s.velocityDamping * dt);
        // x comes before z because yaw 0 points along +z: motion of (1, 0, 1) gives 45 degrees.
        m_smoothTargetAngle = std::atan2(m_smoothVelocity.x, m_smoothVelocity.z) * math::kRad2Deg;
    }

    Transform& cam = *m_transform;
    // With a damping of 3 and a 0.02 s frame the blend is 0.06, so going from 350 towards 10 gives
    // 351.2, not a swing back through 180.
    const float heading = lerpAngle(cam.eulerAngles().y, m_smoothTargetAngle, s.rotationDamping * dt);
    const float height = math::lerp(cam.position().y, targetPos.y + s.height, s.heightDamping * dt);
    // Only heading and height are eased; the horizontal distance is exact in every step.
    Vec3 pos = targetPos - (math::angleAxis(heading, math::kUp) * math::kForward) * s.distance;
    pos.y = height;
    cam.setPosition(pos);
    // This must follow setPosition, since the view direction depends on the new place. It also
    // leaves the camera's yaw at the heading, which the next step reads back.
    cam.lookAt(targetPos + math::kUp * (s.height * s.viewHeightRatio));
}

void CamerFollow::orbitStep(float dt) {
    const Transform* t = target.get();
    if (!t || !m_transform) return;
    CameraOrbitSettings& s = orbitSettings;
    m_orbitX += engine::Input::getAxis("Mouse X") * s.horizontalSpeed;
    m_orbitY -= engine::Input::getAxis("Mouse Y") * s.verticalSpeed;
    s.distance -= engine::Input::getAxis("Mouse ScrollWheel") * s.distanceSpeed;

    // Clamping the stored pitch stops drags past the limit from building up, so reversing the drag
    // responds at once. std::clamp needs each minimum to be no greater than its maximum.
    m_orbitY = std::clamp(m_orbitY, s.minVerticalAngle, s.maxVerticalAngle);
    s.distance = std::clamp(s.distance, s.minDistance, s.maxDistance);
    m_orbitDistance = math::lerp(m_orbitDistance, s.distance, s.distanceDamping * dt);

    Transform& cam = *m_transform;
    const engine::Quat rotation =
        math::slerp(cam.rotation(), math::fromEuler(Vec3(m_orbitY, m_orbitX, 0)), dt * s.orbitDamping);
    cam.setRotation(rotation);
    // The offset uses the eased rotation, not the wanted one, so the target stays centred while
    // the turn catches up.
    cam.setPosition(t->position() + rotation * Vec3(0, 0, -m_orbitDistance));
}

}  // namespace game
