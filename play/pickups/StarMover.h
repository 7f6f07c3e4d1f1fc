#pragma once
// One star icon of the pool: flies from startPosition toward endPosition (a fixed share of the remaining
// way each frame), shrinks over the last unit and switches itself off near the target, freeing itself.

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class StarMover : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> startPosition;
    engine::Ref<engine::Transform> endPosition;
    float speed = 1;              // share of the remaining way per second of frame time
    float distanceRemaining = 0;  // last measured distance to endPosition

    static void reflect(engine::TypeBuilder<StarMover>& b);

protected:
    void onEnable() override;
    void update() override;
};

}  // namespace game
