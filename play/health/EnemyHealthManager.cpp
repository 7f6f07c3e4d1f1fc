/*
 * Turns the shared hit handling into an enemy's death. Every ApplyDamage form ends in
 * takeDamage(), and the hit that brings health to 0 or below raises damageEvent and then calls
 * die() here, once. die() strips the behaviours that steer the target, hands its body to physics
 * and queues the removal.
 */
#include "play/health/EnemyHealthManager.h"

#include "engine/frame/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "platform/weapons/WeaponAim.h"
#include "play/pickups/Balloons.h"

namespace game {

namespace {
constexpr float kRemoveAfter = 4;  // seconds of falling before the target goes
}

void EnemyHealthManager::reflect(engine::TypeBuilder<EnemyHealthManager>& b) {
    using E = EnemyHealthManager;
    b.base<HealthManager>()
        .field("destroyEffect", &E::destroyEffect)
        .op("ApplyDamage", static_cast<void (HealthManager::*)(platform::DamageRecord)>(&E::ApplyDamage));
}

void EnemyHealthManager::ApplyDamage(float damage, float damageMultiplyer) {
    HealthManager::ApplyDamage(damage, damageMultiplyer);
}

void EnemyHealthManager::ApplyDamage(float damage) { takeDamage(damage); }

void EnemyHealthManager::die() {
    engine::GameObject& self = gameObject();
    if (destroyEffect) destroyEffect->setActive(true);
    // The balloon sets its own position every frame, which would fight the fall started below.
    if (auto* balloon = self.getComponent<Balloons>()) engine::destroy(balloon);
    for (int i = 0; i < transform().childCount(); ++i) {
        engine::GameObject& child = transform().child(i).gameObject();
        if (child.getComponent<platform::WeaponAim>()) {
            engine::destroy(&child);
            // Only the first direct child with a WeaponAim goes; deeper descendants are not
            // searched.
            break;
        }
    }
    self.setTag("Untagged");
    if (auto* body = self.getComponent<engine::Rigidbody>()) {
        // A kinematic body ignores gravity, so both flags are needed for the fall.
        body->isKinematic = false;
        body->useGravity = true;
    }
    engine::destroy(&self, kRemoveAfter);
}

}  // namespace game
