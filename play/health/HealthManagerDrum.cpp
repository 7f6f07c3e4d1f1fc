/*
 * Turns a drum's death into an explosion followed by a delayed removal. Damage passes through the
 * shared takeDamage, whose one-time death check calls die here instead of the base's gray fade and
 * mission failure.
 */
#include "play/health/HealthManagerDrum.h"

#include "engine/frame/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "platform/weapons/Explosion.h"

namespace game {

namespace {
constexpr float kDrumRemoveAfter = 0.2f;
}

void HealthManagerDrum::reflect(engine::TypeBuilder<HealthManagerDrum>& b) {
    using D = HealthManagerDrum;
    b.base<HealthManager>()
        .field("destroyOnDeath", &D::destroyOnDeath)
        .op("ApplyDamage", static_cast<void (HealthManager::*)(platform::DamageRecord)>(&D::ApplyDamage))
        .op("Destroy", &D::Destroy);
}

void HealthManagerDrum::ApplyDamage(float damage, float damageMultiplyer) {
    HealthManager::ApplyDamage(damage, damageMultiplyer);
}

void HealthManagerDrum::ApplyDamage(float damage) { takeDamage(damage); }

void HealthManagerDrum::die() {
    // Scheduled first: shattering switches the drum off, and a scheduled call still runs on it.
    invoke("Destroy", kDrumRemoveAfter);
    if (auto* explosion = getComponent<platform::Explosion>()) {
        explosion->Explode();
    } else {
        // A drum without an Explosion component still shatters, using default settings.
        platform::Explosion::shatter(gameObject(), platform::ExplosionSettings{});
    }
}

void HealthManagerDrum::Destroy() {
    // What gets removed is the assigned object, which need not be the drum itself; with none
    // assigned, nothing is removed.
    if (destroyOnDeath) engine::destroy(destroyOnDeath.get());
}

}  // namespace game
