#pragma once
// The engine's input state. Devices (the desktop front-end, the headless runner's scripts, tests) feed
// events at any time; they are applied in the input phase of the next frame, which gives this frame's
// edges: held, went down, went up. Game code reads it through the Input facade.

#include <array>
#include <bitset>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/InputAxes.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};  // screen pixels, origin bottom-left
    Vec2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

// One fed event as the input phase applies it. A recording of these, frame by frame, fed back in the
// same frames, gives the same input state (the replays are built on it).
struct InputEvent {
    enum class Kind { Key, MouseMove, Wheel, GamepadAxis, Touch, ScreenSize };
    Kind kind = Kind::Key;
    int code = 0;  // key code, gamepad axis or finger id
    bool down = false;
    float value = 0;
    Vec2 position{0, 0};  // the mouse, a touch, or the screen's size in pixels
    TouchPhase phase = TouchPhase::Began;
};

// What the input phase carries from one frame to the next: held keys, pointers, sticks, the smoothed axes.
// A replay restores it where the recorded run began.
struct InputState {
    std::vector<int> heldKeys;  // key codes, ascending
    Vec2 mousePosition{0, 0};
    std::array<float, static_cast<size_t>(GamepadAxis::Count)> gamepad{};
    std::vector<Touch> touches;
    Vec2 screenSize{0, 0};
    std::vector<InputAxes::AxisState> axes;
};

class InputSystem {
public:
    // Called at the end of each input phase with the frame's unscaled time and the events applied in it.
    using FrameListener = std::function<void(float unscaledDelta, const std::vector<InputEvent>& applied)>;

    static constexpr Vec2 kHeadlessScreen{1280, 720};

    InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Feeding. Each event waits for the next input phase. Events are applied in the order fed; one that
    // would give a key, mouse button or touch a second change in the same frame (a press and release fed
    // together) waits, with everything after it, for the frame after, so no edge is ever lost.
    void feedKey(KeyCode key, bool down);
    void feedMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle: the keys Mouse0..
    void feedMouseMove(Vec2 position);
    void feedMouseWheel(float notches);  // positive scrolls up
    void feedGamepadButton(int button, bool down) {
        feedKey(static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + button), down);
    }
    void feedGamepadAxis(GamepadAxis axis, float value);  // sticks -1..1 with +y up, triggers 0..1
    void feedTouch(int fingerId, Vec2 position, TouchPhase phase);
    // Any recorded event, checked as the feeders above check theirs (unknown codes are dropped).
    void feed(const InputEvent& event);
    // Releases every held key, button and touch (the window lost focus).
    void releaseAll();

    // Set by the front-end when the window changes; 1280 x 720 headless. A size change reaches the frame
    // listeners as a ScreenSize event. While locked (a replay in a window) only fed ScreenSize events change it.
    void setScreenSize(Vec2 pixels) {
        if (!screenLocked_) screenSize_ = pixels;
    }
    void setScreenSizeLocked(bool locked) noexcept { screenLocked_ = locked; }
    [[nodiscard]] Vec2 screenSize() const noexcept { return screenSize_; }

    // The input phase: applies what was fed and advances the axes by the unscaled frame time.
    void beginFrame(float unscaledDelta);

    [[nodiscard]] bool held(KeyCode key) const noexcept { return test(held_, key); }
    [[nodiscard]] bool wentDown(KeyCode key) const noexcept { return test(down_, key); }
    [[nodiscard]] bool wentUp(KeyCode key) const noexcept { return test(up_, key); }
    [[nodiscard]] bool anyKeyHeld() const noexcept { return held_.any(); }
    [[nodiscard]] bool anyKeyWentDown() const noexcept { return down_.any(); }

    [[nodiscard]] Vec2 mousePosition() const noexcept { return mousePosition_; }
    [[nodiscard]] Vec2 mouseDelta() const noexcept { return mouseDelta_; }
    [[nodiscard]] float wheelDelta() const noexcept { return wheelDelta_; }
    [[nodiscard]] float gamepadAxis(GamepadAxis axis) const noexcept { return gamepad_[static_cast<int>(axis)]; }
    // Touches in the order they began; those that ended stay one frame with phase Ended or Canceled.
    [[nodiscard]] const std::vector<Touch>& touches() const noexcept { return touches_; }

    // The player's hands are on a gamepad: its last press or clear stick push came after the last key or
    // touch. For hints that name the controls in hand.
    [[nodiscard]] bool gamepadInUse() const noexcept { return gamepadInUse_; }

    [[nodiscard]] InputAxes& axes() noexcept { return axes_; }
    [[nodiscard]] const InputAxes& axes() const noexcept { return axes_; }

    [[nodiscard]] int addFrameListener(FrameListener listener);
    void removeFrameListener(int id);

    // The state between frames (edges are not part of it: the next input phase clears them). Restoring
    // drops whatever was fed and not yet applied.
    [[nodiscard]] InputState state() const;
    void restore(const InputState& state);

private:
    using EventKind = InputEvent::Kind;
    using Event = InputEvent;
    using KeyBits = std::bitset<kKeyCodeCount>;

    static bool test(const KeyBits& bits, KeyCode key) noexcept {
        const int code = static_cast<int>(key);
        return code > 0 && code < kKeyCodeCount && bits.test(code);
    }
    // False when the event must wait for the next frame.
    bool apply(const Event& e);
    bool applyTouch(const Event& e);
    Touch* findTouch(int fingerId);

    std::deque<Event> pending_;
    KeyBits held_, down_, up_;
    bool mouseButtonChanged_ = false;
    std::vector<int> touchesChanged_;  // finger ids with an event this frame
    Vec2 mousePosition_{0, 0};
    Vec2 mouseDelta_{0, 0};
    float wheelDelta_ = 0;
    float gamepad_[static_cast<int>(GamepadAxis::Count)] = {};
    std::vector<Touch> touches_;
    Vec2 screenSize_ = kHeadlessScreen;
    Vec2 reportedScreen_{0, 0};  // the size the frame listeners last heard of
    bool screenLocked_ = false;
    bool gamepadInUse_ = false;
    static constexpr float kGamepadInUse = 0.5f;  // a stick or trigger pushed this far is meant
    [[nodiscard]] static bool isGamepadButton(int code) noexcept {
        return code >= static_cast<int>(KeyCode::JoystickButton0) &&
               code <= static_cast<int>(KeyCode::JoystickButton19);
    }
    InputAxes axes_;
    std::vector<Event> applied_;  // this frame's, for the listeners
    std::vector<std::pair<int, FrameListener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace engine
