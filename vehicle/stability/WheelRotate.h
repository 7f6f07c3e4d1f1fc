#pragma once
// On the vehicle: the visible wheel models take their wheel colliders' world poses every frame. It also
// returns to the local position it woke at whenever it is enabled again, so it belongs on a child of the
// vehicle (a wheels holder), not on the moving root.

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/physics/WheelCollider.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class WheelRotate : public engine::Behaviour {
public:
    engine::Vec3 initialPosition{0};  // own local position on creation, restored on every re-enable
    engine::Ref<engine::WheelCollider> wheelFL, wheelFR, wheelBL, wheelBR;
    engine::Ref<engine::Transform> wheelFLTrans, wheelFRTrans, wheelBLTrans, wheelBRTrans;
    bool isPositionAssigned = false;

    static void reflect(engine::TypeBuilder<WheelRotate>& b);

protected:
    void awake() override;
    void onEnable() override;
    void update() override;
};

}  // namespace game
