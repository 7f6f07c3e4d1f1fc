/*
 * Exposes the route point's one number to reflection under the name pointno.
 */
#include "play/LevelData.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void LevelData::reflect(engine::TypeBuilder<LevelData>& b) { b.field("pointno", &LevelData::pointno); }

}  // namespace game
