/*
 * On each enable, makes the referenced panel active only if a dispatcher exists and its
 * custom-native flag is set; a flag that changes later takes effect at the next enable.
 */
#include "ads/ShouldGamePlayNativeBeShown.h"

#include "ads/ShowAdsController.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void ShouldGamePlayNativeBeShown::reflect(engine::TypeBuilder<ShouldGamePlayNativeBeShown>& b) {
    b.field("customGamePlayNativePanel", &ShouldGamePlayNativeBeShown::customGamePlayNativePanel);
}

void ShouldGamePlayNativeBeShown::onEnable() {
    if (!customGamePlayNativePanel) return;
    ShowAdsController* ads = ShowAdsController::Instance();
    customGamePlayNativePanel->setActive(ads && ads->showCustomNativeAdsFlag);
}

}  // namespace game
