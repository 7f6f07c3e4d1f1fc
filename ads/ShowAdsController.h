#pragma once
// The ad dispatcher: the one entry point for ad requests. For each request it checks the kind's switch and
// its minimum interval on the game clock, then walks the network priority letters ("A" AdMob, "U" the U
// network, "F" passed over, anything else ends the walk) until a network has an ad ready. The adapters
// show the ads and write the show times back here, which is how the pacing works.

#include <string>

#include "core/Singleton.h"

namespace game {

class ShowAdsController : public Singleton<ShowAdsController> {
public:
    enum class BannerSize { Banner = 0, SmartBanner = 1, MediumRectangle = 2, IABBanner = 3, Leaderboard = 4 };
    // AdMob's ad positions.
    enum class AdPosition {
        Top = 0,
        Bottom = 1,
        TopLeft = 2,
        TopRight = 3,
        BottomLeft = 4,
        BottomRight = 5,
        Center = 6
    };

    bool showInterstitialAdsFlag = false;
    bool showRewardedInterstitialAdsFlag = false;
    bool showRewardedAdsFlag = false;
    bool showBannerAdsFlag = false;
    bool showCustomNativeAdsFlag = false;  // read by the promotion panels and the more-games button
    bool showAdmonNativeAdsFlag = false;   // read by the AdMob native panel
    float interstitialAdDelayTime = 10;    // also between two rewarded interstitials
    float rewardedAdDelayTime = 30;
    std::string adNetworksPriority = "AU";
    float lastTimeRewardedAdCalled = -30;  // game-clock seconds, written by the adapters
    float lastTimeInterstitialAdCalled = -10;
    float lastTimeRewardedInterstitialAdCalled = -10;
    BannerSize _bannerSize = BannerSize::Banner;
    AdPosition _bannerPosition = AdPosition::Top;

    static void reflect(engine::TypeBuilder<ShowAdsController>& b);

    void ShowInterstitialAd();
    void ShowRewardedAd();
    // Why ShowRewardedAd would show nothing now, for a button that must say so (None: it would show).
    // Asking a network whether it has an ad may start a load there, as any availability check does.
    enum class RewardedRefusal { None, Off, TooSoon, NoneReady };
    [[nodiscard]] RewardedRefusal rewardedRefusal();
    // Game-clock seconds until the rewarded interval has passed (0 when it has).
    [[nodiscard]] float secondsUntilRewarded() const;
    void ShowRewardedInterstitialAd();
    void ShowBannerAd();
    void HideBannerAd();
    void DestroyBannerAd();
    // First calls once the server configuration is applied: the banner, then loads at AdMob.
    void InitialAdsCallForAllNetworks();
    // An ad network finished initialising: a banner asked for before any network could serve it is
    // requested now.
    void OnNetworkReady();

private:
    void LoadBannerAd();
    void RecursiveCallForInterstitialAd(int currentIndex);
    void RecursiveCallForRewardedAd(int currentIndex);
    [[nodiscard]] bool rewardedReadySomewhere();
    void RecursiveCallForBannerAd(int currentIndex);

    bool bannerPending_ = false;  // asked for while no network could take the request
};

}  // namespace game
