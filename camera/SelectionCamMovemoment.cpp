/*
 * Turns the camera around the vehicle by x degrees each frame, with x eased towards a drag speed
 * or a slow idle turn. Over the UI, x and the lens keep their values but the turning goes on.
 */
#include "camera/SelectionCamMovemoment.h"

#include <algorithm>

#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"

namespace game {

namespace math = engine::math;

void SelectionCamMovemoment::reflect(engine::TypeBuilder<SelectionCamMovemoment>& b) {
    b.field("vehicleRoot", &SelectionCamMovemoment::vehicleRoot)
        .field("cameraRotateSpeed", &SelectionCamMovemoment::cameraRotateSpeed)
        .field("x", &SelectionCamMovemoment::x);
}

void SelectionCamMovemoment::update() {
    const float dt = engine::Time::deltaTime();
    const engine::ui::EventSystem& ui = engine::Engine::current().eventSystem();
    const int touches = engine::Input::touchCount();
    // The first finger is asked about by its own id, in addition to the default pointer.
    const bool overUi =
        ui.isPointerOverUi() || (touches > 0 && ui.isPointerOverUi(engine::Input::getTouch(0).fingerId));
    engine::Camera* lens = engine::Camera::main();
    if (!overUi) {
        if (touches == 1) {
            const engine::Touch t = engine::Input::getTouch(0);
            if (t.phase == engine::TouchPhase::Moved) {
                // With speed 5 a full drag aims at 10 degrees; a frame of 0.02 s covers 6% of the
                // way, so 0 becomes 0.6.
                x = math::lerp(x, std::clamp(t.deltaPosition.x, -2.0f, 2.0f) * cameraRotateSpeed, dt * 3);
                if (lens) lens->fieldOfView = math::lerp(std::clamp(lens->fieldOfView, 50.0f, 60.0f), 50.0f, dt);
            }
        } else {
            // Also taken with two or more fingers down.
            x = math::lerp(x, cameraRotateSpeed * 0.02f, dt * 3);
            if (lens) lens->fieldOfView = math::lerp(lens->fieldOfView, 60.0f, dt);
        }
    }
    if (vehicleRoot) transform().rotateAround(vehicleRoot->position(), math::kUp, x);
}

}  // namespace game
