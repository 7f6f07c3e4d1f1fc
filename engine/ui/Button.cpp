/*
 * Turns pointer events into two flags, hovered and pressed, and derives the button's state from
 * them on demand. Tint and graphic are likewise worked out when asked for, so there is no stored
 * state to keep in step. Clicks run onClick without consulting those flags.
 */
#include "engine/ui/Button.h"

#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

void Button::reflect(TypeBuilder<Button>& b) {
    b.field("interactable", &Button::interactable)
        .field("targetGraphic", &Button::targetGraphic)
        .field("normalColor", &Button::normalColor)
        .field("highlightedColor", &Button::highlightedColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("onClick", &Button::onClick)
        .op("SetInteractable", &Button::setInteractable);
}

Button::State Button::state() const noexcept {
    // The order is the priority: a disabled button stays Disabled even when hovered or held, and a
    // press dragged off the button shows Normal until the pointer returns.
    if (!interactable) return State::Disabled;
    if (pressed_ && hovered_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

Color Button::stateColor() const noexcept {
    switch (state()) {
        case State::Normal: return normalColor;
        case State::Highlighted: return highlightedColor;
        case State::Pressed: return pressedColor;
        case State::Disabled: return disabledColor;
    }
    return normalColor;
}

Graphic* Button::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return getComponent<Graphic>();
}

void Button::onPointerDown(const PointerEvent&) {
    if (interactable) pressed_ = true;
}

void Button::onPointerUp(const PointerEvent&) { pressed_ = false; }

void Button::onPointerClick(const PointerEvent&) {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.invoke();
}

void Button::onPointerEnter(const PointerEvent&) { hovered_ = true; }
void Button::onPointerExit(const PointerEvent&) { hovered_ = false; }

// Clears both flags so a button disabled mid-press does not come back looking held.
void Button::onDisable() {
    pressed_ = false;
    hovered_ = false;
}

}  // namespace engine::ui
