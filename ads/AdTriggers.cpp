/*
 * Passes ad requests from scene objects on to the ShowAdsController. The behaviours that ask for
 * ads end in one of three request helpers, called from onEnable or from an operation registered in
 * reflect(); the two rewarded helpers also leave the reward id in Data_Container. Without a
 * controller the request is dropped. The remaining behaviours play button sounds, remove a loading
 * overlay or hold a panel reference.
 */
#include "ads/AdTriggers.h"

#include "ads/ShowAdsController.h"
#include "data/Data_Container.h"
#include "engine/base/Application.h"
#include "engine/frame/Engine.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

bool internetReachable() {
    return engine::Engine::current().application().internetReachability() != engine::Reachability::NotReachable;
}

namespace {

void requestInterstitial() {
    if (ShowAdsController* d = ShowAdsController::Instance()) d->ShowInterstitialAd();
}

void requestRewarded(int rewardId) {
    // The id goes first because AdmobAdsController copies it when its show starts; set afterwards,
    // the video would pay the previous reward. It is written even when there is no controller.
    Data_Container::currentRewardedAdId = rewardId;
    if (ShowAdsController* d = ShowAdsController::Instance()) d->ShowRewardedAd();
}

void requestRewardedInterstitial(int rewardId) {
    Data_Container::currentRewardedAdId = rewardId;
    if (ShowAdsController* d = ShowAdsController::Instance()) d->ShowRewardedInterstitialAd();
}

}  // namespace

// The quoted names are separate from the C++ names, so renaming a method does not rename its
// operation.
void AdCaller::reflect(engine::TypeBuilder<AdCaller>& b) {
    b.op("ShowStaticAd", &AdCaller::ShowStaticAd)
        .op("ShowRewardedAd", &AdCaller::ShowRewardedAd)
        .op("ShowRewardedAdWithNo", &AdCaller::ShowRewardedAdWithNo)
        .op("ShowRewardedInterstitialAd", &AdCaller::ShowRewardedInterstitialAd)
        .op("ShowRewardedInterstitialAdWithNo", &AdCaller::ShowRewardedInterstitialAdWithNo);
}

void AdCaller::ShowStaticAd() { requestInterstitial(); }

void AdCaller::ShowRewardedAd() {
    // When offline nothing is written, and the earlier reward id stays in place.
    if (internetReachable()) requestRewarded(9999);
}

void AdCaller::ShowRewardedAdWithNo(int rewardedAdId) {
    if (internetReachable()) requestRewarded(rewardedAdId);
}

void AdCaller::ShowRewardedInterstitialAd() { requestRewardedInterstitial(999); }

void AdCaller::ShowRewardedInterstitialAdWithNo(int rewardedInterstitialAdId) {
    requestRewardedInterstitial(rewardedInterstitialAdId);
}

void ShowInterstitialAd::reflect(engine::TypeBuilder<ShowInterstitialAd>&) {}
void ShowInterstitialAd::onEnable() { requestInterstitial(); }

void ShowRewardedAd::reflect(engine::TypeBuilder<ShowRewardedAd>& b) {
    b.field("rewardedAdId", &ShowRewardedAd::rewardedAdId);
}

void ShowRewardedAd::onEnable() {
    if (internetReachable()) requestRewarded(rewardedAdId);
}

void SoundManagerAdsCaller::reflect(engine::TypeBuilder<SoundManagerAdsCaller>& b) {
    using S = SoundManagerAdsCaller;
    b.field("btnSoundSource", &S::btnSoundSource)
        .field("btnSoundClip", &S::btnSoundClip)
        .field("btnSoundClip2", &S::btnSoundClip2)
        .field("bgSoundSource", &S::bgSoundSource)
        .op("btnClickSound", &S::btnClickSound)
        .op("btnGOSound", &S::btnGOSound);
}

// Both sounds go through btnSoundSource and differ only in the clip.
void SoundManagerAdsCaller::btnClickSound() { btnSoundSource->playOneShot(btnSoundClip, 1); }
void SoundManagerAdsCaller::btnGOSound() { btnSoundSource->playOneShot(btnSoundClip2, 1); }

void DestroyAdsLoadPannel::reflect(engine::TypeBuilder<DestroyAdsLoadPannel>&) {}

void DestroyAdsLoadPannel::onEnable() { startRoutine(destroyLater()); }

engine::Routine<> DestroyAdsLoadPannel::destroyLater() {
    co_await engine::WaitForSecondsRealtime(kDelay);
    // Takes the whole game object away, not just this behaviour.
    engine::destroy(&gameObject());
}

void AdsCallingManagerVarnelDep::reflect(engine::TypeBuilder<AdsCallingManagerVarnelDep>& b) {
    b.field("AdloadP", &AdsCallingManagerVarnelDep::AdloadP);
}

}  // namespace game
