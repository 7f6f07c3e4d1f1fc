/*
 * Draws the achievement rows from stored preferences and pays a row's reward when it is claimed.
 * refresh() runs on each enable and derives the rows' objects and the badge from the claimed and
 * available flags. ClaimAchievement() moves one row from available to claimed, gives its objects
 * the state refresh() shows for a claimed row, then credits the coins. A row's index is also the
 * number in its preference keys, so reordering the list ties rows to other stored flags.
 */
#include "menus/AchievementsManager.h"

#include <algorithm>

#include "data/CoinLedger.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Log.h"
#include "engine/math/Saturating.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"
#include "menus/MainMenu.h"
#include "menus/MenuClick.h"
#include "menus/Show.h"
#include "play/AchievementFlags.h"

namespace game {

using engine::PlayerPrefs;

void Achievements::reflect(engine::TypeBuilder<Achievements>& b) {
    b.field("claimButton", &Achievements::claimButton)
        .field("claimedImage", &Achievements::claimedImage)
        .field("tick", &Achievements::tick)
        .field("reward", &Achievements::reward);
}

void AchievementsManager::reflect(engine::TypeBuilder<AchievementsManager>& b) {
    b.field("achievements", &AchievementsManager::achievements)
        .field("notification", &AchievementsManager::notification)
        .op("ClaimAchievement", &AchievementsManager::ClaimAchievement)
        .op("Refresh", &AchievementsManager::refresh);
}

void AchievementsManager::onEnable() { refresh(); }

void AchievementsManager::refresh() {
    engine::Log::info("GameTime " + std::to_string(PlayerPrefs::getInt("GameTime", 0)));
    for (int i = 0; i < static_cast<int>(achievements.size()); ++i) {
        Achievements& row = achievements[i];
        if (achievementClaimed(i)) {
            show(row.tick, true);
            show(row.claimedImage, true);
            show(row.claimButton, false);
            continue;
        }
        show(row.claimedImage, false);
        const int available = PlayerPrefs::getInt(indexedKey("Achievement", i, "Available"), 0);
        show(row.tick, false);
        if (available == 1) {
            show(row.claimButton, true);
            // One claimable row is enough: later rows never lower the flag, so claimed, available,
            // locked still shows the badge.
            canNotify = true;
        } else {
            show(row.claimButton, false);
        }
    }
    show(notification, canNotify);
    // Reset for the next pass; left set, the badge would come back on a refresh with nothing to
    // claim.
    canNotify = false;
}

void AchievementsManager::ClaimAchievement(int i) {
    if (i < 0 || i >= static_cast<int>(achievements.size())) {
        engine::Log::error("AchievementsManager: no row " + std::to_string(i));
        return;
    }
    // Only an earned, unclaimed achievement pays: a second claim (or one that was never earned) pays nothing.
    if (achievementClaimed(i) || PlayerPrefs::getInt(indexedKey("Achievement", i, "Available"), 0) != 1) {
        engine::Log::warning("AchievementsManager: achievement " + std::to_string(i) + " cannot be claimed");
        return;
    }
    // Both flags change before the credit, so a repeated call for this row stops at the check
    // above.
    PlayerPrefs::setInt(indexedKey("Achievement", i, "Claimed"), 1);
    PlayerPrefs::setInt(indexedKey("Achievement", i, "Available"), 0);
    Achievements& row = achievements[i];
    show(row.claimButton, false);
    show(row.tick, true);
    show(row.claimedImage, true);
    const int balance = coinLedger().credit(row.reward, CoinReason::Achievement);
    show(notification, false);
    // Without a main menu the coins are still credited; only the display update is skipped.
    if (MainMenu* menu = MainMenu::Instance()) menu->showCoins(balance);
    playClick();
}

}  // namespace game
