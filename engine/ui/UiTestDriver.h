#pragma once
// Drives UI controls by scene path for tests and input scripts, through the same touches and hit
// testing a player's finger goes through: a control hidden behind a blocker is not clicked.
//
//   UiTestDriver ui(engine);
//   auto r = ui.clickPath("Canvas/Pause/Resume");   // r.clicked is what took the click, if anything
//   ui.press("Canvas/Controls/Gas"); ui.hold(30); ui.release();
//   ui.dragPath("Canvas/Controls/Wheel", {120, 0});

#include <optional>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/object/Ref.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace engine::ui {

class UiTestDriver {
public:
    struct ClickResult {
        Ref<GameObject> target;   // the object at the path (empty when the path finds nothing)
        Ref<GameObject> hit;      // the topmost raycast target at the press
        Ref<GameObject> clicked;  // what received the click, if anything
        // True when the click went to the target or to a parent of it (a button's label).
        [[nodiscard]] bool reachedTarget() const;
    };

    explicit UiTestDriver(Engine& engine, float frameTime = 1.0f / 60.0f, int fingerId = 0);

    // The object at a scene path in any open scene ("Canvas/Panel/Button"), or nullptr.
    [[nodiscard]] static GameObject* find(std::string_view path);
    // The centre of the object's screen rectangle, or nothing when it has no RectTransform.
    [[nodiscard]] static std::optional<Vec2> centreOf(std::string_view path);

    // Press and release at the centre, one frame each. An unknown path is logged and clicks nothing.
    ClickResult clickPath(std::string_view path);
    // Puts the finger down at the centre and runs a frame; returns the object hit.
    GameObject* press(std::string_view path);
    GameObject* pressAt(Vec2 screenPoint);
    void hold(int frames);
    // Moves the held finger by `delta` pixels over `steps` frames.
    void moveBy(Vec2 delta, int steps = 4);
    // Lifts the finger where it is and runs a frame; returns what received a click, if anything.
    GameObject* release();
    // Press at the centre, move by `delta`, release.
    void dragPath(std::string_view path, Vec2 delta, int steps = 4);

    [[nodiscard]] bool pressed() const noexcept { return pressed_; }

private:
    Engine& engine_;
    float frameTime_;
    int finger_;
    bool pressed_ = false;
    Vec2 position_{0, 0};
};

}  // namespace engine::ui
