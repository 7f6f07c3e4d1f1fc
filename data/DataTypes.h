#pragma once

namespace game {
// Registers the player-data behaviours with the engine's registry.
void registerDataTypes();
}  // namespace game
