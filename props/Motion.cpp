/*
 * Moves or turns scene objects a little on each update. ZSpinner, CameraOrbit and ForwardMover
 * scale their step by the frame time, so their speed does not depend on the frame rate; the others
 * apply a step per frame and run faster when more frames are drawn. The reflect functions name the
 * fields that content can set. FloatCurve does no moving itself: CurveYawRotator samples it with
 * its own running clock.
 */
#include "props/Motion.h"

#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"

namespace game {

using engine::Time;
using engine::Vec3;

void ZSpinner::reflect(engine::TypeBuilder<ZSpinner>& b) { b.field("speed", &ZSpinner::speed); }

void ZSpinner::update() { transform().rotate(Vec3(0, 0, static_cast<float>(speed) * 15 * Time::deltaTime())); }

void rotator_Circle::reflect(engine::TypeBuilder<rotator_Circle>& b) { b.base<ZSpinner>(); }

void carrotate::update() { transform().rotate(Vec3(0, 2, 0)); }

void CameraOrbit::reflect(engine::TypeBuilder<CameraOrbit>& b) { b.field("Player", &CameraOrbit::Player); }

// Asked again on each update, so a change of level alters the speed without the orbit being
// restarted.
float CameraOrbit::degreesPerSecond() {
    const GameManager* g = GameManager::Instance();
    return g && g->currentLevel == 5 ? 30.0f : 65.0f;
}

void CameraOrbit::update() {
    if (!Player) return;
    transform().rotateAround(Player->position(), engine::math::kUp, degreesPerSecond() * Time::deltaTime());
}

void ForwardMover::update() { transform().translate(Vec3(0, 0, Time::deltaTime())); }

void FloatCurve::reflect(engine::TypeBuilder<FloatCurve>& b) { b.field("keys", &FloatCurve::keys); }

// Relies on keys sorted by time: the first key at or after t closes the segment. With keys (0, 0)
// and (2, 10), t = 0.5 gives a share of 0.25 and the value 2.5. Two keys at one time form a step:
// t exactly there takes the earlier key's value, a later t starts from the second.
float FloatCurve::evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().x) return keys.front().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].x) {
            const float span = keys[i].x - keys[i - 1].x;
            const float share = span > 0 ? (t - keys[i - 1].x) / span : 1;
            return keys[i - 1].y + (keys[i].y - keys[i - 1].y) * share;
        }
    }
    return keys.back().y;
}

void CurveYawRotator::reflect(engine::TypeBuilder<CurveYawRotator>& b) {
    b.field("curve", &CurveYawRotator::curve)
        .field("speed", &CurveYawRotator::speed)
        .field("time", &CurveYawRotator::time);
}

void CurveYawRotator::update() {
    time += Time::deltaTime();
    // The yaw is read back from the transform, so the curve gives a turn per frame and not an
    // angle: a curve value of 1.5 at speed 2 adds 3 degrees this frame.
    const float yaw = transform().eulerAngles().y + curve.evaluate(time) * speed;
    transform().setEulerAngles(Vec3(0, yaw, 0));
}

void ParticleRotator::reflect(engine::TypeBuilder<ParticleRotator>& b) {
    b.field("rot", &ParticleRotator::rot).field("m_Transform", &ParticleRotator::m_Transform);
}

void ParticleRotator::start() {
    if (!m_Transform) m_Transform = &transform();
}

void ParticleRotator::update() {
    if (m_Transform) m_Transform->rotate(rot);
}

void NormalizeRotation::reflect(engine::TypeBuilder<NormalizeRotation>& b) {
    b.field("timeToNormalize", &NormalizeRotation::timeToNormalize);
}

void NormalizeRotation::update() {
    // The share is taken from what remains: at 0.1 a tilt of 90 degrees becomes 81, then 72.9.
    transform().setLocalRotation(
        engine::math::slerp(transform().localRotation(), engine::math::kIdentity, timeToNormalize));
}

}  // namespace game
