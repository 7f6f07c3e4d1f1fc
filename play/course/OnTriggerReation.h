#pragma once
// The designers' general-purpose course trigger: on a matching entry it shows or hides an object, raises a
// channel, flies the vehicle onto a placement point in slow motion, starts an animator or enters the
// shooting mode. Enabling and disabling the trigger's object can raise its channel too.

#include <memory>
#include <string>

#include "core/GameEvent.h"
#include "engine/anim/Animator.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class Gun;

class OnTriggerReation : public engine::Behaviour {
public:
    enum class Action {
        EnableTarget = 0,
        DisableTarget = 1,
        DestroyTarget = 2,  // nothing on entering
        AssignTargetPosition = 3,
        CallEvent = 4,
        AssignTargetPositionAndRotation = 5,
        OnEnableCallEvent = 6,   // raises 0.2 s after each enable
        OnDisableCallEvent = 7,  // raises at once on disable
        EnableTargetsAnimator = 8,
        ShootTargetInThisArea = 9,  // one-shot: the trigger deactivates itself
    };

    static constexpr float kEnableRaiseDelay = 0.2f;
    static constexpr float kStopCarDelay = 0.5f;
    static constexpr float kPlacementTimes[] = {1.0f, 1.1f, 1.2f};

    Action action = Action::EnableTarget;
    std::string targetTag = "Player";        // the entering collider's own object must carry exactly this tag
    engine::Ref<engine::GameObject> target;  // shown, hidden, or the placement point
    std::shared_ptr<GameEvent> eventToCall;
    engine::Ref<engine::Animator> animator;
    bool doDisableAuto = true;                       // handed to the vehicle's forced-placement behaviour
    engine::Ref<Gun> gunToPick;                      // the shooting mode runs only while this is empty
    engine::Ref<engine::GameObject> positionAssign;  // where the vehicle is held while shooting

    static void reflect(engine::TypeBuilder<OnTriggerReation>& b);

    void RaiseEvent();
    // The scheduled steps of the shooting mode.
    void StopCar();
    void AssignPosition();

protected:
    void onEnable() override;
    void onDisable() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    void forcePlacement(engine::Collider& vehicleCollider, bool turnToo);
    void enterShootingMode();
};

}  // namespace game
