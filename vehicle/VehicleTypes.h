#pragma once

namespace game {
// Registers the vehicle behaviours: input, controller, nitro, stabilisation and wheels with the engine's registry.
void registerVehicleTypes();
}  // namespace game
