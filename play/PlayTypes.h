#pragma once

namespace game {
// Registers the level-run behaviours: run controller, registries, course triggers and pickups with the engine's
// registry.
void registerPlayTypes();
}  // namespace game
