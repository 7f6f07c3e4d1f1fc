/*
 * Turns fed device events into one consistent input state per frame. The feeders drop codes that
 * would index past a table and append the rest to `pending_`; held keys, pointers and touches
 * change later, when `beginFrame` drains that queue through `apply`. An event that `apply` refuses
 * stays at the front and ends the frame's draining, so events keep their fed order across frames.
 * The axes are updated after the events, and the listeners then get the list of what was applied.
 * `state` and `restore` carry the lasting part across a replay, without edges or queued events.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

InputSystem::InputSystem() = default;

// Codes outside 1..349 are dropped here because `apply` indexes the key bitsets with the code
// unchecked, and `std::bitset::test` throws past the end.
void InputSystem::feedKey(KeyCode key, bool down) {
    const int code = static_cast<int>(key);
    if (code <= 0 || code >= kKeyCodeCount) return;
    pending_.push_back({EventKind::Key, code, down});
}

// Button 0..6 becomes code 323..329; a 7 would land on 330, which is `JoystickButton0`.
void InputSystem::feedMouseButton(int button, bool down) {
    if (button < 0 || button > 6) return;
    feedKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button), down);
}

void InputSystem::feedMouseMove(Vec2 position) {
    Event e{EventKind::MouseMove};
    e.position = position;
    pending_.push_back(e);
}

void InputSystem::feedMouseWheel(float notches) {
    Event e{EventKind::Wheel};
    e.value = notches;
    pending_.push_back(e);
}

// `Count` is the size of `gamepad_`, so as an index it would be one past the end.
void InputSystem::feedGamepadAxis(GamepadAxis axis, float value) {
    if (axis == GamepadAxis::Count) return;
    Event e{EventKind::GamepadAxis, static_cast<int>(axis)};
    e.value = std::clamp(value, -1.0f, 1.0f);
    pending_.push_back(e);
}

void InputSystem::feedTouch(int fingerId, Vec2 position, TouchPhase phase) {
    Event e{EventKind::Touch, fingerId};
    e.position = position;
    e.phase = phase;
    pending_.push_back(e);
}

// Key and axis codes are checked because they later index tables. An axis goes through its feeder
// to be clamped as well, while a touch's code is just compared with finger ids and may be any
// number.
void InputSystem::feed(const InputEvent& e) {
    switch (e.kind) {
        case EventKind::Key:
            if (e.code > 0 && e.code < kKeyCodeCount) pending_.push_back(e);
            return;
        case EventKind::GamepadAxis:
            if (e.code >= 0 && e.code < static_cast<int>(GamepadAxis::Count)) {
                feedGamepadAxis(static_cast<GamepadAxis>(e.code), e.value);
            }
            return;
        case EventKind::MouseMove:
        case EventKind::Wheel:
        case EventKind::Touch:
        case EventKind::ScreenSize: pending_.push_back(e); return;
    }
}

// Ids start at 1 and grow by one for each listener, so a removed listener's id does not pass to a
// later one.
int InputSystem::addFrameListener(FrameListener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void InputSystem::removeFrameListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

InputState InputSystem::state() const {
    InputState s;
    for (int code = 1; code < kKeyCodeCount; ++code) {
        if (held_.test(code)) s.heldKeys.push_back(code);
    }
    s.mousePosition = mousePosition_;
    for (size_t i = 0; i < s.gamepad.size(); ++i) s.gamepad[i] = gamepad_[i];
    s.touches = touches_;
    s.screenSize = screenSize_;
    s.axes = axes_.state();
    return s;
}

// Queued events go first, since they belong to the run being left and would otherwise be applied
// on top of the restored state.
void InputSystem::restore(const InputState& s) {
    pending_.clear();
    held_.reset();
    down_.reset();
    up_.reset();
    for (int code : s.heldKeys) {
        if (code > 0 && code < kKeyCodeCount) held_.set(code);
    }
    mousePosition_ = s.mousePosition;
    mouseDelta_ = {0, 0};
    wheelDelta_ = 0;
    for (size_t i = 0; i < s.gamepad.size(); ++i) gamepad_[i] = s.gamepad[i];
    touches_ = s.touches;
    // Both sizes are set so that the next `beginFrame` sees no difference and sends no ScreenSize
    // event for the restore.
    screenSize_ = reportedScreen_ = s.screenSize;
    axes_.restore(s.axes);
}

// Queues releases rather than clearing `held_`, so that the next input phases produce ordinary up
// edges and Canceled touches, which listeners also see. `held_` and `touches_` do not change
// during the loops.
void InputSystem::releaseAll() {
    for (int code = 1; code < kKeyCodeCount; ++code) {
        if (held_.test(code)) feedKey(static_cast<KeyCode>(code), false);
    }
    for (const Touch& t : touches_) {
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
            feedTouch(t.fingerId, t.position, TouchPhase::Canceled);
        }
    }
}

void InputSystem::beginFrame(float unscaledDelta) {
    // Last frame's edges end; touches that ended were seen for one frame and go.
    down_.reset();
    up_.reset();
    mouseButtonChanged_ = false;
    touchesChanged_.clear();
    mouseDelta_ = {0, 0};
    wheelDelta_ = 0;
    std::erase_if(touches_,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    // A touch that gets no event this frame therefore reads as Stationary with no movement.
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }

    applied_.clear();
    if (screenSize_ != reportedScreen_ && !screenLocked_) {
        // The front-end set it directly: the listeners hear it as the frame's first event.
        Event e{EventKind::ScreenSize};
        e.position = screenSize_;
        applied_.push_back(e);
    }
    reportedScreen_ = screenSize_;
    // With a press and release of Space fed together, the press is applied and sets its `down_`
    // bit, and the release is refused and stays queued. The next frame clears `down_` first, so
    // the release then goes through and sets `up_`.
    while (!pending_.empty()) {
        if (!apply(pending_.front())) break;
        // A fed size is already in `applied_`; marking it as reported keeps the next frame from
        // announcing it a second time.
        if (pending_.front().kind == EventKind::ScreenSize) reportedScreen_ = screenSize_;
        applied_.push_back(pending_.front());
        pending_.pop_front();
    }
    // Runs after the events so that the axes see this frame's keys and sticks.
    axes_.update(*this, unscaledDelta);
    if (listeners_.empty()) return;
    const auto listeners = listeners_;  // a listener may remove itself
    for (const auto& [id, listener] : listeners) listener(unscaledDelta, applied_);
}

// A refused event is tried again next frame, so each refusal comes before any key, pointer or
// touch data is written.
bool InputSystem::apply(const Event& e) {
    switch (e.kind) {
        case EventKind::Key: {
            if (held_.test(e.code) == e.down) return true;  // repeats change nothing
            // The key already has an edge this frame; a second one would show it as both pressed
            // and released.
            if (down_.test(e.code) || up_.test(e.code)) return false;
            const bool isMouse =
                e.code >= static_cast<int>(KeyCode::Mouse0) && e.code <= static_cast<int>(KeyCode::Mouse6);
            held_.set(e.code, e.down);
            (e.down ? down_ : up_).set(e.code);
            if (isMouse) mouseButtonChanged_ = true;
            // The mouse leaves it as it is: a pad's focus clicks through the pointer.
            if (e.down && !isMouse) gamepadInUse_ = isGamepadButton(e.code);
            return true;
        }
        case EventKind::MouseMove:
            // A press and a move fed together: the press is seen where it happened, the move next frame.
            if (mouseButtonChanged_) return false;
            // Several moves in one frame add up: from x 10 to 15 and then 18 gives a delta of 8.
            mouseDelta_ += e.position - mousePosition_;
            mousePosition_ = e.position;
            return true;
        case EventKind::Wheel: wheelDelta_ += e.value; return true;
        case EventKind::GamepadAxis:
            gamepad_[e.code] = e.value;
            // Smaller values, such as a resting stick's drift, leave the flag as it is.
            if (std::abs(e.value) > kGamepadInUse) gamepadInUse_ = true;
            return true;
        case EventKind::Touch: gamepadInUse_ = false; return applyTouch(e);
        case EventKind::ScreenSize:
            // A size that is zero or negative on either side is ignored but still counts as
            // applied, so it does not block the queue.
            if (e.position.x > 0 && e.position.y > 0) screenSize_ = e.position;
            return true;
    }
    return true;
}

// The pointer goes into `touches_` and holds until that vector grows or shrinks.
Touch* InputSystem::findTouch(int fingerId) {
    for (Touch& t : touches_) {
        if (t.fingerId == fingerId) return &t;
    }
    return nullptr;
}

bool InputSystem::applyTouch(const Event& e) {
    Touch* t = findTouch(e.code);
    const bool changed = std::find(touchesChanged_.begin(), touchesChanged_.end(), e.code) != touchesChanged_.end();
    // Only moves merge within a frame; any other second change waits, so a tap fed at once is still seen
    // as a press in one frame and a release in the next.
    if (changed && !(e.phase == TouchPhase::Moved && t && t->phase == TouchPhase::Moved)) return false;
    // The finger counts as changed even if the event is dropped below, so a Began after a stray
    // move waits for the next frame.
    if (!changed) touchesChanged_.push_back(e.code);
    switch (e.phase) {
        case TouchPhase::Began:
            // A Began for a finger still listed starts that touch over in its place, so a finger
            // id is not listed twice.
            if (!t) {
                touches_.push_back({e.code, e.position, {0, 0}, TouchPhase::Began, 1});
            } else {
                *t = {e.code, e.position, {0, 0}, TouchPhase::Began, 1};
            }
            return true;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (!t) return true;  // a move without a press is dropped
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            t->phase = e.phase;
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (!t) return true;
            // Assigned rather than added: an end is accepted only as the finger's first event of
            // the frame, when `beginFrame` has already zeroed the delta.
            t->deltaPosition = e.position - t->position;
            t->position = e.position;
            t->phase = e.phase;
            return true;
    }
    return true;
}

}  // namespace engine
