/*
 * Counts failures per level and decides, each time its panel is enabled, whether to ask the
 * dispatcher for an interstitial.
 */
#include "ads/RunEndInterstitial.h"

#include "ads/ShowAdsController.h"
#include "data/RunSession.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void RunEndInterstitial::reflect(engine::TypeBuilder<RunEndInterstitial>& b) {
    b.field("failurePanel", &RunEndInterstitial::failurePanel);
}

void RunEndInterstitial::onEnable() {
    const RunSession* run = currentRun();
    if (!run) return;
    const int level = run->level();
    if (failurePanel) {
        // A level not seen yet starts at 0, so its first failure gives 1 and returns; the second
        // gives 2 and goes on.
        if (++failuresThisSession.get()[level] == 1) return;
    } else if (level == 0) {
        return;
    }
    if (ShowAdsController* d = ShowAdsController::Instance()) d->ShowInterstitialAd();
}

}  // namespace game
