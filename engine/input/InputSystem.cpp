#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

InputSystem::InputSystem() = default;

void InputSystem::feedKey(KeyCode key, bool down) {
    const int code = static_cast<int>(key);
    if (code <= 0 || code >= kKeyCodeCount) return;
    pending_.push_back({EventKind::Key, code, down});
}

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
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }

    while (!pending_.empty()) {
        if (!apply(pending_.front())) break;
        pending_.pop_front();
    }
    axes_.update(*this, unscaledDelta);
}

bool InputSystem::apply(const Event& e) {
    switch (e.kind) {
        case EventKind::Key: {
            if (held_.test(e.code) == e.down) return true;  // repeats change nothing
            if (down_.test(e.code) || up_.test(e.code)) return false;
            const bool isMouse =
                e.code >= static_cast<int>(KeyCode::Mouse0) && e.code <= static_cast<int>(KeyCode::Mouse6);
            held_.set(e.code, e.down);
            (e.down ? down_ : up_).set(e.code);
            if (isMouse) mouseButtonChanged_ = true;
            return true;
        }
        case EventKind::MouseMove:
            // A press and a move fed together: the press is seen where it happened, the move next frame.
            if (mouseButtonChanged_) return false;
            mouseDelta_ += e.position - mousePosition_;
            mousePosition_ = e.position;
            return true;
        case EventKind::Wheel: wheelDelta_ += e.value; return true;
        case EventKind::GamepadAxis: gamepad_[e.code] = e.value; return true;
        case EventKind::Touch: return applyTouch(e);
    }
    return true;
}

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
    if (!changed) touchesChanged_.push_back(e.code);
    switch (e.phase) {
        case TouchPhase::Began:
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
            t->deltaPosition = e.position - t->position;
            t->position = e.position;
            t->phase = e.phase;
            return true;
    }
    return true;
}

}  // namespace engine
