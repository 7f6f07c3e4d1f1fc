#pragma once
// Health of an enemy or a shooting target: at death it shows its effect, stops drifting (a balloon) and
// aiming, drops out of the targets ("Untagged"), falls, and is removed 4 seconds later.

#include "engine/object/GameObject.h"
#include "play/health/HealthManager.h"

namespace game {

class EnemyHealthManager : public HealthManager {
public:
    engine::Ref<engine::GameObject> destroyEffect;  // optional, shown at death

    static void reflect(engine::TypeBuilder<EnemyHealthManager>& b);

    using HealthManager::ApplyDamage;
    void ApplyDamage(float damage, float damageMultiplyer) override;
    void ApplyDamage(float damage);

protected:
    [[nodiscard]] bool deathEventRequired() const override { return true; }
    void die() override;
};

}  // namespace game
