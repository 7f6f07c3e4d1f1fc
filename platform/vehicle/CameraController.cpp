/*
 * Places the camera once per frame, after the target has moved, in one of four ways: trailing
 * behind, orbiting under mouse control, fixed to the target, or watching from the trackside.
 * lateUpdate() notices a new target or mode, measures a new target's size and raises snap_, which
 * tells the chosen mode to take its place at once instead of easing from stale values. The
 * trailing and trackside modes share the last target position and the smoothed velocity. Easing
 * depends on elapsed time, so the motion looks alike at different frame rates.
 */
#include "platform/vehicle/CameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace platform {

using engine::Transform;
using engine::Vec3;
namespace math = engine::math;

namespace {

// Share of the remaining distance covered in dt at `rate` per second, whatever the frame rate.
float ease(float rate, float dt) { return rate <= 0 ? 1.0f : 1.0f - std::exp(-rate * dt); }

// Heading in degrees around the up axis: 0 along +z, 90 along +x. Height is ignored.
float yawOf(const Vec3& v) { return std::atan2(v.x, v.z) * math::kRad2Deg; }

}  // namespace

void SmoothFollowSettings::reflect(engine::TypeBuilder<SmoothFollowSettings>& b) {
    b.field("distance", &SmoothFollowSettings::distance)
        .field("height", &SmoothFollowSettings::height)
        .field("viewHeightRatio", &SmoothFollowSettings::viewHeightRatio)
        .field("heightDamping", &SmoothFollowSettings::heightDamping)
        .field("rotationDamping", &SmoothFollowSettings::rotationDamping)
        .field("followVelocity", &SmoothFollowSettings::followVelocity)
        .field("velocityDamping", &SmoothFollowSettings::velocityDamping)
        .field("shootingDistance", &SmoothFollowSettings::shootingDistance)
        .field("shootingHeight", &SmoothFollowSettings::shootingHeight);
}

void OrbitSettings::reflect(engine::TypeBuilder<OrbitSettings>& b) {
    b.field("distance", &OrbitSettings::distance)
        .field("minDistance", &OrbitSettings::minDistance)
        .field("maxDistance", &OrbitSettings::maxDistance)
        .field("minPitch", &OrbitSettings::minPitch)
        .field("maxPitch", &OrbitSettings::maxPitch)
        .field("horizontalSpeed", &OrbitSettings::horizontalSpeed)
        .field("verticalSpeed", &OrbitSettings::verticalSpeed)
        .field("distanceSpeed", &OrbitSettings::distanceSpeed)
        .field("damping", &OrbitSettings::damping);
}

void CameraController::reflect(engine::TypeBuilder<CameraController>& b) {
    b.field("target", &CameraController::target)
        .field("mode", &CameraController::mode)
        .field("smoothFollow", &CameraController::smoothFollow)
        .field("orbit", &CameraController::orbit)
        .field("attachedOffset", &CameraController::attachedOffset)
        .field("fitToTarget", &CameraController::fitToTarget)
        .field("tracksideOffset", &CameraController::tracksideOffset)
        .op("NextCameraMode", &CameraController::NextCameraMode)
        .op("ResetCamera", &CameraController::resetCamera);
}

// Only the number changes here; lateUpdate() sees that it differs from framedMode_ and snaps the
// view. The remainder leads from the last mode back to the first.
void CameraController::nextCameraMode() { mode = static_cast<CameraMode>((static_cast<int>(mode) + 1) % kModeCount); }

engine::Camera* CameraController::camera() const { return gameObject().getComponentInChildren<engine::Camera>(true); }

// Searches upwards from the target, since the target may be a child of the vehicle. Without a
// target or a vehicle the normal view applies.
ViewState CameraController::viewState() const {
    const Transform* t = target.get();
    const auto* vehicle = t ? t->gameObject().getComponentInParent<VehicleController>() : nullptr;
    return vehicle ? vehicle->viewState : ViewState::Normal;
}

void CameraController::lateUpdate() {
    const Transform* t = target.get();
    // Leaves snap_ untouched, so a snap already asked for waits until there is a target.
    if (!t) return;
    // Has to run before framed_ is updated below. The size is measured once per target, so later
    // changes to its parts do not alter the framing.
    if (t != framed_) measureTarget(*t);
    if (t != framed_ || mode != framedMode_) snap_ = true;
    framed_ = t;
    framedMode_ = mode;
    const float dt = engine::Time::deltaTime();
    switch (mode) {
        case CameraMode::SmoothFollow: follow(*t, dt); break;
        case CameraMode::Orbit: orbitAround(*t, dt); break;
        case CameraMode::Attached:
            // The offset turns with the target but is not scaled by it.
            transform().setPositionAndRotation(t->position() + t->rotation() * attachedOffset, t->rotation());
            break;
        case CameraMode::LookAt: trackside(*t); break;
    }
    // Cleared only after the mode has run, so a snap lasts exactly one framed update.
    snap_ = false;
}

void CameraController::follow(const Transform& t, float dt) {
    const SmoothFollowSettings& s = smoothFollow;
    const bool shooting = viewState() == ViewState::Shooting;
    const float distance = (shooting ? s.shootingDistance : s.distance) * fitScale_;
    // The scale stretches the set height with the vehicle's length; the lift is added afterwards
    // for a tall body.
    const float height = (shooting ? s.shootingHeight : s.height) * fitScale_ + fitLift_;
    const Vec3 at = t.position();
    Vec3 forward = t.forward();
    forward.y = 0;

    if (snap_) {
        lastTargetPosition_ = at;
        // Starts with 2 units per second along the target's facing, above the threshold of 1 used
        // below, so a vehicle at rest is seen from behind from the first frame. A target pointing
        // straight up or down has no level facing, and +z is used instead.
        smoothedVelocity_ = glm::length(forward) > 1e-4f ? glm::normalize(forward) * 2.0f : Vec3(0, 0, 2);
        heading_ = yawOf(smoothedVelocity_);
        height_ = at.y + height;
    }
    // Measured from positions, not asked of a physics body, so it works for a target moved by
    // other means. A zero time step counts as no motion and avoids the division.
    Vec3 velocity = dt > 0 ? (at - lastTargetPosition_) / dt : Vec3(0);
    lastTargetPosition_ = at;
    velocity.y = 0;  // climbing or falling never turns the camera

    float wanted = heading_;
    if (s.followVelocity) {
        // Below 1 unit per second the direction is mostly jitter; the last smoothed velocity is
        // kept, and a stopped vehicle does not swing the camera.
        if (glm::length(velocity) > 1.0f)
            smoothedVelocity_ += (velocity - smoothedVelocity_) * ease(s.velocityDamping, dt);
        // When the vehicle reverses, the smoothed velocity passes near zero on its way to the
        // opposite direction; meanwhile the current heading is held.
        if (glm::length(smoothedVelocity_) > 1.0f) wanted = yawOf(smoothedVelocity_);
    } else if (glm::length(forward) > 1e-4f) {
        wanted = yawOf(forward);
    }
    if (snap_) {
        heading_ = wanted;
    } else {
        // heading_ can build up past 180 while yawOf() stays within -180 to 180, so plain
        // subtraction would not do: from 170 to -170 it gives -340, though the turn is only 20
        // degrees.
        heading_ += math::deltaAngle(heading_, wanted) * ease(s.rotationDamping, dt);
        height_ += (at.y + height - height_) * ease(s.heightDamping, dt);
    }

    // Steps back along the heading: at heading 90 and distance 6 the camera sits 6 units towards
    // -x from the target.
    Vec3 position = at - math::angleAxis(heading_, math::kUp) * math::kForward * distance;
    // Height is eased on its own, apart from the turn, so bumps and jumps reach the camera
    // softened.
    position.y = height_;
    transform().setPosition(position);
    transform().lookAt(at + Vec3(0, height * s.viewHeightRatio, 0));
}

// Finds how much farther and higher the trailing view must be for a vehicle larger than a car. The
// neutral values set first remain when fitting is off or nothing is drawn.
void CameraController::measureTarget(const Transform& t) {
    fitScale_ = 1;
    fitLift_ = 0;
    if (!fitToTarget) return;
    // The drawn bounds in the target's own frame: length along z, top above its origin.
    const engine::Mat4 toLocal = glm::inverse(t.localToWorldMatrix());
    float minZ = 0, maxZ = 0, top = 0;
    // The first corner sets all three values; starting from 0 instead would wrongly stretch the
    // bounds to include the origin.
    bool any = false;
    for (const engine::MeshRenderer* r : t.gameObject().getComponentsInChildren<engine::MeshRenderer>(false)) {
        // Parts that follow the vehicle from elsewhere (wheel models on their colliders' poses) may not
        // have caught up yet; nothing of a vehicle stands this far from its centre.
        if (glm::length(r->transform().position() - t.position()) > 8.0f) continue;
        const engine::Mat4 m = toLocal * r->transform().localToWorldMatrix();
        // The three bits of `corner` choose the sign on each axis, giving the eight corners of a
        // unit cube that the renderer's matrix stretches to its drawn box.
        for (int corner = 0; corner < 8; ++corner) {
            const engine::Vec4 p = m * engine::Vec4((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                                                    (corner & 4) ? 0.5f : -0.5f, 1.0f);
            minZ = any ? std::min(minZ, p.z) : p.z;
            maxZ = any ? std::max(maxZ, p.z) : p.z;
            top = any ? std::max(top, p.y) : p.y;
            any = true;
        }
    }
    if (!any) return;
    constexpr float kCarLength = 4.2f, kCarTop = 1.3f;
    // A length of 4.2 or less leaves the distance alone, 6.3 gives 1.5, and 8.4 or more stops at
    // 2.
    fitScale_ = std::clamp((maxZ - minZ) / kCarLength, 1.0f, 2.0f);
    // A top at 2.3 is 1 above the car's and lifts the camera by 1.5; the most it can add is 3.
    fitLift_ = std::clamp(top - kCarTop, 0.0f, 2.0f) * 1.5f;
}

// Stands still while the target drives by, turning to look at it, and moves only when a new spot
// is needed.
void CameraController::trackside(const Transform& t) {
    // A new spot once the target has passed the camera or is too far to see well.
    const Vec3 at = t.position();
    Vec3 ahead = smoothedVelocity_;
    ahead.y = 0;
    // Too slow for its velocity to show a direction, so the facing is used instead.
    if (glm::length(ahead) < 1.0f) {
        ahead = t.forward();
        ahead.y = 0;
    }
    ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : Vec3(0, 0, 1);
    const Vec3 toTarget = at - tracksidePosition_;
    // The product starts negative, with the target still short of the camera, and turns positive
    // once it is past. With a forward offset of 20 the spot changes when the target is more than
    // 12 beyond it, or more than 50 away.
    const bool passed = glm::dot(Vec3(toTarget.x, 0, toTarget.z), ahead) > tracksideOffset.z * 0.6f;
    if (snap_ || passed || glm::length(toTarget) > tracksideOffset.z * 2.5f) {
        // `ahead` is level and of length 1, so the cross product cannot vanish. For +z ahead it is
        // +x, the side a positive x offset leads to.
        const Vec3 side = glm::normalize(glm::cross(math::kUp, ahead));
        tracksidePosition_ = at + ahead * tracksideOffset.z + side * tracksideOffset.x + Vec3(0, tracksideOffset.y, 0);
    }
    // The target's motion keeps being measured, so the next spot is laid along the way it goes.
    const float dt = engine::Time::deltaTime();
    if (dt > 0) {
        Vec3 v = (at - lastTargetPosition_) / dt;
        v.y = 0;
        // Skipped on a snap because lastTargetPosition_ may date from another mode or target, and
        // the jump would pass for enormous speed.
        if (!snap_ && glm::length(v) > 1.0f) smoothedVelocity_ += (v - smoothedVelocity_) * ease(5, dt);
    }
    lastTargetPosition_ = at;
    transform().setPosition(tracksidePosition_);
    transform().lookAt(at + Vec3(0, 0.8f, 0));
}

void CameraController::orbitAround(const Transform& t, float dt) {
    // A reference, not a copy: scrolling changes the distance in the settings themselves, so the
    // chosen zoom outlasts a change of mode.
    OrbitSettings& o = orbit;
    if (snap_) {
        const Vec3 offset = transform().position() - t.position();
        // Takes over the direction from the camera to the target, so entering this mode keeps the
        // side it was viewed from. The pitch carries on from its last value.
        orbitYaw_ = yawOf(-offset);
        orbitDistance_ = std::clamp(glm::length(offset), o.minDistance, o.maxDistance);
    }
    orbitYaw_ += engine::Input::getAxis("Mouse X") * o.horizontalSpeed;
    orbitPitch_ = std::clamp(orbitPitch_ - engine::Input::getAxis("Mouse Y") * o.verticalSpeed, o.minPitch, o.maxPitch);
    o.distance = std::clamp(o.distance - engine::Input::getAxis("Mouse ScrollWheel") * o.distanceSpeed, o.minDistance,
                            o.maxDistance);
    // On a snap the full step is taken, which puts the camera at the set distance in the same
    // frame.
    orbitDistance_ += (o.distance - orbitDistance_) * (snap_ ? 1.0f : ease(o.damping, dt));
    const engine::Quat wanted = math::fromEuler(Vec3(orbitPitch_, orbitYaw_, 0));
    const engine::Quat rotation = snap_ ? wanted : math::slerp(transform().rotation(), wanted, ease(o.damping, dt));
    // The position is derived from the eased rotation, not the wanted one, so the target stays in
    // the middle of the view while the camera is still catching up.
    transform().setPositionAndRotation(t.position() + rotation * Vec3(0, 0, -orbitDistance_), rotation);
}

}  // namespace platform
