/*
 * Checks each wheel's ground contact every frame and, where it slides fast enough, emits dust and
 * extends a trail of mark segments. Each wheel index has its own trail anchor and dust remainder,
 * while all wheels draw segments from one shared ring. Dust and marks work independently, so
 * either may be left unset.
 */
#include "vehicle/WheelEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ParticleSystem.h"
#include "engine/content/Template.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/WheelCollider.h"
#include "engine/reflect/TypeBuilder.h"
#include "platform/vehicle/VehicleController.h"

namespace game {

void WheelEffects::reflect(engine::TypeBuilder<WheelEffects>& b) {
    b.field("dust", &WheelEffects::dust)
        .field("skidMarks", &WheelEffects::skidMarks)
        .field("slideSkid", &WheelEffects::slideSkid)
        .field("minSpeed", &WheelEffects::minSpeed)
        .field("dustRate", &WheelEffects::dustRate)
        .field("markLength", &WheelEffects::markLength)
        .field("markWidth", &WheelEffects::markWidth)
        .field("markLift", &WheelEffects::markLift);
}

float WheelEffects::slideShare(float skid) const noexcept {
    // With slideSkid at 0.35, a skid of 0.675 gives 0.5, and anything up to 0.35 gives 0.
    return std::clamp((skid - slideSkid) / std::max(1e-3f, 1.0f - slideSkid), 0.0f, 1.0f);
}

void WheelEffects::start() {
    vehicle_ = getComponent<platform::VehicleController>();
    if (!skidMarks) return;
    // A root of the scene, not a child: the marks stay where they were laid as the vehicle drives on.
    engine::GameObject* holder = engine::instantiate(skidMarks);
    if (!holder) return;
    holder_ = holder;
    engine::Transform& t = holder->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        // Child order becomes ring order. These are raw pointers into the holder, which is why
        // layMark checks holder_ before using one.
        segments_.push_back(&t.child(i));
        t.child(i).gameObject().setActive(false);
    }
}

// Without this, the old anchor and the new contact would be joined by one long segment.
void WheelEffects::onDisable() {
    // Hidden while paused or reset: a trail starts afresh where the wheel next slides.
    trailing_.fill(false);
}

void WheelEffects::onDestroy() {
    // Being a scene root, the holder would otherwise outlive the vehicle.
    if (engine::GameObject* h = holder_.get()) engine::destroy(h);
    segments_.clear();
}

void WheelEffects::layMark(engine::Vec3 from, engine::Vec3 to, engine::Vec3 normal) {
    if (segments_.empty() || !holder_) return;
    engine::Transform& s = *segments_[next_];
    next_ = (next_ + 1) % segments_.size();
    const engine::Vec3 along = to - from;
    // Must not be zero, as it divides below; update calls this only once the contact has moved
    // markLength.
    const float length = glm::length(along);
    s.setPositionAndRotation((from + to) * 0.5f + normal * markLift,
                             engine::math::lookRotation(along / length, normal));
    // A little longer than the step, so that segments overlap at the joints of a curve.
    s.setLocalScale({markWidth, 1, length + markWidth * 0.3f});
    s.gameObject().setActive(true);
    ++laid_;
}

void WheelEffects::update() {
    const platform::VehicleController* v = vehicle_.get();
    if (!v) return;
    const float dt = engine::Time::deltaTime();
    const bool moving = std::abs(v->speed()) >= minSpeed;
    const std::vector<engine::WheelCollider*> wheels = v->wheels();
    // The per-wheel arrays hold kWheels entries, so wheels beyond that leave no effects.
    for (size_t i = 0; i < wheels.size() && i < kWheels; ++i) {
        engine::WheelHit hit;
        const engine::WheelCollider* w = wheels[i];
        // The hit is filled only when the earlier checks pass, and it is read only if grounded.
        const bool grounded = w && w->isGrounded() && w->getGroundHit(hit);
        const float share = grounded && moving ? slideShare(hit.skid) : 0.0f;
        if (share <= 0) {
            trailing_[i] = false;
            dustCarry_[i] = 0;
            continue;
        }
        if (engine::ParticleSystem* d = dust.get()) {
            dustCarry_[i] += dustRate * share * dt;
            // Whole particles are emitted and the fraction is kept: at 45 per second and 0.02 s, a
            // full slide adds 0.9, giving none in the first frame, then one with 0.8 carried over.
            const int n = int(std::floor(dustCarry_[i]));
            if (n > 0) {
                dustCarry_[i] -= float(n);
                d->transform().setPosition(hit.point + hit.normal * 0.15f);
                d->emit(n);
            }
        }
        // The first sliding frame only sets the anchor; a segment follows when the contact is
        // markLength away.
        if (!trailing_[i]) {
            last_[i] = hit.point;
            trailing_[i] = true;
        } else if (glm::length(hit.point - last_[i]) >= markLength) {
            // A contact normal too short to normalise is replaced by straight up.
            layMark(last_[i], hit.point,
                    glm::length(hit.normal) > 0.5f ? glm::normalize(hit.normal) : engine::math::kUp);
            last_[i] = hit.point;
        }
    }
}

}  // namespace game
