#pragma once

namespace game {
// Registers the gameplay camera behaviours with the engine's registry.
void registerCameraTypes();
}  // namespace game
