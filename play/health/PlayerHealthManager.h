#pragma once
// The player vehicle's health: every hit raises `playerDamageEvent` and updates the health bar of the
// canvas it spawns over the vehicle; death fails the level after the gray fade.

#include <memory>

#include "engine/content/Template.h"
#include "engine/object/GameObject.h"
#include "engine/ui/Image.h"
#include "play/health/HealthManager.h"

namespace game {

class PlayerHealthManager : public HealthManager {
public:
    engine::Ref<engine::ui::Image> healthFillerBar;  // found in the spawned canvas
    std::shared_ptr<GameEvent> playerDamageEvent;    // raised on every hit (required)
    std::shared_ptr<engine::Template> healthCanvas;  // carries a HealthCanvasHandler
    engine::Ref<engine::GameObject> healthCanvasInstance;

    static void reflect(engine::TypeBuilder<PlayerHealthManager>& b);

    using HealthManager::ApplyDamage;
    void ApplyDamage(float damage, float damageMultiplyer) override;
    void DeathOnHits() override;
    // A health pickup: up to `amount` back, never past the full bar; nothing once dead.
    void RestoreHealth(float amount);

protected:
    void awake() override;
    void onEnable() override;
    void onHit() override;
    void onHitDone() override;
    [[nodiscard]] bool deathEventRequired() const override { return true; }

private:
    bool hit_ = false;
};

}  // namespace game
