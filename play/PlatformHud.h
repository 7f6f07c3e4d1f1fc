#pragma once
// What the gameplay panel shows for the device in hand. On the desktop the phone's on-screen pedals and
// steering are hidden (the keys drive; the stored setting "TouchControlsOnDesktop" = 1 shows them) and
// each hint reads its desktop text, naming the keys. Others show and hide the controls too (the shooting
// stop, the control switch), so the rule is applied after every frame's updates.

#include <string>
#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

class PlatformHud : public engine::Behaviour {
public:
    static constexpr const char* kShowTouchControlsKey = "TouchControlsOnDesktop";

    std::vector<engine::Ref<engine::GameObject>> touchControls;
    std::vector<engine::Ref<engine::GameObject>> desktopOnly;  // shown exactly when the touch controls are not
    std::vector<engine::Ref<engine::ui::Text>> hints;
    std::vector<std::string> desktopHints;  // by hint, the text shown on the desktop
    // The key hints along the bottom, and what they read while a gamepad is in use (its buttons).
    engine::Ref<engine::ui::Text> keyHints;
    std::string padHints;

    static void reflect(engine::TypeBuilder<PlatformHud>& b);

    // True on the desktop unless the setting asks for the on-screen controls.
    [[nodiscard]] static bool hidesTouchControls();

protected:
    void onEnable() override;
    void lateUpdate() override;

private:
    std::string keyHintsText_;  // the keyboard's, as the content has it
};

}  // namespace game
