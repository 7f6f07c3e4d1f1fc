/*
 * Coins reach the ledger by three routes: stars at once, the level reward once per finish, and a
 * second payment of that reward after the video. earn only notes the amount; countUp credits it
 * when the completion panel opens, and onDestroy does so if the run ends first. The rewardDue_
 * flag joins these two paths and keeps the reward from being paid twice. TwoxRewardCallBack relies
 * on levelReward, which countUp sets, so it belongs after the count-up has begun.
 */
#include "play/RunRewards.h"

#include <string>

#include "data/CoinLedger.h"
#include "engine/frame/Time.h"
#include "engine/math/Saturating.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"
#include "play/AchievementFlags.h"
#include "play/RunSounds.h"

namespace game {

using engine::PlayerPrefs;
using engine::WaitForSeconds;

namespace {

void showNumber(const engine::Ref<engine::ui::Text>& text, int value) { text->setText(std::to_string(value)); }

// Count-up in at most 50 steps: a reward below 50 counts in ones.
struct CountSteps {
    int n;
    int d;
};
// The division drops the remainder: 120 gives 50 steps of 2, which reach only 100, so countUp
// writes the exact amount after its loop. A total of 0 gives no steps.
CountSteps countSteps(int total) { return total <= 49 ? CountSteps{total, 1} : CountSteps{50, total / 50}; }

constexpr int kEarningsAchievement = 5;
constexpr int kEarningsGoal = 50000;

}  // namespace

void RunRewards::reflect(engine::TypeBuilder<RunRewards>& b) {
    using R = RunRewards;
    b.field("coinsTextGameplay", &R::coinsTextGameplay)
        .field("coinsTextGameover", &R::coinsTextGameover)
        .field("levelCompleteRewardText", &R::levelCompleteRewardText)
        .field("coinsTextGameComplete", &R::coinsTextGameComplete)
        .field("totalRewardTextGameComplete", &R::totalRewardTextGameComplete)
        .field("doubleButton", &R::doubleButton)
        .field("doubledNote", &R::doubledNote)
        .op("StarPickedUp", &R::StarPickedUp)
        .op("TwoxRewardCallBack", &R::TwoxRewardCallBack);
}

void RunRewards::awake() {
    // An object whose claim fails keeps claimed_ false, so its onDestroy credits nothing.
    if (!claimInstance(instance, *this)) return;
    claimed_ = true;
    showNumber(coinsTextGameplay, coinLedger().balance());
}

void RunRewards::onDestroy() {
    // A player who leaves during the finish or the count-up still gets the reward the finish earned.
    if (claimed_ && rewardDue_) creditLevelReward();
}

void RunRewards::StarPickedUp(int value) {
    showNumber(coinsTextGameplay, coinLedger().credit(value, CoinReason::Star));
}

// A second call before the credit replaces the pending amount; the two are not added.
void RunRewards::earn(int reward) {
    rewardDue_ = true;
    dueReward_ = reward;
}

engine::Routine<> RunRewards::countUp() {
    levelReward = dueReward_;
    const int r = levelReward;
    // Credited as the panel opens, so that its totals are true from the first frame, and leaving now or a
    // double reward meanwhile loses nothing.
    if (rewardDue_) {
        earned_ += r;
        creditLevelReward();
    }
    showTotals();
    const CountSteps steps = countSteps(r);
    playRunSound(&SoundManager::coinsCounting);
    // The video's callback can run while this routine waits between steps. Testing doubled_ here
    // and again after the loop keeps the count from overwriting the doubled amount.
    for (int i = 0, shown = 0; i < steps.n && !doubled_; ++i) {
        shown += steps.d;
        showNumber(levelCompleteRewardText, shown);
        co_await WaitForSeconds(shortWait);
    }
    if (!doubled_) showNumber(levelCompleteRewardText, r);
    stopRunSound();
    counted_ = true;
}

void RunRewards::showTotals() {
    showNumber(coinsTextGameComplete, coinLedger().balance());
    showNumber(totalRewardTextGameComplete, earned_);
}

bool RunRewards::settled() const {
    // Compares the text itself, so a credit made elsewhere after showTotals turns this false until
    // the totals are shown again.
    return counted_ && coinsTextGameComplete && coinsTextGameComplete->text == std::to_string(coinLedger().balance());
}

int RunRewards::creditLevelReward() {
    // Cleared before paying, so that onDestroy does not credit the same reward again.
    rewardDue_ = false;
    const int r = dueReward_;
    levelEarning = r;
    if (!achievementClaimed(kEarningsAchievement)) {
        // The running total is kept only until the achievement is claimed. With 49900 stored, a
        // reward of 200 gives 50100 and earns it; near the top of int the sum stops at the limit
        // instead of wrapping.
        const int earnings = engine::saturatingAdd(PlayerPrefs::getInt("GameEarnings", 0), r);
        PlayerPrefs::setInt("GameEarnings", earnings);
        if (earnings >= kEarningsGoal) earnAchievement(kEarningsAchievement);
    }
    return coinLedger().credit(r, CoinReason::LevelReward);
}

void RunRewards::TwoxRewardCallBack() {
    doubled_ = true;
    levelCompleteRewardText->setText(" " + std::to_string(2 * levelReward));
    // countUp has already paid the reward once, so only one more share is credited: for 300 the
    // text shows 600 and the ledger gets another 300.
    coinLedger().credit(levelReward, CoinReason::DoubleReward);
    earned_ += levelReward;
    showTotals();
    if (doubleButton) doubleButton->setActive(false);
    if (doubledNote) doubledNote->setActive(true);
}

void RunRewards::showFailure() {
    coinsTextGameover->setText("Coins: " + std::to_string(coinLedger().balance()));
    // The earnings total is not changed on failure; a total reached before still earns the achievement.
    if (!achievementClaimed(kEarningsAchievement) && PlayerPrefs::getInt("GameEarnings", 0) >= kEarningsGoal)
        earnAchievement(kEarningsAchievement);
}

}  // namespace game
