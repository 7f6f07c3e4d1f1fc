#pragma once

namespace game {
// Registers the shared behaviours and the event channel asset with the engine's registry.
void registerCoreTypes();
}  // namespace game
