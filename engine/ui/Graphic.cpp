/*
 * Holds the shared behaviour of drawable UI components and the field registration of Graphic,
 * Image and Text. A graphic joins the event system's list while enabled, and that list feeds both
 * drawing and hit testing.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

void Graphic::reflect(TypeBuilder<Graphic>& b) {
    b.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

RectTransform* Graphic::rectTransform() const { return getComponent<RectTransform>(); }

// Goes through the RectTransform, so a graphic without one has no canvas and is left out of the
// drawing order.
Canvas* Graphic::canvas() const {
    const RectTransform* rt = rectTransform();
    return rt ? rt->canvas() : nullptr;
}

// Must stay paired with onDisable(), which takes the graphic out of the list again.
void Graphic::onEnable() { Engine::current().eventSystem().addGraphic(*this); }
void Graphic::onDisable() { Engine::current().eventSystem().removeGraphic(*this); }

void Image::reflect(TypeBuilder<Image>& b) {
    b.base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("type", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("preserveAspect", &Image::preserveAspect);
}

// Only this setter clamps: 1.5 becomes 1, while a direct write to fillAmount is kept as it is.
void Image::setFillAmount(float amount) { fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Text::reflect(TypeBuilder<Text>& b) {
    b.base<Graphic>()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("bestFit", &Text::bestFit);
}

}  // namespace engine::ui
