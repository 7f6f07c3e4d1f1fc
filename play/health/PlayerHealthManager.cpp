/*
 * Adds a health bar, a hit event and healing to the shared damage handling. On creation it spawns
 * the canvas and takes the bar from its handler; from then on the base's takeDamage calls onHit
 * before the death check and onHitDone after it, and the latter redraws the bar. Healing reuses
 * that same redraw.
 */
#include "play/health/PlayerHealthManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/reflect/TypeBuilder.h"
#include "play/health/HealthCanvasHandler.h"

namespace game {

void PlayerHealthManager::reflect(engine::TypeBuilder<PlayerHealthManager>& b) {
    using P = PlayerHealthManager;
    b.base<HealthManager>()
        .field("healthFillerBar", &P::healthFillerBar)
        .field("playerDamageEvent", &P::playerDamageEvent)
        .field("healthCanvas", &P::healthCanvas)
        .field("healthCanvasInstance", &P::healthCanvasInstance)
        .op("ApplyDamage", static_cast<void (HealthManager::*)(platform::DamageRecord)>(&P::ApplyDamage))
        .op("DeathOnHits", &P::DeathOnHits)
        .op("RestoreHealth", &P::RestoreHealth);
}

void PlayerHealthManager::awake() {
    if (!healthCanvas) return;
    engine::Transform* parent = transform().parent();
    engine::GameObject* canvas = engine::instantiate(healthCanvas, parent);
    if (!canvas) return;
    // Spawned beside the vehicle, then carried by it, upright whatever the vehicle's heading.
    canvas->transform().setParent(&transform(), false);
    canvas->transform().setLocalPosition(engine::Vec3(0));
    canvas->transform().setRotation(engine::math::kIdentity);
    healthCanvasInstance = canvas;
    // A canvas without the handler leaves healthFillerBar as it was, and the later steps skip a
    // missing bar.
    if (auto* handler = canvas->getComponent<HealthCanvasHandler>()) healthFillerBar = handler->healthBar;
}

void PlayerHealthManager::onEnable() {
    // Full when it first shows; after a pause (which hides the vehicle) it keeps showing the real health.
    if (healthFillerBar) healthFillerBar->fillAmount = hit_ && maxHealth > 0 ? health / maxHealth : 1;
}

void PlayerHealthManager::ApplyDamage(float damage, float damageMultiplyer) {
    HealthManager::ApplyDamage(damage, damageMultiplyer);
}

void PlayerHealthManager::DeathOnHits() { HealthManager::DeathOnHits(); }

void PlayerHealthManager::RestoreHealth(float amount) {
    if (isDead || amount <= 0) return;
    // At 80 of 100, a pickup of 50 gives min(100, 130), so 100.
    health = std::min(maxHealth, health + amount);
    onHitDone();  // the bar shows the new health
}

void PlayerHealthManager::onHit() {
    // By now the damage is already subtracted, but the exception skips the death check and the bar
    // update.
    if (!playerDamageEvent)
        throw std::logic_error("PlayerHealthManager '" + gameObject().name() + "' has no playerDamageEvent");
    // From the first hit on, onEnable shows the real ratio instead of a full bar.
    hit_ = true;
    playerDamageEvent->Raise();
}

void PlayerHealthManager::onHitDone() {
    // A maxHealth of 0 shows an empty bar rather than dividing by zero.
    if (healthFillerBar) healthFillerBar->fillAmount = maxHealth > 0 ? health / maxHealth : 0;
}

}  // namespace game
