#pragma once
// The main menu. For now only its kids-mode flag lives here, as a game static that survives scene loads;
// the menu behaviour itself arrives with the menus.

#include "engine/frame/Statics.h"

namespace game {

class MainMenu {
public:
    // Kids mode: nitro pickups tagged "AutoNitro" fire the nitro by themselves.
    static inline engine::Static<bool> kidsmode{false};
};

}  // namespace game
