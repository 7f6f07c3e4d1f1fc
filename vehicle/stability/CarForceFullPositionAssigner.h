#pragma once
// On the vehicle: carries it onto a course-given point (and optionally attitude) while its body is paused,
// for the course's forced-placement flights. The player can nudge it sideways meanwhile.

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "platform/vehicle/RigidbodyPause.h"

namespace game {

class CarForceFullPositionAssigner : public engine::Behaviour {
public:
    static constexpr float kAutoEndDelay = 1;        // seconds, with doDisableAuto
    static constexpr float kArriveDistance = 0.5f;   // a forced move ends this close to the target
    static constexpr float kTurnEndDistance = 0.2f;  // a forced turn ends this close to the target's position

    engine::Ref<engine::Transform> targetPosition;
    bool assignPositionFlag = false;
    bool assignRotationFlag = false;
    engine::Ref<platform::RigidbodyPause> rbPause;  // on the same object, taken on the first frame
    bool doDisableAuto = true;
    float inAirMovementSpeed = 5;  // units per frame of sideways nudge

    static void reflect(engine::TypeBuilder<CarForceFullPositionAssigner>& b);

    // Course triggers set doDisableAuto first, then call one or both.
    void AssignPositionForceFully(engine::Transform& targetPositionTrasform);
    void AssignRotationForceFully(engine::Transform& targetPositionTrasform);
    // Scheduled by name.
    void DisableForceFullAction();
    void DisableForceFullActionRoation();

protected:
    void start() override;
    void update() override;

private:
    void setPause(bool paused);
    void moveStep(float dt);
    void turnStep(float dt);
};

}  // namespace game
