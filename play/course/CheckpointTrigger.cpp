/*
 * Reflects targetPos, so that content can give each checkpoint its own reset pose.
 */
#include "play/course/CheckpointTrigger.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void CheckpointTrigger::reflect(engine::TypeBuilder<CheckpointTrigger>& b) {
    b.field("targetPos", &CheckpointTrigger::targetPos);
}

}  // namespace game
