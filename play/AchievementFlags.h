#pragma once
// The two stored flags of each achievement n: "Achievement" + n + "Available" (earned, not yet claimed) and
// "Achievement" + n + "Claimed". An achievement is earned only while it is unclaimed, so a claimed one is
// never earned again.

#include "data/PlayerPrefsHandler.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {

[[nodiscard]] inline bool achievementClaimed(int n) {
    return engine::PlayerPrefs::getInt(indexedKey("Achievement", n, "Claimed"), 0) != 0;
}

inline void earnAchievement(int n) {
    if (!achievementClaimed(n)) engine::PlayerPrefs::setInt(indexedKey("Achievement", n, "Available"), 1);
}

}  // namespace game
