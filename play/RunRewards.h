#pragma once
// The run's coins: stars paid during the drive, the level reward the finish earns, counted up on the
// completion panel with the balance, the doubled reward of the video, and the failure panel's coin line.

#include "core/SceneInstance.h"
#include "data/RewardTargets.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

class RunRewards : public engine::Behaviour, public LevelRewardTarget {
public:
    static inline InstanceSlot<RunRewards> instance{};
    [[nodiscard]] static RunRewards* Instance() { return instanceOf(instance); }

    engine::Ref<engine::ui::Text> coinsTextGameplay, coinsTextGameover, levelCompleteRewardText, coinsTextGameComplete,
        totalRewardTextGameComplete;

    int levelReward = 0;   // shown on the completion panel
    int levelEarning = 0;  // credited at completion

    static void reflect(engine::TypeBuilder<RunRewards>& b);

    void StarPickedUp(int value);
    void TwoxRewardCallBack() override;

    // The finish earned `reward`; it is credited by the count-up, or when the run is left before it.
    void earn(int reward);
    // The completion panel counts the reward up, credits it, then counts the balance up.
    engine::Routine<> countUp();
    // The count-up has shown the reward and the balance it ends on.
    [[nodiscard]] bool settled() const;
    void showFailure();

protected:
    void awake() override;
    void onDestroy() override;

private:
    int creditLevelReward();  // returns the new balance

    bool claimed_ = false;
    bool rewardDue_ = false;  // the finish earned a reward that is not credited yet
    int dueReward_ = 0;
    const float shortWait = 0.02f;
};

}  // namespace game
