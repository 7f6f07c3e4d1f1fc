/*
 * Binds names to the members of three behaviours through their type builders. The two button
 * classes register fields only, since all they hold is channels; the animation trigger registers
 * its two operations as well. What the classes do at run time is written inline in the header.
 */
#include "play/tutorial/TutorialEventCallers.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void TutorialButtonHiderEventCaller::reflect(engine::TypeBuilder<TutorialButtonHiderEventCaller>& b) {
    using T = TutorialButtonHiderEventCaller;
    // A channel left out of this chain would still compile, but the builder would not learn of it.
    b.field("hideRightControlsEvent", &T::hideRightControlsEvent)
        .field("hideLeftControlsEvent", &T::hideLeftControlsEvent)
        .field("hideRaceBtnEvent", &T::hideRaceBtnEvent)
        .field("hideBrakeBtnEvent", &T::hideBrakeBtnEvent)
        .field("hideBoostBtnEvent", &T::hideBoostBtnEvent)
        .field("hidePauseBtnEvent", &T::hidePauseBtnEvent)
        .field("hideResetBtnEvent", &T::hideResetBtnEvent);
}

void TutorialButtonShowerEventCaller::reflect(engine::TypeBuilder<TutorialButtonShowerEventCaller>& b) {
    using T = TutorialButtonShowerEventCaller;
    b.field("showRightControlsEvent", &T::showRightControlsEvent)
        .field("showLeftControlsEvent", &T::showLeftControlsEvent)
        .field("showRaceBtnEvent", &T::showRaceBtnEvent)
        .field("showBrakeBtnEvent", &T::showBrakeBtnEvent)
        .field("showBoostBtnEvent", &T::showBoostBtnEvent)
        .field("showPauseBtnEvent", &T::showPauseBtnEvent)
        .field("showResetBtnEvent", &T::showResetBtnEvent);
}

void AnimationActionTrigger::reflect(engine::TypeBuilder<AnimationActionTrigger>& b) {
    using A = AnimationActionTrigger;
    // The strings repeat the member names by hand, so a renamed member needs its string looked at
    // too.
    b.field("objectToDisable", &A::objectToDisable)
        .field("eventToTrigger", &A::eventToTrigger)
        .op("DisableEnemyKilledPopUp", &A::DisableEnemyKilledPopUp)
        .op("TriggerEvent", &A::TriggerEvent);
}

}  // namespace game
