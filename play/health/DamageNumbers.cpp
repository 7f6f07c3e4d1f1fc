/*
 * Shows a damage number by picking one particle object at random, moving it to a world position
 * projected onto the screen, and playing it. Both handler types call playDamageNumber with their
 * own list, camera and position. The first enforces a wait between numbers; the second plays on
 * each call and claims a static slot. The objects are reused, not spawned, so one number can be
 * picked again while it is still playing.
 */
#include "play/health/DamageNumbers.h"

#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace game {

// An empty list or an empty picked entry ends the call quietly. Without a camera the object plays
// where it stands, and an object without a particle system is only moved.
void playDamageNumber(const std::vector<engine::Ref<engine::GameObject>>& particles, engine::Camera* camera,
                      engine::Vec3 world) {
    if (particles.empty()) return;
    // The index must stay below the size, so this relies on range leaving out its upper bound: 4
    // entries give 0 to 3.
    const int index = engine::Engine::current().random().range(0, static_cast<int>(particles.size()));
    engine::GameObject* number = particles[index].get();
    if (!number) return;
    if (camera) {
        const engine::Vec3 screen = camera->worldToScreenPoint(world, engine::ui::currentScreenSize());
        // A number on an interface canvas is placed in pixels; any other object at the screen point.
        if (auto* rect = number->getComponent<engine::ui::RectTransform>()) {
            rect->setScreenPosition({screen.x, screen.y});
        } else {
            number->transform().setPosition(screen);
        }
    }
    if (auto* effect = number->getComponent<engine::ParticleSystem>()) effect->play();
}

void HealthDamageParticleEffectHandler_Class::reflect(engine::TypeBuilder<HealthDamageParticleEffectHandler_Class>& b) {
    using H = HealthDamageParticleEffectHandler_Class;
    b.field("damageValueParticles", &H::damageValueParticles)
        .field("mainCamera", &H::mainCamera)
        .field("particlePosition", &H::particlePosition)
        .field("particleShowUpWaitTime", &H::particleShowUpWaitTime)
        .field("lastTimeShowUpTime", &H::lastTimeShowUpTime)
        .op("PlayDamageValueParticles", &H::PlayDamageValueParticles);
}

void HealthDamageParticleEffectHandler_Class::awake() {
    // Rebuilt from scratch, with a null for an empty object instead of a gap, so that entry i
    // belongs to damageValueParticles[i].
    particleSystems.clear();
    for (const auto& o : damageValueParticles) {
        particleSystems.emplace_back(o ? o->getComponent<engine::ParticleSystem>() : nullptr);
    }
}

void HealthDamageParticleEffectHandler_Class::PlayDamageValueParticles() {
    const float now = engine::Time::time();
    // The limit itself still counts as too early: with a wait of 0.5 and the last number at 10.0,
    // a call at 10.5 is dropped and one at 10.6 plays.
    if (now <= lastTimeShowUpTime + particleShowUpWaitTime) return;
    // Stored before the number is played, so a call that picks an empty entry uses up the wait
    // too.
    lastTimeShowUpTime = now;
    playDamageNumber(damageValueParticles, mainCamera.get(), particlePosition);
}

void DamageValueParticleHandler_Class::reflect(engine::TypeBuilder<DamageValueParticleHandler_Class>& b) {
    using D = DamageValueParticleHandler_Class;
    b.field("damageValueParticles", &D::damageValueParticles)
        .field("camera", &D::camera)
        .field("particlePositionTransform", &D::particlePositionTransform)
        .op("PlayDamageValueParticles", &D::PlayDamageValueParticles);
}

void DamageValueParticleHandler_Class::awake() { claimInstance(instance, *this); }

void DamageValueParticleHandler_Class::PlayDamageValueParticles() {
    // Despite its name, particlePositionTransform is handed on as the world position itself, and
    // the camera projects it.
    playDamageNumber(damageValueParticles, camera.get(), particlePositionTransform);
}

}  // namespace game
