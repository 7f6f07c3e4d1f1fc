#pragma once

namespace game {
// Registers the cross-promotion behaviours with the engine's registry.
void registerPromoTypes();
}  // namespace game
