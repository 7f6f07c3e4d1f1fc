#pragma once
// The U network adapter: initialises the network's SDK, answers whether an interstitial or a rewarded
// video is ready, shows them, stamps the show time into the dispatcher and pays a finished rewarded video
// through the coin ledger. Its listener's notifications run on the main thread (OnMainThread.h).

#include <deque>
#include <memory>
#include <string>

#include "core/Singleton.h"
#include "platform/ads/UNetwork.h"

namespace game {

class UNetworkAdsController : public Singleton<UNetworkAdsController> {
public:
    std::string gameId = "4581753";  // the game at the U network: a setting
    bool testMode = false;
    std::string bannerId = "banner_mediated";
    std::string interstitialId = "interstitial_mediated";
    std::string rewardedId = "rewarded_mediation";
    platform::unetwork::BannerPosition bannerPosition = platform::unetwork::BannerPosition::TOP_CENTER;

    static void reflect(engine::TypeBuilder<UNetworkAdsController>& b);

    [[nodiscard]] bool IsInterstitialAdAvailable();
    void ShowInterstitialAd();
    [[nodiscard]] bool IsRewardedAdAvailable();
    void ShowRewardedAd();
    void LoadBannerAd();
    void ShowBannerAd();

    // The notifications, on the main thread.
    void onReady(const std::string& placementId);
    void onError(const std::string& message);
    void onStart(const std::string& placementId);
    void onFinish(const std::string& placementId, platform::unetwork::ShowResult showResult);

protected:
    void singletonAwake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    // One show: the placement, the reward its requester recorded, its screen token; settled by its finish.
    struct Show {
        std::string placement;
        int rewardId = 0;
        int screen = 0;
        bool settled = false;
    };

    void UpdateBannerPosition();
    void show(const std::string& placement, bool rewarded);

    std::shared_ptr<platform::unetwork::Listener> listener_;
    std::deque<Show> shows_;
};

}  // namespace game
