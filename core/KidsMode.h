#pragma once
// Kids mode, chosen in the main menu and read during the run: nitro pickups tagged "AutoNitro" fire the
// nitro by themselves. A game static that survives scene loads; the menu knows it as MainMenu::kidsmode.

#include "engine/frame/Statics.h"

namespace game {
inline engine::Static<bool> kidsMode{false};
}  // namespace game
