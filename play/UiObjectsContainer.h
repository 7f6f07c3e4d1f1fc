#pragma once
// The shared controls of the gameplay panel, present once in the gameplay scene.

#include <vector>

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "vehicle/VehicleRun.h"

namespace game {

class UiObjectsContainer : public engine::Behaviour, public VehicleControls {
public:
    static inline InstanceSlot<UiObjectsContainer> instance{};
    [[nodiscard]] static UiObjectsContainer* Instance() { return instanceOf(instance); }

    engine::Ref<engine::ui::Button> nosBtn, rightBtn, leftBtn, raceBtn, brakeBtn, pauseBtn, resetBtn;
    engine::Ref<engine::GameObject> blockerImage;        // the tutorial's full-screen blocker
    engine::Ref<engine::GameObject> pauseManueTutorial;  // extra pause content on the tutorial level
    engine::Ref<engine::GameObject> bulletGlowImage;     // tutorial highlight of the fire button
    engine::Ref<engine::ui::Text> toKillText;            // targets left
    std::vector<engine::Ref<engine::GameObject>> objectsToDisableInShootingMode;

    static void reflect(engine::TypeBuilder<UiObjectsContainer>& b);

    // The controls the vehicle's input works.
    [[nodiscard]] engine::ui::Button* raceButton() const override { return raceBtn.get(); }
    [[nodiscard]] engine::ui::Button* nitroButton() const override { return nosBtn.get(); }

protected:
    void awake() override;
};

}  // namespace game
