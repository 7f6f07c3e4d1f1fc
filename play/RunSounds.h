#pragma once
// The run's sounds. The sound manager stands in the launch scene; a gameplay scene opened on its own plays
// nothing.

#include <memory>

#include "core/SoundManager.h"

namespace game {

inline void playRunSound(std::shared_ptr<engine::AudioClip> SoundManager::*clip) {
    if (SoundManager* s = SoundManager::Instance()) s->PlayOneShotClip(s->*clip);
}

inline void stopRunSound() {
    if (SoundManager* s = SoundManager::Instance()) s->StopOneShotClip();
}

}  // namespace game
