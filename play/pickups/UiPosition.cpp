#include "play/pickups/UiPosition.h"

#include "engine/object/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace game::pickups {

using engine::ui::Canvas;
using engine::ui::RectTransform;
using engine::ui::RenderMode;

namespace {

// The element's rectangle when it lays out on a screen-space canvas, else nullptr.
RectTransform* screenElement(const engine::Transform& t) {
    auto* rt = t.gameObject().getComponent<RectTransform>();
    if (!rt) return nullptr;
    Canvas* canvas = rt->canvas();
    if (!canvas || canvas->renderMode == RenderMode::WorldSpace) return nullptr;
    if (&canvas->gameObject() == &t.gameObject()) return nullptr;  // the canvas itself is the screen
    return rt;
}

}  // namespace

engine::Vec3 uiPosition(const engine::Transform& t) {
    const RectTransform* rt = screenElement(t);
    if (!rt) return t.position();
    const engine::Vec2 pixels = rt->screenPosition();
    return {pixels.x, pixels.y, 0};
}

void setUiPosition(engine::Transform& t, const engine::Vec3& position) {
    if (RectTransform* rt = screenElement(t)) {
        rt->setScreenPosition({position.x, position.y});
    } else {
        t.setPosition(position);
    }
}

}  // namespace game::pickups
