/*
 * Reduces every form of damage to one subtraction and runs the death that may follow. Both
 * ApplyDamage forms end in takeDamage, which calls the overridable steps onHit, die and onHitDone
 * in that order. The default die leads to DeathOnHits, which resets the gray filter and hands the
 * fade routine to the game manager; that routine ends in slow motion and a failed mission.
 */
#include "play/health/HealthManager.h"

#include <stdexcept>
#include <string>

#include "core/Required.h"
#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "platform/filters/ScreenFilters.h"
#include "play/GameManager.h"
#include "play/GameObjectsContainer.h"
#include "play/TimeManager.h"

namespace game {

namespace {

engine::Routine<> deathFade() {
    for (;;) {
        co_await engine::WaitForSeconds(engine::Time::deltaTime());
        GameObjectsContainer& objects = required(GameObjectsContainer::Instance(), "GameObjectsContainer");
        platform::GrayscaleFilter& gray = required(objects.cameraGrayScale.get(), "gray-scale filter");
        if (gray.fade < 1) {
            // Adding the frame's time on each pass brings fade from 0 to 1 in about one second.
            gray.fade += engine::Time::deltaTime();
            continue;
        }
        required(TimeManager::Instance(), "TimeManager").DoSlowmotion();
        required(GameManager::Instance(), "GameManager").MissionFail(1);
        co_return;
    }
}

}  // namespace

void HealthManager::reflect(engine::TypeBuilder<HealthManager>& b) {
    using H = HealthManager;
    b.field("damageEvent", &H::damageEvent)
        .field("health", &H::health)
        .field("maxHealth", &H::maxHealth)
        .field("isDead", &H::isDead)
        .op("ApplyDamage", static_cast<void (H::*)(platform::DamageRecord)>(&H::ApplyDamage))
        .op("DeathOnHits", &H::DeathOnHits);
}

void HealthManager::start() { maxHealth = health; }

void HealthManager::ApplyDamage(platform::DamageRecord record) { takeDamage(static_cast<float>(record.Damage)); }

void HealthManager::ApplyDamage(float damage, float damageMultiplyer) { takeDamage(damage * damageMultiplyer); }

void HealthManager::takeDamage(float amount) {
    health -= amount;
    onHit();
    // With health 30, hits of 20 leave 10, then -10, which kills; a third leaves -30, but isDead
    // blocks a second death.
    if (health <= 0 && !isDead) {
        // Listeners run while isDead is still false, and an exception here skips die() and
        // onHitDone().
        raiseDeathEvent();
        isDead = true;
        die();
    }
    onHitDone();
}

void HealthManager::raiseDeathEvent() {
    if (damageEvent) {
        damageEvent->Raise();
    } else if (deathEventRequired()) {
        throw std::logic_error("'" + gameObject().name() + "' died without a damageEvent to raise");
    }
}

void HealthManager::DeathOnHits() {
    GameObjectsContainer& objects = required(GameObjectsContainer::Instance(), "GameObjectsContainer");
    platform::GrayscaleFilter& gray = required(objects.cameraGrayScale.get(), "gray-scale filter");
    gray.setEnabled(true);
    // The routine counts up from this value; a filter left at 1 would fail the mission on the
    // first pass.
    gray.fade = 0;
    startDeathFade();
    engine::Log::error("PlayerIsDead");
}

void HealthManager::startDeathFade() { required(GameManager::Instance(), "GameManager").startRoutine(deathFade()); }

}  // namespace game
