#pragma once
// The shared button-click sound of the menus. The sound manager stands in the launch scene; a menu scene
// opened on its own (tests) plays nothing.

#include "core/SoundManager.h"

namespace game {

inline void playClick() {
    if (SoundManager* s = SoundManager::Instance()) s->PlayOneShotClip(s->buttonClickClip);
}

}  // namespace game
