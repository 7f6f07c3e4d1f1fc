#pragma once
// The rewarded-video store: each slot asks for a number of videos and pays coins when they are watched,
// then counts again. Counts are stored under "GetWatchVideo" + slot; the videos go through the ad
// dispatcher, and the ledger hands reward identifier 0 back here as slot 0.

#include <vector>

#include "core/Singleton.h"
#include "data/RewardTargets.h"
#include "engine/object/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

class WatchVideoStore : public Singleton<WatchVideoStore>, public VideoStoreTarget {
public:
    std::vector<int> numberOfvideo;     // videos that complete each slot
    std::vector<int> watchVideoReward;  // coins each slot pays
    std::vector<engine::Ref<engine::ui::Text>> watchedVideosCountText, TotalWatchVideoText, rewardTextWatchVideo;
    engine::Ref<engine::GameObject> storeInnerPanel;
    engine::Ref<engine::GameObject> erroPanel;  // no network connection

    static void reflect(engine::TypeBuilder<WatchVideoStore>& b);

    [[nodiscard]] static int GetWatchedVideo(int slot);
    static void SetWatchedVideo(int slot, int value);
    void UpdateWatchedVideosCountText();
    void UpdateTotalWatchedVideosCountText();
    void WatchVideoBtnClicked(int id);
    void ShowRewardedAd(int id);
    void WatchVideoSuccess(int slot) override;
    void OpenWatchVideoStore() override;
    void BackButtonClick();
    [[nodiscard]] static bool IsInternetAvailable();

protected:
    void start() override;
};

// Opens the store when its button is clicked.
class WatchVideoStoreButtonClick : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Button> _button;
    static void reflect(engine::TypeBuilder<WatchVideoStoreButtonClick>& b);

protected:
    void awake() override;
};

// A coin label that follows the ledger's change event.
class CoinsUpdater : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> coinsText;
    static void reflect(engine::TypeBuilder<CoinsUpdater>& b);
    void UpdateCoins();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    int listener_ = 0;
};

// A coin label that reads the stored balance every frame.
class UpdateCoinsScript : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> coinsText;
    static void reflect(engine::TypeBuilder<UpdateCoinsScript>& b);

protected:
    void awake() override;
    void update() override;
};

}  // namespace game
