#pragma once
// Where a flying icon is: an element of a screen-space canvas is placed in screen pixels (its pivot, origin
// bottom-left, z = 0), since the layout moves it by its anchored position, not by its transform; anything
// else is placed by its world position.

#include "engine/math/Math.h"
#include "engine/object/Transform.h"

namespace game::pickups {

[[nodiscard]] engine::Vec3 uiPosition(const engine::Transform& t);
void setUiPosition(engine::Transform& t, const engine::Vec3& position);

}  // namespace game::pickups
