/*
 * Shows the rating card when a stored switch and the shared prompt pacing both agree, and pays
 * coins for the first click on it. CheckRating looks at start, and GetSplashLink makes it look
 * again once the switch has arrived from the server. The card then ends in Rate or Decline, and
 * both report an answer to ratePrompt.
 */
#include "menus/IncentiveRating.h"

#include <algorithm>

#include "data/RatePrompt.h"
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
    // Shared with the completion panel's card: once a session, never once answered, not for a new player.
    if (!ratePrompt::mayAsk()) return;
    incentiveRating->setActive(true);
    // Reported only once the card is switched on, so a look that ends at one of the returns above
    // does not count as asking.
    ratePrompt::asked();
}

void IncentiveRate::reflect(engine::TypeBuilder<IncentiveRate>& b) {
    b.field("storeUrl", &IncentiveRate::storeUrl)
        .op("Rate", &IncentiveRate::Rate)
        .op("Decline", &IncentiveRate::Decline);
}

void IncentiveRate::Decline() {
    playClick();
    ratePrompt::answered();
    gameObject().setActive(false);
}

void IncentiveRate::onPointerClick(const engine::ui::PointerEvent&) { Rate(); }

void IncentiveRate::Rate() {
    playClick();
    // A refused address is logged by the opener; the click still counts.
    (void)engine::Engine::current().application().openURL(storeUrl);
    ratePrompt::answered();
    // The mark is saved before the coins are added: a stop between the two saves can lose the
    // reward but cannot pay it twice.
    if (PlayerPrefs::getInt("AlreadyRated", 0) != 1) {
        PlayerPrefs::setInt("AlreadyRated", 1);
        PlayerPrefs::save();
        // A negative stored count is taken as 0, so -200 becomes 1000 and 2500 becomes 3500.
        const int collected = std::max(0, PlayerPrefs::getInt("coincollected", 0));
        PlayerPrefs::setInt("coincollected", engine::saturatingAdd(collected, kIncentiveRatingCoins));
        PlayerPrefs::save();
        engine::Log::info("IncentiveRate: rated; " + std::to_string(kIncentiveRatingCoins) +
                          " added to \"coincollected\"");
    }
    gameObject().setActive(false);
}

}  // namespace game
