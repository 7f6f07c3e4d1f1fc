#pragma once
// Health of something that can be hurt: the player vehicle (this class and PlayerHealthManager), enemies
// and targets (EnemyHealthManager) and explosive drums (HealthManagerDrum). Damage arrives from the weapons
// package ("ApplyDamage" by name with a damage record), from obstacles and from level content. Health keeps
// falling below zero with further hits; the holder dies once, on the first hit that takes it to 0 or below.

#include <memory>

#include "core/GameEvent.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"
#include "platform/weapons/WeaponLauncher.h"

namespace game {

class HealthManager : public engine::Behaviour {
public:
    std::shared_ptr<GameEvent> damageEvent;  // raised once, at death
    float health = 100;
    float maxHealth = 100;  // copied from `health` on the first frame
    bool isDead = false;

    static void reflect(engine::TypeBuilder<HealthManager>& b);

    void ApplyDamage(platform::DamageRecord record);
    virtual void ApplyDamage(float damage, float damageMultiplyer);
    [[nodiscard]] float MaxHealth() const noexcept { return maxHealth; }
    // The player's death: the screen turns gray over about a second, then slow motion and the level fails.
    virtual void DeathOnHits();

    // The fade behind DeathOnHits. It runs on the game manager, which a pause never deactivates (a pause
    // hides the vehicle and would end a routine of the vehicle's own), so a dead player always fails.
    static void startDeathFade();

protected:
    void start() override;
    // One hit of `amount`, the same for every form and class.
    void takeDamage(float amount);
    virtual void onHit() {}
    virtual void onHitDone() {}
    // The player and the enemies must have a death channel; for the others it is optional.
    [[nodiscard]] virtual bool deathEventRequired() const { return false; }
    virtual void die() { DeathOnHits(); }
    void raiseDeathEvent();
};

}  // namespace game
