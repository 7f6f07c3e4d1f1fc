#pragma once
// The run's roles beside a run controller, for tests that act on one of them.

#include "core/Required.h"
#include "play/GameManager.h"
#include "play/RateUsPrompt.h"
#include "play/RunCountdown.h"
#include "play/RunLives.h"
#include "play/RunPanels.h"
#include "play/RunRewards.h"
#include "play/ShootingMode.h"

namespace game {

template <class Role>
Role& role(const GameManager& g) {
    return required(g.getComponent<Role>(), "run role beside the GameManager");
}

}  // namespace game
