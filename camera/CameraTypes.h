#pragma once

namespace game {
// Registers the camera behaviours with the engine's registry.
void registerCameraTypes();
}  // namespace game
