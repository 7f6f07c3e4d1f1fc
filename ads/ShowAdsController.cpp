/*
 * Decides whether an ad may be requested now and which network gets the request. The public calls
 * test a switch and a time limit, then hand over to a walk along adNetworksPriority that stops at
 * the first network with an ad available. The last-show times are only read here, so a request
 * that finds no ad does not start a new waiting interval. Banners take another path: a request
 * that no network can accept is remembered in bannerPending_ and repeated by OnNetworkReady().
 */
#include "ads/ShowAdsController.h"

#include <algorithm>
#include <exception>

#include "ads/AdmobAdsController.h"
#include "ads/UNetworkAdsController.h"
#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

using engine::Time;

void ShowAdsController::reflect(engine::TypeBuilder<ShowAdsController>& b) {
    using S = ShowAdsController;
    reflectSingleton(b);
    b.field("showInterstitialAdsFlag", &S::showInterstitialAdsFlag)
        .field("showRewardedInterstitialAdsFlag", &S::showRewardedInterstitialAdsFlag)
        .field("showRewardedAdsFlag", &S::showRewardedAdsFlag)
        .field("showBannerAdsFlag", &S::showBannerAdsFlag)
        .field("showCustomNativeAdsFlag", &S::showCustomNativeAdsFlag)
        .field("showAdmonNativeAdsFlag", &S::showAdmonNativeAdsFlag)
        .field("interstitialAdDelayTime", &S::interstitialAdDelayTime)
        .field("rewardedAdDelayTime", &S::rewardedAdDelayTime)
        .field("adNetworksPriority", &S::adNetworksPriority)
        .field("_bannerSize", &S::_bannerSize)
        .field("_bannerPosition", &S::_bannerPosition)
        .op("ShowInterstitialAd", &S::ShowInterstitialAd)
        .op("ShowRewardedAd", &S::ShowRewardedAd)
        .op("ShowRewardedInterstitialAd", &S::ShowRewardedInterstitialAd)
        .op("ShowBannerAd", &S::ShowBannerAd)
        .op("HideBannerAd", &S::HideBannerAd)
        .op("DestroyBannerAd", &S::DestroyBannerAd)
        .op("InitialAdsCallForAllNetworks", &S::InitialAdsCallForAllNetworks);
}

void ShowAdsController::ShowInterstitialAd() {
    if (!showInterstitialAdsFlag) return;
    // The comparison is strict. With the initial -10 and a delay of 10 the sum is 0, so a call at
    // time 0 is turned down and one at 0.1 goes through.
    if (Time::time() > lastTimeInterstitialAdCalled + interstitialAdDelayTime) RecursiveCallForInterstitialAd(0);
}

void ShowAdsController::ShowRewardedAd() {
    if (!showRewardedAdsFlag) return;
    if (Time::time() > lastTimeRewardedAdCalled + rewardedAdDelayTime) RecursiveCallForRewardedAd(0);
}

ShowAdsController::RewardedRefusal ShowAdsController::rewardedRefusal() {
    // The switch and the interval come first, so a network is asked, and perhaps made to load,
    // only when both allow an ad.
    if (!showRewardedAdsFlag) return RewardedRefusal::Off;
    if (secondsUntilRewarded() > 0) return RewardedRefusal::TooSoon;
    return rewardedReadySomewhere() ? RewardedRefusal::None : RewardedRefusal::NoneReady;
}

float ShowAdsController::secondsUntilRewarded() const {
    // With a last show at 100 and a delay of 30, time 112 gives 18; at 140 the difference is -10
    // and is raised to 0.
    return std::max(0.0f, lastTimeRewardedAdCalled + rewardedAdDelayTime - Time::time());
}

// The walk of RecursiveCallForRewardedAd, asking without showing.
bool ShowAdsController::rewardedReadySomewhere() {
    // Must keep the same letters and order as RecursiveCallForRewardedAd(), or the answer would
    // differ from what a real request does.
    for (const char network : adNetworksPriority) {
        switch (network) {
            case 'A':
                if (AdmobAdsController* a = AdmobAdsController::Instance(); a && a->IsRewardedAdAvailable())
                    return true;
                break;
            case 'F': break;
            case 'U':
                if (UNetworkAdsController* u = UNetworkAdsController::Instance(); u && u->IsRewardedAdAvailable())
                    return true;
                break;
            default: return false;
        }
    }
    return false;
}

void ShowAdsController::ShowRewardedInterstitialAd() {
    if (!showRewardedInterstitialAdsFlag) return;
    // Shares the interstitial delay but measures it from its own last-show time, so an ordinary
    // interstitial does not hold this kind back. Only AdMob is asked; the priority letters play no
    // part.
    if (Time::time() <= lastTimeRewardedInterstitialAdCalled + interstitialAdDelayTime) return;
    AdmobAdsController* admob = AdmobAdsController::Instance();
    if (admob && admob->IsRewardedInterstitialAdAvailable()) admob->ShowRewardedInterstitialAd();
}

namespace {

// The banner operations pass an SDK failure on to the caller after logging it.
template <class F>
void forwardToAdmob(F f) {
    AdmobAdsController* admob = AdmobAdsController::Instance();
    // Without an AdMob adapter the banner operations do nothing and report nothing.
    if (!admob) return;
    try {
        f(*admob);
    } catch (const std::exception& e) {
        engine::Log::error(e.what());
        // A bare throw passes on the original exception with its own type, which throwing e would
        // cut down to std::exception.
        throw;
    }
}

}  // namespace

void ShowAdsController::ShowBannerAd() {
    forwardToAdmob([](AdmobAdsController& a) { a.ShowBannerAd(); });
}
void ShowAdsController::HideBannerAd() {
    forwardToAdmob([](AdmobAdsController& a) { a.HideBannerAd(); });
}
void ShowAdsController::DestroyBannerAd() {
    forwardToAdmob([](AdmobAdsController& a) { a.DestroyBannerAd(); });
}

void ShowAdsController::InitialAdsCallForAllNetworks() {
    // The banner goes first and depends on its switch; the availability checks after it run
    // whatever the switches say.
    LoadBannerAd();
    if (AdmobAdsController* admob = AdmobAdsController::Instance()) {
        (void)admob->IsInterstitialAdAvailable();  // for the load it starts
        (void)admob->IsRewardedAdAvailable();
        (void)admob->IsRewardedInterstitialAdAvailable();  // so that the first ask finds one ready
    }
}

void ShowAdsController::LoadBannerAd() {
    if (showBannerAdsFlag) RecursiveCallForBannerAd(0);
}

void ShowAdsController::OnNetworkReady() {
    // LoadBannerAd() tests the switch again, so a banner turned off since it was asked for is not
    // requested.
    if (bannerPending_) LoadBannerAd();
}

void ShowAdsController::RecursiveCallForInterstitialAd(int currentIndex) {
    // A loop in spite of the name. The size is cast to int before 1 is taken away, so an empty
    // priority gives -1 and the body never runs; unsigned arithmetic would wrap round to a huge
    // bound.
    for (; currentIndex <= static_cast<int>(adNetworksPriority.size()) - 1; ++currentIndex) {
        switch (adNetworksPriority[currentIndex]) {
            case 'A':
                if (AdmobAdsController* a = AdmobAdsController::Instance(); a && a->IsInterstitialAdAvailable()) {
                    a->ShowInterstitialAd();
                    return;
                }
                break;
            case 'F': break;
            case 'U':
                if (UNetworkAdsController* u = UNetworkAdsController::Instance(); u && u->IsInterstitialAdAvailable()) {
                    u->ShowInterstitialAd();
                    return;
                }
                break;
            // An unknown letter ends the whole walk: with "AXU" the U network is never asked, even
            // if AdMob has nothing.
            default: return;
        }
    }
}

void ShowAdsController::RecursiveCallForRewardedAd(int currentIndex) {
    // The first network with an ad shows it and ends the walk, so one request leads to at most one
    // ad.
    for (; currentIndex <= static_cast<int>(adNetworksPriority.size()) - 1; ++currentIndex) {
        switch (adNetworksPriority[currentIndex]) {
            case 'A':
                if (AdmobAdsController* a = AdmobAdsController::Instance(); a && a->IsRewardedAdAvailable()) {
                    a->ShowRewardedAd();
                    return;
                }
                break;
            case 'F': break;
            case 'U':
                if (UNetworkAdsController* u = UNetworkAdsController::Instance(); u && u->IsRewardedAdAvailable()) {
                    u->ShowRewardedAd();
                    return;
                }
                break;
            default: return;
        }
    }
}

void ShowAdsController::RecursiveCallForBannerAd(int currentIndex) {
    bannerPending_ = true;  // until a network takes it
    for (; currentIndex <= static_cast<int>(adNetworksPriority.size()) - 1; ++currentIndex) {
        switch (adNetworksPriority[currentIndex]) {
            case 'A':
                // Before AdMob is initialised the walk passes on. With "AU" it then runs off the
                // end, and bannerPending_ stays true for OnNetworkReady() to find.
                if (AdmobAdsController::isAdmobInitialized.get()) {
                    if (AdmobAdsController* a = AdmobAdsController::Instance()) {
                        // Cleared ahead of the request, so a later OnNetworkReady() does not ask
                        // for the same banner again.
                        bannerPending_ = false;
                        a->RequestBannerAd();
                        return;
                    }
                }
                break;
            case 'F':
            // Neither of these networks is given banner requests; the letters are passed over
            // without ending the walk.
            case 'U': break;
            default: return;
        }
    }
}

}  // namespace game
