/*
 * Deals damageValue to the player's health on a new contact. The contact has to pass the tag check
 * and then the wait measured from lastTimeDamge before the damage reaches the PlayerHealthManager.
 */
#include "play/health/ObstaclePlayerDamager.h"

#include <stdexcept>

#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/health/PlayerHealthManager.h"

namespace game {

void ObstaclePlayerDamager::reflect(engine::TypeBuilder<ObstaclePlayerDamager>& b) {
    using O = ObstaclePlayerDamager;
    b.field("damageValue", &O::damageValue).field("waitTime", &O::waitTime).field("lastTimeDamge", &O::lastTimeDamge);
}

void ObstaclePlayerDamager::onCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject;
    if (!other || !other->compareTag("Player")) return;
    const float now = engine::Time::time();
    // After a hit at 10 s with a waitTime of 0.5, contacts up to and including 10.5 s are dropped;
    // as the stamp starts at 0, so are those in the first half second of game time.
    if (now <= lastTimeDamge + waitTime) return;
    // The stamp belongs to this obstacle alone, so two obstacles can both hurt within the same
    // wait.
    lastTimeDamge = now;
    // The vehicle's collider may sit on a child ("Body") of the object that holds its health.
    auto* health = other->getComponentInParent<PlayerHealthManager>();
    if (!health)
        throw std::logic_error("obstacle '" + gameObject().name() + "' hit '" + other->name() +
                               "', which has no PlayerHealthManager");
    health->ApplyDamage(damageValue, 1);
}

}  // namespace game
