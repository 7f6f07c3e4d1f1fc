#pragma once
// The achievements panel of the main menu. Row i stands for achievement number i (row 0 has no earning
// rule): its claim button shows while the achievement is earned and unclaimed, its tick and claimed mark
// once it is claimed. A claim pays the row's reward once.

#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

// One row of the panel, set by designers.
struct Achievements {
    engine::Ref<engine::GameObject> claimButton;
    engine::Ref<engine::GameObject> claimedImage;
    engine::Ref<engine::GameObject> tick;
    int reward = 0;

    static void reflect(engine::TypeBuilder<Achievements>& b);
};

class AchievementsManager : public engine::Behaviour {
public:
    std::vector<Achievements> achievements;
    engine::Ref<engine::GameObject> notification;  // the badge: something can be claimed
    bool canNotify = false;

    static void reflect(engine::TypeBuilder<AchievementsManager>& b);

    void ClaimAchievement(int i);
    void refresh();

protected:
    void onEnable() override;
};

}  // namespace game
