#pragma once

namespace game {
// Registers every game behaviour type with the engine's registry, once per process.
void registerGameTypes();
}  // namespace game
