#pragma once
// On the vehicle: probes its wheels for ground contact every 0.15 s. In the air it can damp spinning and
// swing the body toward the landing attitude; landing after a counted jump of a second or more raises the
// landing channel once.

#include <memory>
#include <vector>

#include "core/GameEvent.h"
#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class CarBalance : public engine::Behaviour {
public:
    static constexpr float kCheckInterval = 0.15f;
    static constexpr float kLandingPitch = -20;   // degrees about the right axis (negative: nose up)
    static constexpr float kLongJumpSeconds = 1;  // shorter counted flights raise no landing event

    engine::Quat startingCarRotation{1, 0, 0, 0};  // taken on the first frame; the air attitude goal
    bool doNormilization = false;
    std::vector<engine::Ref<engine::WheelCollider>> wheelColliders;  // all under the vehicle, on the first frame
    float speed = 0;                                                 // attitude correction rate
    int angularDrag = 20;                                            // while airborne
    int defaultAngularDrag = 0;                                      // on the ground
    bool isGrounded = false;
    float waitTime = 0;       // seconds to the next ground check
    int groundedCounter = 0;  // 0 or 1: grounded wheels counted at the last check
    std::shared_ptr<GameEvent> groundedEvent;
    bool groundedEventCalled = false;

    static void reflect(engine::TypeBuilder<CarBalance>& b);

protected:
    void start() override;
    void fixedUpdate() override;

private:
    // True when this step ran a check that found ground (the step then does nothing more).
    bool checkGround();
    void onGround();
    void inAir(float dt);

    engine::Ref<engine::Rigidbody> body_;
};

}  // namespace game
