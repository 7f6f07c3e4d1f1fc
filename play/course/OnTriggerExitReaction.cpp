/*
 * When a collider tagged "Player" leaves the volume, both steering buttons are set active again;
 * repeated exits by several such colliders do no harm.
 */
#include "play/course/OnTriggerExitReaction.h"

#include "core/Required.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/UiObjectsContainer.h"

namespace game {

void OnTriggerExitReaction::reflect(engine::TypeBuilder<OnTriggerExitReaction>&) {}

void OnTriggerExitReaction::onTriggerExit(engine::Collider& other) {
    // The tag is read from the collider's own object, not from a parent.
    if (!other.gameObject().compareTag("Player")) return;
    UiObjectsContainer& ui = required(UiObjectsContainer::Instance(), "UiObjectsContainer");
    for (const auto& button : {ui.rightBtn, ui.leftBtn}) {
        if (button) button->gameObject().setActive(true);
    }
}

}  // namespace game
