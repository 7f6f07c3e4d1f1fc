#pragma once
// The vehicle's own sounds, on the vehicle's root beside its VehicleController: the engine note (a looping
// clip whose pitch follows the speed and rises with the throttle), tyre screech while the wheels slide,
// wind at speed, and an impact on hard contacts. Each plays through its own AudioSource, so the master
// volume and a pause reach them as they reach every sound; the vehicle hidden while paused is silent.

#include <memory>

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace platform {
class VehicleController;
}

namespace game {

class VehicleSounds : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> engineSource;   // loops the vehicle class's engine note
    engine::Ref<engine::AudioSource> screechSource;  // loops the screech
    engine::Ref<engine::AudioSource> windSource;     // loops the wind
    engine::Ref<engine::AudioSource> impactSource;   // one-shots of impactClip
    std::shared_ptr<engine::AudioClip> impactClip;
    float idlePitch = 0.8f;       // engine pitch at a standstill
    float topPitch = 2.6f;        // at top speed and full throttle
    float throttlePitch = 0.25f;  // share of the pitch range the throttle adds before the speed does
    float engineVolume = 0.45f;
    float screechVolume = 0.5f;
    float windVolume = 0.35f;
    float slideSkid = 0.35f;  // wheel skid (0..1) where the screech starts
    float impactSpeed = 4;    // m/s of closing speed that makes a contact hard
    float impactVolume = 0.8f;

    static void reflect(engine::TypeBuilder<VehicleSounds>& b);

    // What the sources are set to this frame, kept for tests and the front-end's curious.
    [[nodiscard]] float enginePitch() const noexcept { return enginePitch_; }
    [[nodiscard]] float screechLevel() const noexcept { return screech_; }
    [[nodiscard]] float windLevel() const noexcept { return wind_; }
    // The pitch for a speed share (0..1 of the top speed) and throttle (0..1): rises with both.
    [[nodiscard]] float pitchFor(float speedShare, float throttle) const;

protected:
    void awake() override;
    void onEnable() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    [[nodiscard]] float slide() const;

    engine::Ref<platform::VehicleController> vehicle_;
    float enginePitch_ = 1;
    float screech_ = 0;
    float wind_ = 0;
    float throttle_ = 0;
};

}  // namespace game
