/*
 * Copies the amounts of a camera object's gray-scale and focus blur components into a plain
 * ScreenFilters value; a component that is not found leaves that struct's defaults, which mean no
 * effect.
 */
#include "app/desktop/ScreenFilters.h"

#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "platform/filters/ScreenFilters.h"

namespace app::desktop {

ScreenFilters readScreenFilters(const engine::Camera& camera) {
    ScreenFilters out;
    const engine::GameObject& object = camera.gameObject();
    if (const auto* gray = object.getComponent<platform::GrayscaleFilter>()) out.gray = gray->amount();
    if (const auto* blur = object.getComponent<platform::FocusBlurFilter>()) {
        out.blur = blur->amount();
        out.eyeSize = blur->eyeSize;
    }
    return out;
}

}  // namespace app::desktop
