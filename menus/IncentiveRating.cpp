/*
 * Decides when the menu starts whether to show the rating popup, and handles the click on it. The
 * two classes hold no reference to each other and meet in the stored "AlreadyRated": Rate writes
 * it, CheckIncentivePopup reads it. The popup object is shown by the first class and hidden by the
 * second.
 */
#include "menus/IncentiveRating.h"

#include <algorithm>

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/math/Saturating.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"
#include "menus/MenuClick.h"

namespace game {

using engine::PlayerPrefs;

void CheckRating::reflect(engine::TypeBuilder<CheckRating>& b) {
    b.field("incentiveRating", &CheckRating::incentiveRating)
        .op("CheckIncentivePopup", &CheckRating::CheckIncentivePopup);
}

void CheckRating::start() { CheckIncentivePopup(); }

void CheckRating::CheckIncentivePopup() {
    if (!incentiveRating) return;
    if (PlayerPrefs::getString("CanshowCustomPopup", "") != "YES") return;
    // The reward is paid once: a player who rated is not asked again.
    if (PlayerPrefs::getInt("AlreadyRated", 0) == 1) return;
    incentiveRating->setActive(true);
}

void IncentiveRate::reflect(engine::TypeBuilder<IncentiveRate>& b) {
    b.field("storeUrl", &IncentiveRate::storeUrl).op("Rate", &IncentiveRate::Rate);
}

void IncentiveRate::onPointerClick(const engine::ui::PointerEvent&) { Rate(); }

void IncentiveRate::Rate() {
    playClick();
    // A refused address is logged by the opener; the click still counts.
    (void)engine::Engine::current().application().openURL(storeUrl);
    // The mark is saved before the coins are added, so a stop between the two saves can never lead
    // to a second payment.
    if (PlayerPrefs::getInt("AlreadyRated", 0) != 1) {
        PlayerPrefs::setInt("AlreadyRated", 1);
        PlayerPrefs::save();
        // A negative stored total counts as 0: -50 becomes 1000, not 950.
        const int collected = std::max(0, PlayerPrefs::getInt("coincollected", 0));
        PlayerPrefs::setInt("coincollected", engine::saturatingAdd(collected, kIncentiveRatingCoins));
        PlayerPrefs::save();
        engine::Log::info("IncentiveRate: rated; " + std::to_string(kIncentiveRatingCoins) +
                          " added to \"coincollected\"");
    }
    gameObject().setActive(false);
}

}  // namespace game
