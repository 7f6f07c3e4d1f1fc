#pragma once
// Marks a checkpoint volume (tagged "CheckPoint"); the vehicle's CarController takes targetPos as the
// reset point when it enters. No reaction of its own.

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class CheckpointTrigger : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> targetPos;  // position and rotation a reset returns to

    static void reflect(engine::TypeBuilder<CheckpointTrigger>& b);
};

}  // namespace game
