/*
 * Cycles one promotional icon through the five games of a list while custom native ads are
 * switched on. Enabling the panel copies the list's data and starts the cycle at once, or leaves
 * update polling until the flag turns on. From then on each ChangeGame step shows its game or
 * skips it, and schedules the next step by name until onDisable cancels the chain.
 */
#include "promo/CustomNativeAdAutoLoader.h"

#include "ads/ShowAdsController.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "promo/CustomCrossPromotionalReferenceContainer.h"

namespace game {
namespace {

// A missing controller counts as off, so a panel enabled before it exists waits in update.
bool customNativeAdsOn() {
    ShowAdsController* ads = ShowAdsController::Instance();
    return ads && ads->showCustomNativeAdsFlag;
}

}  // namespace

void CustomNativeAdAutoLoader::reflect(engine::TypeBuilder<CustomNativeAdAutoLoader>& b) {
    using C = CustomNativeAdAutoLoader;
    reflectPanel(b);
    b.field("crossButton", &C::crossButton)
        .field("label", &C::label)
        .op("showIcons", &C::showIcons)
        .op("HideIcons", &C::HideIcons)
        .op("CustomNativeIconClicked", &C::CustomNativeIconClicked)
        .op("ChangeGame1", &C::ChangeGame1)
        .op("ChangeGame2", &C::ChangeGame2)
        .op("ChangeGame3", &C::ChangeGame3)
        .op("ChangeGame4", &C::ChangeGame4)
        .op("ChangeGame5", &C::ChangeGame5);
}

void CustomNativeAdAutoLoader::onEnable() {
    selectList();
    RecheckForData();
    waitingForFlag_ = !customNativeAdsOn();
    if (!waitingForFlag_) showIcons();
}

void CustomNativeAdAutoLoader::update() {
    if (waitingForFlag_ && customNativeAdsOn()) {
        // Cleared first so the cycle is started once. The data is copied again because the source
        // may have received pictures during the wait.
        waitingForFlag_ = false;
        RecheckForData();
        showIcons();
    }
}

void CustomNativeAdAutoLoader::onDisable() {
    cancelInvoke();
    waitingForFlag_ = false;
    HideIcons();
}

void CustomNativeAdAutoLoader::showIcons() {
    // Offline, nothing is activated and no ChangeGame step is scheduled.
    if (!online()) return;
    if (IconObject) IconObject->setActive(true);
    if (crossButton) crossButton->setActive(true);
    if (label) label->setActive(true);
    ChangeGame1();
}

void CustomNativeAdAutoLoader::HideIcons() {
    shownGame_ = 0;
    if (IconObject) IconObject->setActive(false);
    if (crossButton) crossButton->setActive(false);
    if (label) label->setActive(false);
}

void CustomNativeAdAutoLoader::CustomNativeIconClicked() {
    if (auto* registry = CustomCrossPromotionalReferenceContainer::Instance()) {
        registry->ShowCustomNativePanel(static_cast<int>(customPrmotionalListNo));
    }
}

void CustomNativeAdAutoLoader::changeGame(int game) {
    // The game number wraps: game 2 schedules ChangeGame3, game 5 schedules ChangeGame1. The
    // string has to match an op name registered in reflect.
    const std::string next = "ChangeGame" + std::to_string(game == 5 ? 1 : game + 1);
    // Games count from 1 but pictures from 0, so game 3 looks at picture 2. The address and
    // shownGame_ change only together with the picture, so a skipped game leaves the previous one
    // on show and tappable.
    if (hasPicture(game - 1)) {
        GenaricURL = gameUrl(game);
        shownGame_ = game;
        EnableDisableImages(game - 1);
        invoke(next, 4);
        return;
    }
    // A missing game is passed over; passing games 4 and 5 copies the source again, so late pictures join.
    if (game == 4) RecheckForData();
    invoke(next, 0.2f);
    if (game == 5) RecheckForData();
}

void CustomNativeAdAutoLoader::EnableDisableImages(int EnableIndex) {
    for (size_t i = 0; i < GameImageArray.size(); ++i) {
        if (GameImageArray[i]) GameImageArray[i]->gameObject().setActive(static_cast<int>(i) == EnableIndex);
    }
}

}  // namespace game
