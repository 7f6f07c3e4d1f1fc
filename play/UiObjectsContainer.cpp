/*
 * Lets content assign the panel's shared controls through reflection and claims the static slot on
 * awake, so that other behaviours work on the same objects through Instance().
 */
#include "play/UiObjectsContainer.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void UiObjectsContainer::reflect(engine::TypeBuilder<UiObjectsContainer>& b) {
    using U = UiObjectsContainer;
    // LevelInfo writes toKillText, OnTriggerExitReaction shows the two steering buttons, and
    // OnTriggerReation hides objectsToDisableInShootingMode.
    b.field("nosBtn", &U::nosBtn)
        .field("rightBtn", &U::rightBtn)
        .field("leftBtn", &U::leftBtn)
        .field("raceBtn", &U::raceBtn)
        .field("brakeBtn", &U::brakeBtn)
        .field("pauseBtn", &U::pauseBtn)
        .field("resetBtn", &U::resetBtn)
        .field("blockerImage", &U::blockerImage)
        .field("pauseManueTutorial", &U::pauseManueTutorial)
        .field("bulletGlowImage", &U::bulletGlowImage)
        .field("toKillText", &U::toKillText)
        .field("objectsToDisableInShootingMode", &U::objectsToDisableInShootingMode);
}

void UiObjectsContainer::awake() { claimInstance(instance, *this); }

}  // namespace game
