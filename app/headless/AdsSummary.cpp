/*
 * Formats the ad screen's counts and the rewards paid as text for a run's summary, and passes on
 * whether an ad is up.
 */
#include "app/headless/AdsSummary.h"

#include "ads/AdScreen.h"
#include "data/Data_Container.h"

namespace app {

std::string adsSummary() {
    using K = game::AdScreen::Kind;
    // No leading separator or line end: the autopilot joins this to its own summary with a comma.
    return "ads shown " + std::to_string(game::AdScreen::shownTotal()) + " (interstitial " +
           std::to_string(game::AdScreen::shown(K::Interstitial)) + ", rewarded " +
           std::to_string(game::AdScreen::shown(K::Rewarded)) + ", rewarded interstitial " +
           std::to_string(game::AdScreen::shown(K::RewardedInterstitial)) + "), rewards paid " +
           std::to_string(game::Data_Container::rewardsPaid.get());
}

bool adOnScreen() { return game::AdScreen::busy(); }

}  // namespace app
