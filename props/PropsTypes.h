#pragma once

namespace game {
// The scene props and effects, registered by name for content.
void registerPropsTypes();
}  // namespace game
