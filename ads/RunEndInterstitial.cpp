#include "ads/RunEndInterstitial.h"

#include "ads/ShowAdsController.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"

namespace game {

void RunEndInterstitial::reflect(engine::TypeBuilder<RunEndInterstitial>& b) {
    b.field("failurePanel", &RunEndInterstitial::failurePanel);
}

void RunEndInterstitial::onEnable() {
    const GameManager* g = GameManager::Instance();
    if (!g) return;
    const int level = g->currentLevel;
    if (failurePanel) {
        if (++failuresThisSession.get()[level] == 1) return;
    } else if (level == 0) {
        return;
    }
    if (ShowAdsController* d = ShowAdsController::Instance()) d->ShowInterstitialAd();
}

}  // namespace game
