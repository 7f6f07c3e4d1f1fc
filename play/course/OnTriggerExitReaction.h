#pragma once
// Brings the left and right steering buttons back when the vehicle leaves this volume (content hides
// them on stretches where steering is taken away).

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class OnTriggerExitReaction : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<OnTriggerExitReaction>& b);

protected:
    void onTriggerExit(engine::Collider& other) override;
};

}  // namespace game
