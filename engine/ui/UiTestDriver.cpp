/*
 * Turns scene paths into touches: a path is resolved to the centre of a screen rectangle, a touch
 * phase is fed to the input system, and a frame is run so the engine can act on it. The pressed
 * flag and last position carry the finger's state between calls, so moving or releasing does
 * nothing until a press.
 */
#include "engine/ui/UiTestDriver.h"

#include <algorithm>
#include <string>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

bool UiTestDriver::ClickResult::reachedTarget() const {
    const GameObject* t = target.get();
    // Climbs from the target towards the root. A target label inside a clicked button gives true;
    // a click on a child of the target gives false, as does no click.
    for (const GameObject* c = clicked.get(); t && c;) {
        if (t == c) return true;
        const Transform* parent = t->transform().parent();
        t = parent ? &parent->gameObject() : nullptr;
    }
    return false;
}

UiTestDriver::UiTestDriver(Engine& engine, float frameTime, int fingerId)
    : engine_(engine), frameTime_(frameTime), finger_(fingerId) {}

GameObject* UiTestDriver::find(std::string_view path) {
    // When several scenes hold the same path, the first in the list wins.
    for (Scene* scene : Engine::current().scenes().allScenes()) {
        if (GameObject* o = scene->find(path)) return o;
    }
    return nullptr;
}

std::optional<Vec2> UiTestDriver::centreOf(std::string_view path) {
    GameObject* o = find(path);
    const RectTransform* rt = o ? o->getComponent<RectTransform>() : nullptr;
    if (!rt) return std::nullopt;
    return rt->screenRect().center();
}

UiTestDriver::ClickResult UiTestDriver::clickPath(std::string_view path) {
    ClickResult result;
    result.target = find(path);
    const auto centre = centreOf(path);
    if (!centre) {
        Log::error("click: no UI object at '" + std::string(path) + "'");
        return result;
    }
    result.hit = pressAt(*centre);
    result.clicked = release();
    return result;
}

GameObject* UiTestDriver::press(std::string_view path) {
    const auto centre = centreOf(path);
    if (!centre) {
        Log::error("press: no UI object at '" + std::string(path) + "'");
        return nullptr;
    }
    return pressAt(*centre);
}

GameObject* UiTestDriver::pressAt(Vec2 screenPoint) {
    // A finger still down is lifted first, at the cost of an extra frame, so one touch ends before
    // the next begins.
    if (pressed_) release();
    position_ = screenPoint;
    pressed_ = true;
    engine_.input().feedTouch(finger_, position_, TouchPhase::Began);
    engine_.frame(frameTime_);
    // Asked after the frame, so the answer reflects the interface as the press left it.
    return engine_.eventSystem().raycast(position_);
}

void UiTestDriver::hold(int frames) { engine_.runFrames(frames, frameTime_); }

void UiTestDriver::moveBy(Vec2 delta, int steps) {
    if (!pressed_) return;
    steps = std::max(1, steps);
    const Vec2 start = position_;
    for (int i = 1; i <= steps; ++i) {
        // Measured from the start, not added up, so rounding does not build up: 120 pixels in 4
        // steps visits 30, 60, 90 and 120.
        position_ = start + delta * (static_cast<float>(i) / static_cast<float>(steps));
        engine_.input().feedTouch(finger_, position_, TouchPhase::Moved);
        engine_.frame(frameTime_);
    }
}

GameObject* UiTestDriver::release() {
    if (!pressed_) return nullptr;
    pressed_ = false;
    const EventSystem& events = engine_.eventSystem();
    // Must be read before the frame, since the difference afterwards tells how many records that
    // frame added.
    const uint64_t before = events.recordedCount();
    engine_.input().feedTouch(finger_, position_, TouchPhase::Ended);
    engine_.frame(frameTime_);
    // Only what this frame added, from the end of the bounded history.
    const auto& history = events.history();
    // A count going from 500 to 503 means the last three records are examined. If the history
    // holds only two, the minimum keeps the start index from wrapping below zero.
    const size_t added = static_cast<size_t>(std::min<uint64_t>(events.recordedCount() - before, history.size()));
    for (size_t i = history.size() - added; i < history.size(); ++i) {
        const UiEventRecord& r = history[i];
        // Clicks by other pointers in the same frame are passed over.
        if (r.type == UiEventType::PointerClick && r.pointerId == finger_) return r.target.get();
    }
    return nullptr;
}

void UiTestDriver::dragPath(std::string_view path, Vec2 delta, int steps) {
    const auto centre = centreOf(path);
    if (!centre) {
        Log::error("drag: no UI object at '" + std::string(path) + "'");
        return;
    }
    pressAt(*centre);
    moveBy(delta, steps);
    release();
}

}  // namespace engine::ui
