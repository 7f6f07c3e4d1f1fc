/*
 * Turns held keys, sticks, triggers and mouse movement into named axes that can be read as
 * smoothed values, raw values or buttons. The constructor fills the table through define, and one
 * name may gather several bindings. update must run before the queries mean anything: it rewrites
 * the smoothed and raw number stored in each binding, and value and raw then pick the strongest of
 * them. Button queries bypass those numbers and ask the InputSystem directly. state and restore
 * copy the stored numbers out and back in.
 */
#include "engine/input/InputAxes.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/input/InputSystem.h"

namespace engine {
namespace {

AxisBinding keys(KeyCode negative, KeyCode positive, KeyCode altNegative = KeyCode::None,
                 KeyCode altPositive = KeyCode::None) {
    AxisBinding b;
    b.negative = negative;
    b.positive = positive;
    b.altNegative = altNegative;
    b.altPositive = altPositive;
    return b;
}

// The high rates make smoothing vanish: at a dt of 1/60 a step is about 16.7, far over the full
// range of 1, so the value reaches 1 or 0 in one update.
AxisBinding buttonKeys(KeyCode key, KeyCode alt = KeyCode::None) {
    AxisBinding b = keys(KeyCode::None, key, KeyCode::None, alt);
    b.gravity = 1000;
    b.sensitivity = 1000;
    return b;
}

// With a sensitivity of 1 the value equals the raw reading. Readings under 0.19 count as 0 and the
// rest pass unscaled, so the axis jumps from 0 straight to about 0.19.
AxisBinding gamepad(GamepadAxis axis) {
    AxisBinding b;
    b.source = AxisBinding::Source::Gamepad;
    b.gamepadAxis = axis;
    b.sensitivity = 1;
    b.dead = 0.19f;
    return b;
}

// Mouse axes read pixels moved (notches for the wheel) times 0.1, as the classic table does.
AxisBinding mouse(AxisBinding::Source source) {
    AxisBinding b;
    b.source = source;
    b.sensitivity = 0.1f;
    b.gravity = 0;
    return b;
}

// Lands exactly on the target once it is within maxDelta, so a large step cannot overshoot and
// swing around it.
float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace

InputAxes::InputAxes() {
    using K = KeyCode;
    define("Horizontal", keys(K::LeftArrow, K::RightArrow, K::A, K::D));
    define("Horizontal", gamepad(GamepadAxis::LeftStickX));
    define("Vertical", keys(K::DownArrow, K::UpArrow, K::S, K::W));
    define("Vertical", gamepad(GamepadAxis::LeftStickY));
    // A racing pad's pedals: the right trigger drives, the left brakes and reverses.
    define("Vertical", gamepad(GamepadAxis::RightTrigger));
    // Inverted so that a trigger pressed to 0.6 reads -0.6 on the shared axis. With both triggers
    // equally pressed the right one wins, because it is defined first.
    AxisBinding reverse = gamepad(GamepadAxis::LeftTrigger);
    reverse.invert = true;
    define("Vertical", reverse);
    define("Jump", buttonKeys(K::Space, K::GamepadA));
    define("Fire1", buttonKeys(K::LeftControl, K::Mouse0));
    define("Fire2", buttonKeys(K::LeftAlt, K::Mouse1));
    define("Fire3", buttonKeys(K::LeftShift, K::Mouse2));
    define("Submit", buttonKeys(K::Return, K::GamepadA));
    define("Cancel", buttonKeys(K::Escape, K::GamepadB));
    define("Mouse X", mouse(AxisBinding::Source::MouseX));
    define("Mouse Y", mouse(AxisBinding::Source::MouseY));
    define("Mouse ScrollWheel", mouse(AxisBinding::Source::Wheel));
}

void InputAxes::define(std::string name, const AxisBinding& binding) {
    // A repeated name adds a binding instead of replacing the earlier ones. The order matters:
    // ties go to the earlier binding, and restore matches bindings by position.
    axes_[std::move(name)].bindings.push_back({binding});
}

bool InputAxes::has(std::string_view name) const { return axes_.count(std::string(name)) != 0; }

const InputAxes::Axis* InputAxes::find(std::string_view name) const {
    auto it = axes_.find(std::string(name));
    if (it != axes_.end()) return &it->second;
    // Each unknown name is logged once, since game code may ask for it every frame. Callers then
    // answer 0 or false.
    if (!reportedUnknown_.count(name)) {
        reportedUnknown_.emplace(name);
        Log::error("Input axis '" + std::string(name) + "' is not set up");
    }
    return nullptr;
}

void InputAxes::update(const InputSystem& input, float dt) {
    using Source = AxisBinding::Source;
    for (auto& [name, axis] : axes_) {
        for (Binding& b : axis.bindings) {
            const AxisBinding& s = b.binding;
            float sign = s.invert ? -1.0f : 1.0f;
            switch (s.source) {
                case Source::Keys: {
                    const bool pos = input.held(s.positive) || input.held(s.altPositive);
                    const bool neg = input.held(s.negative) || input.held(s.altNegative);
                    // Opposite keys held together cancel to 0, so the value then falls back at the
                    // gravity rate as if both were released.
                    const float target = sign * static_cast<float>(int(pos) - int(neg));
                    if (target != 0) {
                        // Snap drops the old direction first: from 0.8 towards -1 with a step of
                        // 0.3, the value becomes -0.3 instead of 0.5.
                        if (s.snap && b.value * target < 0) b.value = 0;
                        b.value = moveTowards(b.value, target, s.sensitivity * dt);
                    } else {
                        b.value = moveTowards(b.value, 0, s.gravity * dt);
                    }
                    b.raw = target;
                    break;
                }
                case Source::Gamepad: {
                    float v = input.gamepadAxis(s.gamepadAxis);
                    if (std::abs(v) < s.dead) v = 0;
                    b.raw = sign * v;
                    b.value = sign * v * s.sensitivity;
                    break;
                }
                case Source::MouseX:
                case Source::MouseY:
                case Source::Wheel: {
                    const float v = s.source == Source::MouseX   ? input.mouseDelta().x
                                    : s.source == Source::MouseY ? input.mouseDelta().y
                                                                 : input.wheelDelta();
                    // No dt here, because the delta is already a distance moved: 20 pixels at 0.1
                    // read as 2. Raw carries the sensitivity too, and neither is limited to -1..1.
                    b.raw = b.value = sign * v * s.sensitivity;
                    break;
                }
            }
        }
    }
}

std::vector<InputAxes::AxisState> InputAxes::state() const {
    std::vector<AxisState> out;
    out.reserve(axes_.size());
    for (const auto& [name, axis] : axes_) {
        AxisState a{name, {}};
        for (const Binding& b : axis.bindings) a.bindings.emplace_back(b.value, b.raw);
        out.push_back(std::move(a));
    }
    // Sorting makes the result independent of the order in which the table is walked.
    std::sort(out.begin(), out.end(), [](const AxisState& x, const AxisState& y) { return x.name < y.name; });
    return out;
}

// Matches axes by name and bindings by index. Unknown names and surplus entries are ignored, and
// whatever the saved state does not cover keeps its current numbers.
void InputAxes::restore(const std::vector<AxisState>& axes) {
    for (const AxisState& a : axes) {
        auto it = axes_.find(a.name);
        if (it == axes_.end()) continue;
        auto& bindings = it->second.bindings;
        for (size_t i = 0; i < bindings.size() && i < a.bindings.size(); ++i) {
            bindings[i].value = a.bindings[i].first;
            bindings[i].raw = a.bindings[i].second;
        }
    }
}

float InputAxes::value(std::string_view name) const {
    const Axis* axis = find(name);
    if (!axis) return 0;
    // The largest magnitude wins and bindings are never summed: keys at 0.4 and a stick at -0.7
    // give -0.7.
    float best = 0;
    for (const Binding& b : axis->bindings) {
        if (std::abs(b.value) > std::abs(best)) best = b.value;
    }
    return best;
}

float InputAxes::raw(std::string_view name) const {
    const Axis* axis = find(name);
    if (!axis) return 0;
    float best = 0;
    for (const Binding& b : axis->bindings) {
        if (std::abs(b.raw) > std::abs(best)) best = b.raw;
    }
    return best;
}

// Only the positive keys of key bindings count, so "Horizontal" as a button answers to the right
// arrow and D, but not to the left arrow, A or a stick. Each key is tested alone: releasing one
// reports Up even while the other is still held.
bool InputAxes::button(std::string_view name, const InputSystem& input, Edge edge) const {
    const Axis* axis = find(name);
    if (!axis) return false;
    auto test = [&](KeyCode k) {
        if (k == KeyCode::None) return false;
        switch (edge) {
            case Edge::Held: return input.held(k);
            case Edge::Down: return input.wentDown(k);
            case Edge::Up: return input.wentUp(k);
        }
        return false;
    };
    for (const Binding& b : axis->bindings) {
        if (b.binding.source == AxisBinding::Source::Keys &&
            (test(b.binding.positive) || test(b.binding.altPositive))) {
            return true;
        }
    }
    return false;
}

}  // namespace engine
