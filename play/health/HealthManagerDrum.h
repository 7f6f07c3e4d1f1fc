#pragma once
// An explosive drum: at death it shatters (through the Explosion on its object when it has one) and
// removes `destroyOnDeath` 0.2 seconds later. It dies once: the shattered drum raises its channel and
// explodes a single time.

#include "engine/object/GameObject.h"
#include "play/health/HealthManager.h"

namespace game {

class HealthManagerDrum : public HealthManager {
public:
    engine::Ref<engine::GameObject> destroyOnDeath;  // optional

    static void reflect(engine::TypeBuilder<HealthManagerDrum>& b);

    using HealthManager::ApplyDamage;
    void ApplyDamage(float damage, float damageMultiplyer) override;
    void ApplyDamage(float damage);
    // The scheduled step after the explosion.
    void Destroy();

protected:
    void die() override;
};

}  // namespace game
