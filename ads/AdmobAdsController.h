#pragma once
// The AdMob adapter: initialises the SDK, keeps the game's ad objects (a banner, an interstitial, two
// rewarded slots on the same unit, a rewarded interstitial and a banner shown while native ads load),
// answers the dispatcher's availability checks (which start loads as a side effect), shows the ads,
// stamps the show times into the dispatcher and pays earned rewards through the coin ledger. Every SDK
// callback runs on the main thread (OnMainThread.h).

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/Singleton.h"
#include "engine/frame/Statics.h"
#include "engine/reflect/OperationList.h"
#include "platform/ads/AdMob.h"

namespace game {

class AdmobAdsController : public Singleton<AdmobAdsController> {
public:
    enum class RewardedAdPosition { MainMenu = 0, GamePlay = 1 };

    std::shared_ptr<platform::admob::BannerView> bannerView;
    std::shared_ptr<platform::admob::InterstitialAd> interstitialAd;
    std::shared_ptr<platform::admob::RewardedInterstitialAd> rewardedInterstitialAd;
    std::shared_ptr<platform::admob::RewardedAd> mainMenuRewardedAd;
    std::shared_ptr<platform::admob::RewardedAd> gamePlayRewardedAd;
    std::shared_ptr<platform::admob::BannerView> loadingBannerAd_ForNative;

    engine::OperationList OnAdLoadedEvent, OnAdFailedToLoadEvent, OnMainMenuRewardedAdFailedToLoadEvent,
        OnMainMenuRewardedAdLoadedEvent, OnGamePlayRewardedAdFailedToLoadEvent, OnInterstitialAdFailedToLoadEvent,
        OnAdOpeningEvent, OnAdFailedToShowEvent, OnMainMenuUserEarnedRewardEvent, OnGamePlayUserEarnedRewardEvent,
        OnAdClosedEvent, OnMainMenuRewardedAdClosedEvent, OnGamePlayRewardedAdClosedEvent,
        OnGamePlayRewardedAdLoadedEvent, OnInterstitialAdClosedEvent, OnInterstitialAdLoadedEvent,
        OnAdLeavingApplicationEvent;

    // True once the SDK reported one adapter ready; never reset.
    static inline engine::Static<bool> isAdmobInitialized{false};
    bool isInterstitialInProgress = false;
    bool isRewardedInterstitialInProgress = false;
    bool isMainMenuRewardedInProgress = false;
    bool isGamePlayRewardedInProgress = false;

    std::string _appId, _bannerID, _interstitialID, _rewarded_id, _rewardedInterstitialID;
    std::string nativeAdsID = "ca-app-pub-3940256099942544/2247696110";  // AdMob's public sample unit
    platform::admob::AdSize adSize = platform::admob::AdSize::SmartBanner;
    platform::admob::AdPosition adPosition = platform::admob::AdPosition::Top;
    platform::admob::AdSize adSize_ForNative = platform::admob::AdSize::MediumRectangle;
    platform::admob::AdPosition bannerAdPosition_ForNative = platform::admob::AdPosition::BottomLeft;

    static void reflect(engine::TypeBuilder<AdmobAdsController>& b);

    [[nodiscard]] bool IsInterstitialAdAvailable();
    void ShowInterstitialAd();
    void RequestAndLoadInterstitialAd();
    void DestroyInterstitialAd();

    [[nodiscard]] bool IsRewardedAdAvailable();
    void ShowRewardedAd();
    void RequestAndLoadRewardedAd();

    [[nodiscard]] bool IsRewardedInterstitialAdAvailable();
    void RequestAndLoadRewardedInterstitialAd();
    void ShowRewardedInterstitialAd();
    void DestroyRewardedInterstitialAd();

    void RequestBannerAd();
    void ShowBannerAd();
    void HideBannerAd();
    void DestroyBannerAd();
    void RequestBannerLoadingAd_ForNative(int nativeAdBannerSize, int nativeAdBannerPosition);
    void ShowBannerLoadingAd_ForNative();
    void DestroyBannerLoadingAd_ForNative();
    void UpdateNativeBannerAdSizeAndAdPosition(int nativeAdBannerSize, int nativeAdBannerPosition);

    // The dispatcher's banner size as AdMob's; nullopt outside 0 to 4.
    [[nodiscard]] static std::optional<platform::admob::AdSize> sizeFor(int bannerSize);

protected:
    void singletonAwake() override;
    void start() override;
    void update() override;

private:
    // One full-screen show: the reward its requester recorded, paid at most once, and its screen token.
    struct Show {
        uint64_t adId = 0;
        int rewardId = 0;
        int screen = 0;
        bool paid = false;
        bool closed = false;
    };

    void HandleInitializationStatus(const platform::admob::InitializationStatus& status);
    void RequestAndLoadMainMenuRewardedAd();
    void RequestAndLoadGamePlayRewardedAd();
    std::shared_ptr<platform::admob::RewardedAd> CreateAndLoadRewardedAd(const std::string& adUnitId,
                                                                         RewardedAdPosition rewardedAdPosition);
    void RewardedAdListenerCheckCallMainMenu();
    void RewardedAdListenerCheckCallGamePlay();
    void AdLoadCallback_RewardedInterstitial(std::shared_ptr<platform::admob::RewardedInterstitialAd> ad,
                                             std::optional<std::string> error);
    void UserEarnedRewardCallback_RewardedInterstitial(uint64_t adId, const platform::admob::Reward& reward);
    void HandleAdFailedToPresent(uint64_t adId);

    void rewardEarned(RewardedAdPosition slot, uint64_t adId, const platform::admob::Reward& reward);
    std::shared_ptr<platform::admob::RewardedAd>& slot(RewardedAdPosition p);
    bool& slotInProgress(RewardedAdPosition p);
    Show& beginShow(uint64_t adId, int screen);
    Show* findShow(uint64_t adId);
    void endShow(uint64_t adId);

    std::deque<Show> shows_;  // the latest few
};

// An earned reward's amount as the log writes it: "10", "2.5".
[[nodiscard]] std::string rewardAmountText(double amount);

}  // namespace game
