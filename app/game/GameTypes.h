#pragma once

namespace game {
// Registers every type of the engine, the platform stand-ins and the game with the engine's registry,
// layer by layer from the bottom, once per process.
void registerGameTypes();
}  // namespace game
