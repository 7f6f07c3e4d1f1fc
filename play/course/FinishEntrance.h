#pragma once
// Plays the finish sound when the vehicle drives into the finish area.

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class FinishEntrance : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<FinishEntrance>& b);

protected:
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
