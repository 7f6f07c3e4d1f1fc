/*
 * Each update first eases the model towards the pivot, then turns the pivot by drag or self-spin,
 * so the model chases the rotation the pivot had before this update's turn. Touch and mouse are
 * reduced to one pointer, and prevPos carries its position between frames.
 */
#include "camera/CameraRotateWithFinger.h"

#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

namespace math = engine::math;

namespace {

// The primary pointer: the first touch, else the mouse's left button.
struct Pointer {
    bool down = false;  // went down this frame
    bool held = false;
    engine::Vec2 position{0, 0};
};

Pointer primaryPointer() {
    Pointer p;
    // While a touch exists the mouse is ignored. A touch in another phase, such as ended, is
    // neither down nor held, so self-spin resumes on that frame.
    if (engine::Input::touchCount() > 0) {
        const engine::Touch t = engine::Input::getTouch(0);
        p.position = t.position;
        p.down = t.phase == engine::TouchPhase::Began;
        p.held = t.phase == engine::TouchPhase::Moved || t.phase == engine::TouchPhase::Stationary;
        return p;
    }
    p.position = engine::Input::mousePosition();
    p.down = engine::Input::getMouseButtonDown(0);
    p.held = engine::Input::getMouseButton(0);
    return p;
}

}  // namespace

void CameraRotateWithFinger::reflect(engine::TypeBuilder<CameraRotateWithFinger>& b) {
    b.field("MonsterObj", &CameraRotateWithFinger::MonsterObj)
        .field("targetcamera", &CameraRotateWithFinger::targetcamera)
        .field("speed", &CameraRotateWithFinger::speed);
}

void CarSelectionRotation::reflect(engine::TypeBuilder<CarSelectionRotation>& b) { b.base<CameraRotateWithFinger>(); }

void CameraRotateWithFinger::update() {
    const float dt = engine::Time::deltaTime();
    if (MonsterObj && targetcamera)
        MonsterObj->setRotation(math::slerp(MonsterObj->rotation(), targetcamera->rotation(), dt * 10));
    const Pointer p = primaryPointer();
    if (p.down) {
        // The first frame only stores the position; turning here would jump by the distance from
        // the previous drag's end.
        prevPos = p.position;
    } else if (p.held) {
        if (targetcamera) targetcamera->rotate({0, (p.position.x - prevPos.x) / 5.0f, 0});
        prevPos = p.position;
    } else if (targetcamera) {
        targetcamera->rotate({0, speed * dt, 0});
    }
}

}  // namespace game
