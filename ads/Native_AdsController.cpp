/*
 * Loads a unified native ad when the behaviour is enabled and fills the panel's widgets with it.
 * onEnable() checks that the SDK is ready and native ads are switched on, hides the panel and
 * calls RequestNativeAd(). The success handler stores the ad and raises unifiedNativeAdLoaded; the
 * next update() lowers that flag and calls layOut(), which shows the panel again. adStatus tracks
 * the request, while the flag hands the ad over to update().
 */
#include "ads/Native_AdsController.h"

#include <exception>

#include "ads/AdmobAdsController.h"
#include "ads/OnMainThread.h"
#include "ads/ShowAdsController.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "platform/ads/AdMob.h"

namespace game {

void Native_AdsController::reflect(engine::TypeBuilder<Native_AdsController>& b) {
    using N = Native_AdsController;
    b.field("iconTexture", &N::iconTexture)
        .field("mainImage", &N::mainImage)
        .field("headline", &N::headline)
        .field("installButton", &N::installButton)
        .field("text_btn", &N::text_btn)
        .field("adChoice", &N::adChoice)
        .field("mainBodyText", &N::mainBodyText)
        .field("nativeAdsID", &N::nativeAdsID)
        .field("imageObjs", &N::imageObjs)
        .field("nativePanel", &N::nativePanel)
        .op("RequestNativeAd", &N::RequestNativeAd);
}

void Native_AdsController::awake() {
    adStatus = AdStatus::FirstCall;
    // The adapter's unit ID replaces the one set on this object. onEnable() reads it again, which
    // covers an adapter that did not exist yet at this point.
    if (AdmobAdsController* admob = AdmobAdsController::Instance()) nativeAdsID = admob->nativeAdsID;
}

void Native_AdsController::onEnable() {
    try {
        AdmobAdsController* admob = AdmobAdsController::Instance();
        if (admob) nativeAdsID = admob->nativeAdsID;
        if (!admob || !AdmobAdsController::isAdmobInitialized) return;
        ShowAdsController* ads = ShowAdsController::Instance();
        if (!ads || !ads->showAdmonNativeAdsFlag) return;
        if (nativePanel) nativePanel->setActive(false);
        // After a success or a failure, a new enabling asks for a fresh ad. The check for a
        // running request is made here and not in RequestNativeAd(), which is also registered as
        // an operation and starts a load whenever it is called.
        if (adStatus != AdStatus::Progress) RequestNativeAd();
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Native_AdsController: ") + e.what());
    }
}

void Native_AdsController::RequestNativeAd() {
    // Drops only the last loaded ad. The one on display is still held by newNativeAd until
    // layOut() replaces it.
    nativeAd.reset();
    // Set before LoadAd, so that it cannot overwrite the status an answer has written.
    adStatus = AdStatus::Progress;
    loader_ = platform::admob::AdLoader::Builder(nativeAdsID).ForUnifiedNativeAd().Build();
    loader_->OnUnifiedNativeAdLoaded +=
        onMainThread(*this, [](Native_AdsController& self, std::shared_ptr<platform::admob::UnifiedNativeAd> ad) {
            self.adStatus = AdStatus::Loaded;
            self.nativeAd = std::move(ad);
            self.unifiedNativeAdLoaded = true;
        });
    loader_->OnAdFailedToLoad += onMainThread(*this, [](Native_AdsController& self, std::string message) {
        self.adStatus = AdStatus::Failed;
        engine::Log::warning("Native_AdsController: the native ad failed to load: " + message);
    });
    loader_->LoadAd(platform::admob::AdRequest{});
}

void Native_AdsController::update() {
    if (!unifiedNativeAdLoaded) return;
    // Lowered before layOut() runs, so a layout that throws is logged once and not attempted again
    // every frame.
    unifiedNativeAdLoaded = false;
    try {
        layOut();
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Native_AdsController: ") + e.what());
    }
}

void Native_AdsController::layOut() {
    newNativeAd = nativeAd;  // the ad shown before is released with the last reference to it
    if (!newNativeAd) return;
    if (auto picture = newNativeAd->GetImageTexture(); picture && mainImage) {
        mainImage->sprite = engine::ui::Sprite::fromImage("NativeAdImage", picture);
    }
    if (headline) headline->setText(newNativeAd->GetHeadlineText());
    if (text_btn) text_btn->setText(newNativeAd->GetCallToActionText());
    // The call-to-action object: its button reports the click to the ad.
    if (installButton) {
        if (auto* button = installButton->getComponent<engine::ui::Button>()) {
            // The button outlives the single ad, so the listener from the previous layout is
            // removed first. Without this, after three ads one click would count three times. An
            // ID of 0 means none has been added yet.
            if (clickListener_) button->onClick.removeListener(clickListener_);
            clickListener_ = button->onClick.addListener([this] {
                ++clicks_;
                // The headline is read at the moment of the click, so the log names the ad then on
                // display.
                engine::Log::info("Native_AdsController: call to action of \"" +
                                  (newNativeAd ? newNativeAd->GetHeadlineText() : std::string()) + "\" clicked");
            });
        }
    }
    if (mainBodyText) mainBodyText->setText(newNativeAd->GetBodyText());
    // Comes last, so the panel appears with its texts already filled in, and an exception above
    // leaves it unopened.
    if (nativePanel) nativePanel->setActive(true);
}

}  // namespace game
