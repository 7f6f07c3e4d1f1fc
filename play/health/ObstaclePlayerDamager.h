#pragma once
// An obstacle that hurts the player vehicle on contact, at most once per `waitTime`; only new contacts
// count, not resting against it.

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class ObstaclePlayerDamager : public engine::Behaviour {
public:
    float damageValue = 50;
    float waitTime = 0.5f;    // seconds of game time
    float lastTimeDamge = 0;  // game time of the last hit dealt

    static void reflect(engine::TypeBuilder<ObstaclePlayerDamager>& b);

protected:
    void onCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace game
