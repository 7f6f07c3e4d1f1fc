#pragma once
// A boost on the course: the player's touch adds one unit of nitro and hides the pickup, which comes
// back 10 s later unless doReEnable is off. Touches in the first 2 s after the scene loaded are ignored.

#include <memory>

#include "core/GameEvent.h"
#include "engine/object/Behaviour.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class BoostPickUP : public engine::Behaviour {
public:
    static constexpr float ignoreAfterLoad = 2;  // seconds of game time since the scene loaded
    static constexpr float reEnableDelay = 10;
    static constexpr float nitroPerPickup = 1;

    std::shared_ptr<GameEvent> boostPickUp;  // raised on pickup ("BoostPicked")
    engine::Ref<engine::Collider> collider;  // its own collider, taken on creation
    bool doReEnable = true;

    static void reflect(engine::TypeBuilder<BoostPickUP>& b);

    void ReEnable();  // scheduled; runs while the object is inactive

protected:
    void awake() override;
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
