/*
 * A press records the pointer, and each held frame turns the camera by the movement since the
 * previous one. Positions are fractions of the screen, so the turn does not depend on resolution.
 */
#include "camera/CameraMovement.h"

#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

namespace math = engine::math;

namespace {
engine::Vec2 viewportPointer() {
    const engine::Vec2 size = engine::Input::screenSize();
    const engine::Vec2 p = engine::Input::mousePosition();
    return {size.x > 0 ? p.x / size.x : 0, size.y > 0 ? p.y / size.y : 0};
}
}  // namespace

void CameraMovement::reflect(engine::TypeBuilder<CameraMovement>& b) {
    b.field("cam", &CameraMovement::cam)
        .field("target", &CameraMovement::target)
        .field("distanceToTarget", &CameraMovement::distanceToTarget);
}

void CameraMovement::update() {
    if (!target || !cam) return;
    if (engine::Input::getMouseButtonDown(0)) {
        previousPosition = viewportPointer();
    } else if (engine::Input::getMouseButton(0)) {
        const engine::Vec2 now = viewportPointer();
        const engine::Vec2 d = previousPosition - now;
        engine::Transform& t = cam->transform();
        // The camera turns while standing on the target, then backs away along its new forward
        // axis, which keeps the distance exact. A drag of 0.25 of the width yaws it by 45 degrees.
        t.setPosition(target->position());
        t.rotate({d.y * 180.0f, 0, 0});
        t.rotate({0, d.x * -180.0f, 0}, true);
        t.setPosition(t.position() - t.forward() * distanceToTarget);
        previousPosition = now;
    }
}

}  // namespace game
