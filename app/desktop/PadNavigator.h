#pragma once
// The menus with a gamepad: the d-pad or the left stick moves a focus between the buttons a click could
// reach now (a modal's dimming hides what is behind it from the focus as from the pointer), A presses the
// focused one through the pointer path, B goes back as Esc does. While the player drives, the pad drives
// and the focus is off. The focus is a frame on an overlay canvas of its own, shown while the pad is in use.

#include "engine/math/Math.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

namespace engine {
class Engine;
namespace ui {
class Button;
}
}  // namespace engine

namespace app::desktop {

class PadNavigator {
public:
    explicit PadNavigator(engine::Engine& engine) : engine_(engine) {}
    // Once a frame, after the game's frame: the frame's pad presses are read, clicks fed for the next.
    void update();
    [[nodiscard]] engine::GameObject* focused() const { return focus_.get(); }

private:
    void build();
    void move(engine::Vec2 direction);
    void showFrame();
    [[nodiscard]] bool reachable(const engine::ui::Button& b) const;
    [[nodiscard]] engine::ui::Button* focusedButton() const;

    engine::Engine& engine_;
    engine::Ref<engine::GameObject> focus_;
    engine::Ref<engine::GameObject> root_, frame_;
    engine::Vec2 stick_{0, 0};  // the left stick's last direction, for its edges
    bool releaseMouse_ = false, releaseEscape_ = false;
};

}  // namespace app::desktop
