/*
 * Sets the pitch and volume of three looping sources each frame from the vehicle's speed, throttle
 * and wheel skid, and plays a one-shot on hard collisions. Throttle and screech are smoothed
 * across frames in member fields, while pitch and wind follow the current speed directly. Without
 * a VehicleController on the same object the frame update does nothing, but impacts still play.
 */
#include "vehicle/VehicleSounds.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/WheelCollider.h"
#include "engine/reflect/TypeBuilder.h"
#include "platform/vehicle/VehicleController.h"

namespace game {
namespace {

// Share of the way to a new value covered in dt at `rate` per second, whatever the frame rate.
float ease(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }

// Does nothing while the source is playing, so calling it each frame does not restart the clip,
// yet a stopped loop is picked up again.
void startLoop(engine::AudioSource* s) {
    if (s && s->clip && !s->isPlaying()) {
        s->loop = true;
        s->play();
    }
}

}  // namespace

void VehicleSounds::reflect(engine::TypeBuilder<VehicleSounds>& b) {
    b.field("engineSource", &VehicleSounds::engineSource)
        .field("screechSource", &VehicleSounds::screechSource)
        .field("windSource", &VehicleSounds::windSource)
        .field("impactSource", &VehicleSounds::impactSource)
        .field("impactClip", &VehicleSounds::impactClip)
        .field("idlePitch", &VehicleSounds::idlePitch)
        .field("topPitch", &VehicleSounds::topPitch)
        .field("throttlePitch", &VehicleSounds::throttlePitch)
        .field("engineVolume", &VehicleSounds::engineVolume)
        .field("screechVolume", &VehicleSounds::screechVolume)
        .field("windVolume", &VehicleSounds::windVolume)
        .field("slideSkid", &VehicleSounds::slideSkid)
        .field("impactSpeed", &VehicleSounds::impactSpeed)
        .field("impactVolume", &VehicleSounds::impactVolume);
}

void VehicleSounds::awake() { vehicle_ = getComponent<platform::VehicleController>(); }

void VehicleSounds::onEnable() {
    // The loops start quiet and the frame update sets their level; a paused vehicle comes back sounding.
    for (engine::AudioSource* s : {engineSource.get(), screechSource.get(), windSource.get()}) {
        if (s) s->volume = 0;
    }
}

// With the default fields, full throttle at a standstill gives 0.8 + 1.8 * 0.25 = 1.25, and a
// quarter of top speed without throttle gives 0.8 + 1.8 * 0.75 * 0.5 = 1.475.
float VehicleSounds::pitchFor(float speedShare, float throttle) const {
    const float s = std::clamp(speedShare, 0.0f, 1.0f), t = std::clamp(throttle, 0.0f, 1.0f);
    // The square root gives low speeds most of the rise, as the low gears do.
    const float share = throttlePitch * t + (1.0f - throttlePitch) * std::sqrt(s);
    return idlePitch + (topPitch - idlePitch) * share;
}

float VehicleSounds::slide() const {
    const platform::VehicleController* v = vehicle_.get();
    if (!v) return 0;
    float worst = 0;
    for (const engine::WheelCollider* w : v->wheels()) {
        if (w && w->isGrounded()) worst = std::max(worst, w->skid());
    }
    // The doubling brings full screech halfway between slideSkid and 1: from 0.35, a skid of 0.675
    // already gives 1. The 1e-3 floor avoids a division by zero when slideSkid is 1.
    return std::clamp((worst - slideSkid) / std::max(1e-3f, 1.0f - slideSkid) * 2.0f, 0.0f, 1.0f);
}

void VehicleSounds::update() {
    const platform::VehicleController* v = vehicle_.get();
    if (!v) return;
    // Started here, not when enabled: the sources below are enabled after this behaviour.
    for (engine::AudioSource* s : {engineSource.get(), screechSource.get(), windSource.get()}) {
        if (s && s->isActiveAndEnabled()) startLoop(s);
    }
    const float dt = engine::Time::deltaTime();
    const float speed = std::abs(v->speed());
    // The floor of 1 keeps the speed share finite when maxSpeed is zero.
    const float top = std::max(1.0f, v->maxSpeed);
    throttle_ += (std::abs(v->throttleInput) - throttle_) * ease(8, dt);
    enginePitch_ = pitchFor(speed / top, throttle_);
    if (engine::AudioSource* s = engineSource.get()) {
        s->pitch = enginePitch_;
        s->volume = engineVolume * (0.55f + 0.45f * throttle_);
    }
    // Sliding needs some speed: a wheel spinning up at a standstill chirps at most.
    const float sliding = v->isGrounded() ? slide() * std::clamp(speed / 4.0f, 0.0f, 1.0f) : 0.0f;
    // The screech rises faster than it fades: in a 0.02 s frame it covers about 39% of the way up
    // but 18% of the way down.
    screech_ += (sliding - screech_) * ease(sliding > screech_ ? 25.0f : 10.0f, dt);
    if (engine::AudioSource* s = screechSource.get()) {
        s->volume = screechVolume * screech_;
        s->pitch = 0.9f + 0.2f * std::clamp(speed / top, 0.0f, 1.0f);
    }
    const float windShare = std::clamp((speed - 8.0f) / 32.0f, 0.0f, 1.0f);
    // Squaring holds the wind back at middling speeds: at 24 the share is 0.5 but the level only
    // 0.25.
    wind_ = windShare * windShare;
    if (engine::AudioSource* s = windSource.get()) {
        s->volume = windVolume * wind_;
        s->pitch = 0.8f + 0.5f * windShare;
    }
}

void VehicleSounds::onCollisionEnter(const engine::Collision& collision) {
    engine::AudioSource* s = impactSource.get();
    if (!s || !impactClip) return;
    const float closing = glm::length(collision.relativeVelocity);
    if (closing < impactSpeed) return;
    // A contact right at the threshold plays at a quarter of impactVolume, and four times that
    // speed reaches the full volume, so 4 and 16 with the default.
    s->playOneShot(impactClip, impactVolume * std::clamp(closing / (impactSpeed * 4), 0.25f, 1.0f));
}

}  // namespace game
