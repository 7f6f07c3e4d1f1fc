#pragma once
// Named axes and buttons ("Horizontal", "Jump", "Mouse X", ...) with keyboard, mouse and gamepad
// bindings, smoothed like the classic input manager: a key axis moves toward its target by
// `sensitivity` units a second, falls back to 0 by `gravity`, and snaps to 0 when reversed.

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/input/KeyCode.h"

namespace engine {

class InputSystem;

enum class GamepadAxis { LeftStickX, LeftStickY, RightStickX, RightStickY, LeftTrigger, RightTrigger, Count };

struct AxisBinding {
    enum class Source { Keys, Gamepad, MouseX, MouseY, Wheel };
    Source source = Source::Keys;
    KeyCode negative = KeyCode::None;
    KeyCode positive = KeyCode::None;
    KeyCode altNegative = KeyCode::None;
    KeyCode altPositive = KeyCode::None;
    GamepadAxis gamepadAxis = GamepadAxis::LeftStickX;
    float gravity = 3;
    float sensitivity = 3;
    float dead = 0.001f;  // gamepad values within this of 0 read as 0
    bool snap = true;
    bool invert = false;
};

class InputAxes {
public:
    // The standard table: Horizontal, Vertical, Jump, Fire1..3, Submit, Cancel, Mouse X/Y, ScrollWheel.
    InputAxes();

    // Adds a binding to a named axis (a new name makes a new axis); bindings of one name are combined by
    // taking the one with the largest magnitude.
    void define(std::string name, const AxisBinding& binding);
    [[nodiscard]] bool has(std::string_view name) const;

    void update(const InputSystem& input, float unscaledDelta);

    // An unknown name reads 0 / false and is logged once.
    [[nodiscard]] float value(std::string_view name) const;
    [[nodiscard]] float raw(std::string_view name) const;
    // The smoothed values of one axis, binding by binding (value, raw), so a replay starts from them.
    struct AxisState {
        std::string name;
        std::vector<std::pair<float, float>> bindings;
    };
    // Every axis, sorted by name.
    [[nodiscard]] std::vector<AxisState> state() const;
    // Axes and bindings that are not there are skipped.
    void restore(const std::vector<AxisState>& axes);

    enum class Edge { Held, Down, Up };
    // True when a positive key of the axis is held / went down / went up this frame.
    [[nodiscard]] bool button(std::string_view name, const InputSystem& input, Edge edge) const;

private:
    struct Binding {
        AxisBinding binding;
        float value = 0;
        float raw = 0;
    };
    struct Axis {
        std::vector<Binding> bindings;
    };
    [[nodiscard]] const Axis* find(std::string_view name) const;

    std::unordered_map<std::string, Axis> axes_;
    mutable std::set<std::string, std::less<>> reportedUnknown_;
};

}  // namespace engine
