/*
 * Turns the identifier of a rewarded video into its payout and passes balance changes on to the
 * coin labels. PayReward looks the identifier up in a constant table, pays through the coin ledger
 * or calls a target object in the scene, and then tells the registered listeners. Coins paid here
 * come back as the ledger's CoinsChanged event, which raises onCoinsUpdate when the change is
 * announced. Run events open and close the one doubled level reward that a completion allows.
 */
#include "data/Data_Container.h"

#include <string>

#include "core/RunEvents.h"
#include "data/CoinLedger.h"
#include "data/RewardTargets.h"
#include "data/RunSession.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"

namespace game {

namespace {

enum class Payout { Nothing, Coins, RandomCoins, VideoStore, DoubleLevelReward, NextLevel };

// The payout of each reward identifier. `announced`: whether the coin labels following onCoinsUpdate hear
// of it; the random bonus and identifier 9 pay silently, as they always have.
struct RewardRow {
    // The coins column counts only for Payout::Coins; the other kinds take their amount elsewhere
    // or pay no coins themselves, and hold 0 there. The first row with a matching identifier wins,
    // so identifiers must stay unique.
    RewardId id;
    Payout payout;
    int coins;
    bool announced;
};
constexpr RewardRow kRewards[] = {
    {RewardId::VideoStoreSlot, Payout::VideoStore, 0, true},
    {RewardId::RandomBonus, Payout::RandomCoins, 0, false},
    {RewardId::ShopCoins, Payout::Coins, 500, true},
    {RewardId::DoubleLevelReward, Payout::DoubleLevelReward, 0, true},
    {RewardId::NextLevel, Payout::NextLevel, 0, true},
    {RewardId::FacadeThousand, Payout::Coins, 1000, false},
    {RewardId::RandomBonusToo, Payout::RandomCoins, 0, false},
    {RewardId::RewardedInterstitial, Payout::Coins, 1000, true},
    {RewardId::RewardedVideo, Payout::Coins, 1000, true},
};
constexpr int kRandomBonusLow = 100, kRandomBonusHigh = 1000;  // 100 to 999

// Returns null for an identifier without a row, which PayReward treats as Payout::Nothing.
const RewardRow* rewardRow(int id) {
    for (const RewardRow& row : kRewards) {
        if (static_cast<int>(row.id) == id) return &row;
    }
    return nullptr;
}

}  // namespace

void Data_Container::reflect(engine::TypeBuilder<Data_Container>& b) {
    reflectSingleton(b);
    b.field("onCoinsUpdate", &Data_Container::onCoinsUpdate)
        .field("watchVideoStore", &Data_Container::watchVideoStore)
        .op("RewardedAdWatched", &Data_Container::RewardedAdWatched)
        .op("PayReward", &Data_Container::PayReward);
}

// Subscribes to the run's events. The doubled reward can be claimed from LevelCompleted until it
// is paid, the next level starts or the level is left, so a late video cannot double an earlier
// level's reward.
void Data_Container::singletonAwake() {
    RunEvents& events = runSessions().events();
    events.connect<CoinsChanged>(*this, [this](const CoinsChanged& e) {
        if (e.announced) onCoinsUpdate.invoke();
    });
    events.connect<LevelCompleted>(*this, [this](const LevelCompleted&) { doubleRewardOpen_ = true; });
    events.connect<LevelStarted>(*this, [this](const LevelStarted&) { doubleRewardOpen_ = false; });
    events.connect<LevelLeft>(*this, [this](const LevelLeft&) { doubleRewardOpen_ = false; });
}

void Data_Container::start() {
    // At the latest from its first frame on it survives scene loads, whatever its scene says.
    if (Instance() != this) return;
    if (!dontDestroyOnLoad) {
        dontDestroyOnLoad = true;
        transform().setParent(nullptr);
        engine::dontDestroyOnLoad(gameObject());
    }
}

int Data_Container::Coins() const { return coinLedger().balance(); }

void Data_Container::Coins(int value) { coinLedger().setBalance(value, CoinReason::Direct); }

// Without an instance the coins are dropped, although the ledger itself could take them.
void Data_Container::CoinsAddition(int coins, CoinReason reason) {
    if (Instance()) coinLedger().credit(coins, reason);
}

void Data_Container::RewardedAdWatched() { PayReward(currentRewardedAdId); }

// An unknown identifier pays nothing from the table, yet it still raises rewardsPaid and still
// reaches the listeners, which may pay something of their own for it.
void Data_Container::PayReward(int rewardId) {
    engine::Log::info("Reward Received");
    ++rewardsPaid.get();
    const RewardRow* row = rewardRow(rewardId);
    switch (row ? row->payout : Payout::Nothing) {
        case Payout::Nothing: break;
        case Payout::VideoStore: payVideoStore(); break;
        case Payout::Coins: coinLedger().credit(row->coins, CoinReason::RewardedVideo, row->announced); break;
        case Payout::RandomCoins: {
            // The upper bound is exclusive, so the bonus is at most 999.
            const int bonus = engine::Engine::current().random().range(kRandomBonusLow, kRandomBonusHigh);
            coinLedger().credit(bonus, CoinReason::RewardedVideo, row->announced);
            break;
        }
        case Payout::DoubleLevelReward:
            // With no target in the scene nothing is paid and the claim stays open, so a later
            // video can still use it.
            if (auto* run = engine::findObjectOfType<LevelRewardTarget>()) {
                if (!doubleRewardOpen_) {
                    engine::Log::warning("Double reward refused: it was paid already for this level completion");
                    break;
                }
                // Closed before the callback runs, so a second payout started from inside it would
                // be refused.
                doubleRewardOpen_ = false;
                run->TwoxRewardCallBack();
            }
            break;
        case Payout::NextLevel:
            if (auto* run = engine::findObjectOfType<NextLevelTarget>()) run->Next();
            break;
    }
    // Because the loop runs over a copy, a listener removed during the round still hears this
    // payout, and one added during it waits for the next.
    const auto listeners = rewardListeners_;  // a listener may remove itself
    for (const auto& [id, listener] : listeners) listener(rewardId);
}

// The reference may be empty or hold a behaviour that is no VideoStoreTarget; the cast then gives
// null and nothing is paid. An inactive or disabled store is not paid either.
void Data_Container::payVideoStore() {
    engine::Behaviour* store = watchVideoStore.get();
    auto* target = dynamic_cast<VideoStoreTarget*>(store);
    if (store && target && store->isActiveAndEnabled()) target->WatchVideoSuccess(0);
}

// The returned number is the key for removeRewardListener. Numbers start at 1 and are not reused
// after a removal, so an old one cannot remove a newer listener.
int Data_Container::addRewardListener(std::function<void(int)> listener) {
    rewardListeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Data_Container::removeRewardListener(int id) {
    std::erase_if(rewardListeners_, [id](const auto& l) { return l.first == id; });
}

void Data_Container::DailyRewardCallBack(int day, int reward) {
    engine::Log::error("Dialy reward call back day : " + std::to_string(day));
    // Days count from 0, so a week is 0 to 6; day 7 is logged but pays nothing.
    if (day >= 0 && day <= 6) CoinsAddition(reward, CoinReason::DailyPrize);
}

void Data_Container::TimeRewardCallBack(int index) {
    engine::Log::error("Claimed Time Reward With Index : " + std::to_string(index));
}

void Data_Container::OnAchievementCallBack(int) {}
void Data_Container::AchievementAddProgress(int, int) {}

}  // namespace game
