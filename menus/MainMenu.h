#pragma once
// The main menu. For now only its kids-mode flag lives here; the menu behaviour itself arrives with the
// menus.

#include "core/KidsMode.h"

namespace game {

class MainMenu {
public:
    static inline engine::Static<bool>& kidsmode = kidsMode;
};

}  // namespace game
