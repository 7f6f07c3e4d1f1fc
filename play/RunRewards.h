#pragma once
// The run's coins: stars paid during the drive, the level reward the finish earns (credited as the completion
// panel opens, which shows the balance and the earnings at once and counts the reward up), the doubled
// reward of the video (the totals follow at once and its button goes), and the failure panel's coin line.

#include "core/SceneInstance.h"
#include "data/RewardTargets.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

class RunRewards : public engine::Behaviour, public LevelRewardTarget {
public:
    static inline InstanceSlot<RunRewards> instance{};
    [[nodiscard]] static RunRewards* Instance() { return instanceOf(instance); }

    engine::Ref<engine::ui::Text> coinsTextGameplay, coinsTextGameover, levelCompleteRewardText, coinsTextGameComplete,
        totalRewardTextGameComplete;
    engine::Ref<engine::GameObject> doubleButton;  // the completion panel's 2X video, gone once it paid
    engine::Ref<engine::GameObject> doubledNote;   // shown in its place

    int levelReward = 0;   // shown on the completion panel
    int levelEarning = 0;  // credited at completion

    static void reflect(engine::TypeBuilder<RunRewards>& b);

    void StarPickedUp(int value);
    void TwoxRewardCallBack() override;

    // The finish earned `reward`; it is credited by the count-up, or when the run is left before it.
    void earn(int reward);
    // The completion panel: the reward credited, the balance and the earnings shown, the reward counted up.
    engine::Routine<> countUp();
    // The count-up has ended and the panel shows the stored balance.
    [[nodiscard]] bool settled() const;
    void showFailure();

protected:
    void awake() override;
    void onDestroy() override;

private:
    int creditLevelReward();  // returns the new balance
    void showTotals();

    bool claimed_ = false;
    bool rewardDue_ = false;  // the finish earned a reward that is not credited yet
    int dueReward_ = 0;
    int earned_ = 0;  // what this completion paid, the doubled reward included
    bool doubled_ = false;
    bool counted_ = false;
    const float shortWait = 0.02f;
};

}  // namespace game
