/*
 * Turns a reward identifier into a payout: PayReward counts it, runs the matching case, then tells
 * the listeners. The balance lives in PlayerPrefs, not in the object; writes through Coins(int)
 * raise onCoinsUpdate, direct writes do not. Level events open and close the flag that limits the
 * doubled level reward.
 */
#include "data/Data_Container.h"

#include <string>

#include "core/RunEvents.h"
#include "data/PlayerPrefsHandler.h"
#include "data/RewardTargets.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {

using engine::PlayerPrefs;

void Data_Container::reflect(engine::TypeBuilder<Data_Container>& b) {
    reflectSingleton(b);
    b.field("onCoinsUpdate", &Data_Container::onCoinsUpdate)
        .field("watchVideoStore", &Data_Container::watchVideoStore)
        .op("RewardedAdWatched", &Data_Container::RewardedAdWatched)
        .op("PayReward", &Data_Container::PayReward);
}

void Data_Container::singletonAwake() {
    // Completing a level opens one claim; starting or leaving a level closes it, so a late video
    // cannot double an earlier completion.
    RunEvent<LevelCompleted>::connect(*this, [this](const LevelCompleted&) { doubleRewardOpen_ = true; });
    RunEvent<LevelStarted>::connect(*this, [this](const LevelStarted&) { doubleRewardOpen_ = false; });
    RunEvent<LevelLeft>::connect(*this, [this](const LevelLeft&) { doubleRewardOpen_ = false; });
}

void Data_Container::start() {
    // At the latest from its first frame on it survives scene loads, whatever its scene says.
    if (Instance() != this) return;
    // If the scene had set the flag, Singleton's awake has already detached the object and this is
    // skipped.
    if (!dontDestroyOnLoad) {
        dontDestroyOnLoad = true;
        transform().setParent(nullptr);
        engine::dontDestroyOnLoad(gameObject());
    }
}

int Data_Container::Coins() const { return PlayerPrefs::getInt(PlayerPrefsHandler::coins, 0); }

void Data_Container::Coins(int value) {
    PlayerPrefs::setInt(PlayerPrefsHandler::coins, value);
    onCoinsUpdate.invoke();
}

void Data_Container::CoinsAddition(int coins) {
    // Without a live instance the coins are dropped. A balance of 300 plus 500 is written as 800
    // and raises the event.
    if (Data_Container* ledger = Instance()) ledger->Coins(ledger->Coins() + coins);
}

void Data_Container::RewardedAdWatched() { PayReward(currentRewardedAdId); }

void Data_Container::PayReward(int rewardId) {
    engine::Log::info("Reward Received");
    // Counted before the switch, so unknown identifiers and refused doubles are included.
    ++rewardsPaid.get();
    switch (rewardId) {
        case 0: {
            // The store is held as a plain Behaviour, so the cast looks for its reward interface;
            // a missing, unrelated or inactive store gets no call.
            engine::Behaviour* store = watchVideoStore.get();
            auto* target = dynamic_cast<VideoStoreTarget*>(store);
            if (store && target && store->isActiveAndEnabled()) target->WatchVideoSuccess(0);
            break;
        }
        case 5:
        case 20: {
            // A direct write: the coin labels that follow the ledger are not told.
            const int bonus = engine::Engine::current().random().range(100, 1000);
            PlayerPrefs::setInt(PlayerPrefsHandler::coins, PlayerPrefs::getInt(PlayerPrefsHandler::coins, 0) + bonus);
            break;
        }
        case 6: CoinsAddition(500); break;
        case 7:
            if (auto* run = engine::findObjectOfType<LevelRewardTarget>()) {
                if (!doubleRewardOpen_) {
                    engine::Log::warning("Double reward refused: it was paid already for this level completion");
                    // Leaves only the switch: the listeners still hear identifier 7.
                    break;
                }
                // Closed before the callback, so a payout set off from inside it finds the claim
                // already used.
                doubleRewardOpen_ = false;
                run->TwoxRewardCallBack();
            }
            break;
        case 8:
            if (auto* run = engine::findObjectOfType<LevelRewardTarget>()) run->Next();
            break;
        case 9: PlayerPrefsHandler::Coins(PlayerPrefsHandler::Coins() + 1000); break;
        case 999:
        case 9999: Coins(Coins() + 1000); break;
        default: break;
    }
    const auto listeners = rewardListeners_;  // a listener may remove itself
    // The copy is walked, so a listener removed during this payout may still be called, and one
    // added waits for the next.
    for (const auto& [id, listener] : listeners) listener(rewardId);
}

// The returned number is the one stored with the listener: 1 for the first, 2 for the second. Keep
// it for removeRewardListener, which ignores numbers it does not find.
int Data_Container::addRewardListener(std::function<void(int)> listener) {
    rewardListeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Data_Container::removeRewardListener(int id) {
    std::erase_if(rewardListeners_, [id](const auto& l) { return l.first == id; });
}

void Data_Container::DailyRewardCallBack(int day, int reward) {
    engine::Log::error("Dialy reward call back day : " + std::to_string(day));
    // Days count from 0, so seven of them pay; other days are only logged.
    if (day >= 0 && day <= 6) CoinsAddition(reward);
}

void Data_Container::TimeRewardCallBack(int index) {
    engine::Log::error("Claimed Time Reward With Index : " + std::to_string(index));
}

void Data_Container::OnAchievementCallBack(int) {}
void Data_Container::AchievementAddProgress(int, int) {}

}  // namespace game
