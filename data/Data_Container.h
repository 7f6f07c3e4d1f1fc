#pragma once
// The scene face of the coin ledger (data/CoinLedger.h): the balance with its change event for the coin
// labels, and the payouts of rewarded videos by the reward identifier their requester recorded.
// Process-wide; survives scene loads.

#include <functional>
#include <utility>
#include <vector>

#include "core/RunEvents.h"
#include "core/Singleton.h"
#include "engine/frame/Statics.h"
#include "engine/object/Ref.h"
#include "engine/reflect/OperationList.h"

namespace game {

// What a rewarded video pays, by the identifier its requester recorded (the payout table is in the .cpp).
enum class RewardId : int {
    VideoStoreSlot = 0,
    RandomBonus = 5,
    ShopCoins = 6,
    DoubleLevelReward = 7,
    NextLevel = 8,
    FacadeThousand = 9,
    RandomBonusToo = 20,
    RewardedInterstitial = 999,
    RewardedVideo = 9999,
};

class Data_Container : public Singleton<Data_Container> {
public:
    // Raised after every write of the balance through Coins.
    engine::OperationList onCoinsUpdate;
    // The video store registers itself here on its first frame; reward identifier 0 goes to it.
    engine::Ref<engine::Behaviour> watchVideoStore;
    // The reward of the next rewarded video; written by each requester before it asks, never cleared.
    static inline engine::Static<int> currentRewardedAdId{0};
    // Payouts made since the engine started (the headless summary reports them).
    static inline engine::Static<int> rewardsPaid{0};

    static void reflect(engine::TypeBuilder<Data_Container>& b);

    [[nodiscard]] int Coins() const;  // the ledger's balance
    void Coins(int value);            // through the ledger, which raises onCoinsUpdate

    static void CoinsAddition(int coins, CoinReason reason = CoinReason::Direct);
    // Pays the reward of currentRewardedAdId.
    void RewardedAdWatched();
    // Pays the reward of an identifier; the adapters pass the one recorded when their ad began.
    void PayReward(int rewardId);

    // Behaviours that pay something of their own beside the table (the showroom's video unlock) hear
    // every payout with its identifier, after the table's reward.
    int addRewardListener(std::function<void(int rewardId)> listener);
    void removeRewardListener(int id);

    static void DailyRewardCallBack(int day, int reward);
    static void TimeRewardCallBack(int index);
    static void OnAchievementCallBack(int achievementId);
    static void AchievementAddProgress(int id, int countProgress);

protected:
    void singletonAwake() override;
    void start() override;

private:
    void payVideoStore();

    // The doubled level reward is paid once per level completion, however many videos claim it.
    bool doubleRewardOpen_ = false;
    std::vector<std::pair<int, std::function<void(int)>>> rewardListeners_;
    int nextListener_ = 1;
};

}  // namespace game
