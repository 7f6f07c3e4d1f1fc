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

// Canvas units per unit of anchored position: the scale of the nearest laid-out ancestor.
engine::Vec2 parentScale(const engine::Transform& t) {
    for (const engine::Transform* p = t.parent(); p; p = p->parent()) {
        const engine::GameObject& o = p->gameObject();
        if (o.getComponent<Canvas>() && o.getComponent<Canvas>()->isRootCanvas()) return {1, 1};
        if (auto* rt = o.getComponent<RectTransform>()) return rt->placement().scale;
    }
    return {1, 1};
}

}  // namespace

engine::Vec3 uiPosition(const engine::Transform& t) {
    const RectTransform* rt = screenElement(t);
    if (!rt) return t.position();
    const engine::Vec2 pixels = rt->placement().origin * rt->canvas()->scaleFactor();
    return {pixels.x, pixels.y, 0};
}

void setUiPosition(engine::Transform& t, const engine::Vec3& position) {
    RectTransform* rt = screenElement(t);
    if (!rt) {
        t.setPosition(position);
        return;
    }
    const engine::Vec3 now = uiPosition(t);
    const engine::Vec2 scale = parentScale(t) * rt->canvas()->scaleFactor();
    if (scale.x == 0 || scale.y == 0) return;  // a collapsed parent: nowhere to go
    rt->anchoredPosition += engine::Vec2(position.x - now.x, position.y - now.y) / scale;
}

}  // namespace game::pickups
