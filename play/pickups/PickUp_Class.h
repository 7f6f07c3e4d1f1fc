#pragma once
// A star on the course: the player's touch sends a flying icon from the star's screen position to the
// coin counter (through its channel) and removes the star.

#include <memory>

#include "core/GameEvent.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class PickUp_Class : public engine::Behaviour {
public:
    std::shared_ptr<GameEvent> eventToCall;  // raised when the star is collected ("StarPicked")

    static void reflect(engine::TypeBuilder<PickUp_Class>& b);

protected:
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
