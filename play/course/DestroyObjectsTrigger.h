#pragma once
// Removes footballs (tag "FootBall") that roll into its volume; anything else passes.

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class DestroyObjectsTrigger : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<DestroyObjectsTrigger>& b);

protected:
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
