#pragma once
// Damage numbers: particle effects (one per possible number) played where a hit shows on the screen.
// HealthDamageParticleEffectHandler_Class shows at most one per `particleShowUpWaitTime`;
// DamageValueParticleHandler_Class, the scene's single instance, shows one on every call.

#include <vector>

#include "core/SceneInstance.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace game {

class HealthDamageParticleEffectHandler_Class : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> damageValueParticles;  // each with a particle effect
    engine::Ref<engine::Camera> mainCamera;
    std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;  // collected on creation, same order
    engine::Vec3 particlePosition{0};                                  // world position of the numbers
    float particleShowUpWaitTime = 0.2f;
    float lastTimeShowUpTime = 0;

    static void reflect(engine::TypeBuilder<HealthDamageParticleEffectHandler_Class>& b);

    void PlayDamageValueParticles();

protected:
    void awake() override;
};

class DamageValueParticleHandler_Class : public engine::Behaviour {
public:
    static inline InstanceSlot<DamageValueParticleHandler_Class> instance{};
    // The slot as it is, without searching the scenes.
    [[nodiscard]] static DamageValueParticleHandler_Class* Instance() { return instance.get().get(); }

    std::vector<engine::Ref<engine::GameObject>> damageValueParticles;
    engine::Ref<engine::Camera> camera;
    engine::Vec3 particlePositionTransform{0};

    static void reflect(engine::TypeBuilder<DamageValueParticleHandler_Class>& b);

    [[nodiscard]] engine::Camera* _camera() const { return camera.get(); }
    void PlayDamageValueParticles();

protected:
    void awake() override;
};

// Plays one of `particles`, chosen uniformly, at the screen point where `camera` sees `world`.
void playDamageNumber(const std::vector<engine::Ref<engine::GameObject>>& particles, engine::Camera* camera,
                      engine::Vec3 world);

}  // namespace game
