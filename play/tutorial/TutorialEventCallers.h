/*
 * Offers two holders of event channels, each reachable through a slot of its own class, and a
 * small component that hides an object or raises an event on call. A holder claims its slot in
 * awake and Instance() reads that slot, so ask for it only after awake has run. The animation
 * trigger has no slot and works on its own two references.
 */
#pragma once
// Holders of the tutorial's hide and show channels, one of each in the scene. No operation of the game
// raises them; level content may.

#include <memory>

#include "core/GameEvent.h"
#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class TutorialButtonHiderEventCaller : public engine::Behaviour {
public:
    static inline InstanceSlot<TutorialButtonHiderEventCaller> instance{};
    [[nodiscard]] static TutorialButtonHiderEventCaller* Instance() { return instanceOf(instance); }
    // The holder does not raise these itself. Each starts out null, so test a channel before
    // raising it.
    std::shared_ptr<GameEvent> hideRightControlsEvent, hideLeftControlsEvent, hideRaceBtnEvent, hideBrakeBtnEvent,
        hideBoostBtnEvent, hidePauseBtnEvent, hideResetBtnEvent;
    static void reflect(engine::TypeBuilder<TutorialButtonHiderEventCaller>& b);

protected:
    void awake() override { claimInstance(instance, *this); }
};

class TutorialButtonShowerEventCaller : public engine::Behaviour {
public:
    static inline InstanceSlot<TutorialButtonShowerEventCaller> instance{};
    [[nodiscard]] static TutorialButtonShowerEventCaller* Instance() { return instanceOf(instance); }
    std::shared_ptr<GameEvent> showRightControlsEvent, showLeftControlsEvent, showRaceBtnEvent, showBrakeBtnEvent,
        showBoostBtnEvent, showPauseBtnEvent, showResetBtnEvent;
    static void reflect(engine::TypeBuilder<TutorialButtonShowerEventCaller>& b);

protected:
    void awake() override { claimInstance(instance, *this); }
};

// Operations that animation clips call at keyed moments.
class AnimationActionTrigger : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> objectToDisable;
    std::shared_ptr<GameEvent> eventToTrigger;
    static void reflect(engine::TypeBuilder<AnimationActionTrigger>& b);

    void DisableEnemyKilledPopUp() {
        // Acts on whatever objectToDisable refers to, whatever the method's name says, and does
        // nothing when the reference is empty.
        if (objectToDisable) objectToDisable->setActive(false);
    }
    void TriggerEvent() {
        if (eventToTrigger) eventToTrigger->Raise();
    }
};

}  // namespace game
