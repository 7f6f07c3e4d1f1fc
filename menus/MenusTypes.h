#pragma once

namespace game {
// Registers the menu behaviours with the engine's registry.
void registerMenusTypes();
}  // namespace game
