#pragma once
// Where the player sees run times: the completion panel's time and best (and a mark for a new best), the
// level selection's best time under each unlocked level for the chosen vehicle, and the settings panel's
// ghost switch. Each fills its labels when its panel opens.

#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

// On the completion panel.
class RunTimeDisplay : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> timeText, bestText;
    engine::Ref<engine::GameObject> newBestMark;

    static void reflect(engine::TypeBuilder<RunTimeDisplay>& b);

protected:
    void onEnable() override;
};

// On a level selection panel: one label a level, in level order.
class LevelBestTimes : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::ui::Text>> bestTexts;
    std::string prefix = "BEST ";

    static void reflect(engine::TypeBuilder<LevelBestTimes>& b);
    void Refresh();

protected:
    void onEnable() override;
};

// On the settings panel: the "On" button shows while the ghost is on (pressing it turns it off), "Off" the
// other way round.
class GhostSetting : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> onButton, offButton;

    static void reflect(engine::TypeBuilder<GhostSetting>& b);
    void SetGhost(int on);

protected:
    void onEnable() override;

private:
    void show();
};

}  // namespace game
