#pragma once
// A key (and a gamepad button) that presses the control it sits on: the key going down is a pointer going
// down on the control's middle, the key coming up the pointer's release and click there, delivered to the
// control's own handlers (its Button, EventTrigger). It acts only while a click at the control's middle
// would reach it, so a hidden control or one behind a modal's dimming takes no key. Nothing is fed to the
// input system: the keys themselves are the input a replay keeps.

#include "engine/input/KeyCode.h"
#include "engine/object/Behaviour.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace engine::ui {

// The pointer id of a key's press, apart from the mouse's and the fingers'.
inline constexpr int kKeyPointerId = -100;

class KeyShortcut : public Behaviour {
public:
    KeyCode key = KeyCode::None;
    KeyCode padKey = KeyCode::None;

    static void reflect(TypeBuilder<KeyShortcut>& b);

    [[nodiscard]] bool pressed() const noexcept { return pressed_; }

protected:
    void update() override;
    void onDisable() override;

private:
    [[nodiscard]] bool reachable() const;
    void release(bool click);

    bool pressed_ = false;
};

}  // namespace engine::ui
