/*
 * Circles a target: each fixed step advances the yaw, holds the pitch, applies the zoom and places
 * the camera behind its own smoothed rotation. distance is the zoom asked for, while dist trails
 * it and is what the position uses.
 */
#include "camera/RotateCam.h"

#include <algorithm>

#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

namespace math = engine::math;

void RotateCam::reflect(engine::TypeBuilder<RotateCam>& b) {
    using R = RotateCam;
    b.field("x", &R::x)
        .field("y", &R::y)
        .field("target", &R::target)
        .field("distance", &R::distance)
        .field("xSpeed", &R::xSpeed)
        .field("ySpeed", &R::ySpeed)
        .field("distSpeed", &R::distSpeed)
        .field("yMinLimit", &R::yMinLimit)
        .field("yMaxLimit", &R::yMaxLimit)
        .field("distMinLimit", &R::distMinLimit)
        .field("distMaxLimit", &R::distMaxLimit)
        .field("orbitDamping", &R::orbitDamping)
        .field("distDamping", &R::distDamping);
}

float RotateCam::ClampAngle(float angle, float min, float max) {
    while (max < min) max += 360;
    while (angle > max) angle -= 360;
    while (angle < min) angle += 360;
    // Still above max means the angle lies in the gap outside the range, so the nearer limit wins:
    // in -20..80, 200 gives 80 and 300 gives -20.
    if (angle > max) {
        const double middle = (static_cast<double>(max) + static_cast<double>(min)) / 2.0;
        return static_cast<double>(angle) - middle < 180.0 ? max : min;
    }
    return angle;
}

// Starts the trailing value at the requested one, so the first steps do not zoom out from zero.
void RotateCam::awake() { dist = distance; }

void RotateCam::start() {
    const engine::Vec3 e = transform().eulerAngles();
    x = e.y;
    y = e.x;
}

void RotateCam::fixedUpdate() {
    if (!target) return;
    const float dt = engine::Time::deltaTime();
    x += dt * xSpeed;
    // ySpeed is the pitch itself in degrees, not a rate.
    y = ySpeed;
    distance -= engine::Input::getAxis("Mouse ScrollWheel") * distSpeed;
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    distance = std::clamp(distance, distMinLimit, distMaxLimit);
    // At damping 4 and a step of 0.02 s, 8% of the gap closes: from 10 towards 20 gives 10.8.
    dist = math::lerp(dist, distance, distDamping * dt);
    const engine::Quat wanted = math::fromEuler({y, x, 0});
    const engine::Quat rotation = math::slerp(transform().rotation(), wanted, dt * orbitDamping);
    transform().setRotation(rotation);
    transform().setPosition(target->position() + rotation * engine::Vec3(0, 0, -dist));
}

}  // namespace game
