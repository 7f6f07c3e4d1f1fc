#pragma once
// The level panel: one button per level, the unlocked ones pressable and the others marked with a lock
// (each button's second child), a pop-in animation of all buttons, the chosen level's highlight, and the
// way into gameplay behind a loading panel.

#include <string>
#include <vector>

#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class LevelSelection : public engine::Behaviour {
public:
    static constexpr float kStepSeconds = 0.01f;  // one step of the pop-in animation

    std::vector<engine::Ref<engine::ui::Button>> levelButtons;
    std::vector<engine::Ref<engine::GameObject>> GlowImage;
    engine::Ref<engine::GameObject> NextlevelButton, loadingPanel, UnlockAllLevelbtn, ModeSelection,
        vehicleSelectionPanel;
    // Says why a locked level cannot be played, when its lock mark is clicked (LockedLevel).
    engine::Ref<engine::ui::Text> lockedText;

    static void reflect(engine::TypeBuilder<LevelSelection>& b);

    void SelectLevel(int i);
    void Nextbuttonshow();
    void GoToGamePlay();
    void Back();
    void UnlockAllFreeOfCost();
    void LockedLevel(int i);

    [[nodiscard]] bool isAnimating() const { return animation_.isRunning(); }

protected:
    void onEnable() override;

private:
    engine::Routine<> ButtonsAnim();
    void applyScale(float scale);
    void showLocks(int unlocked);
    void sayLocked(const std::string& why);

    engine::RoutineHandle animation_;
};

}  // namespace game
