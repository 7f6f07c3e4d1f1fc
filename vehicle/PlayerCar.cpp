/*
 * Publishes the player flag to reflection under its own field name.
 */
#include "vehicle/PlayerCar.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void PlayerCar::reflect(engine::TypeBuilder<PlayerCar>& b) { b.field("isplayercar", &PlayerCar::isplayercar); }

}  // namespace game
