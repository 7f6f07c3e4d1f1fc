/*
 * Copies each wheel collider's world pose onto its paired model every frame, and puts its own
 * transform back at the local position recorded in awake whenever it is enabled.
 */
#include "vehicle/stability/WheelRotate.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void WheelRotate::reflect(engine::TypeBuilder<WheelRotate>& b) {
    using C = WheelRotate;
    b.field("initialPosition", &C::initialPosition)
        .field("wheelFL", &C::wheelFL)
        .field("wheelFR", &C::wheelFR)
        .field("wheelBL", &C::wheelBL)
        .field("wheelBR", &C::wheelBR)
        .field("wheelFLTrans", &C::wheelFLTrans)
        .field("wheelFRTrans", &C::wheelFRTrans)
        .field("wheelBLTrans", &C::wheelBLTrans)
        .field("wheelBRTrans", &C::wheelBRTrans)
        .field("isPositionAssigned", &C::isPositionAssigned);
}

void WheelRotate::awake() {
    initialPosition = transform().localPosition();
    isPositionAssigned = true;
}

void WheelRotate::onEnable() {
    // Before awake has run, initialPosition may still be its zero default; the flag keeps an early
    // enable from moving the object there.
    if (isPositionAssigned) transform().setLocalPosition(initialPosition);
}

void WheelRotate::update() {
    const std::pair<engine::WheelCollider*, engine::Transform*> wheels[] = {
        {wheelFL.get(), wheelFLTrans.get()},
        {wheelFR.get(), wheelFRTrans.get()},
        {wheelBL.get(), wheelBLTrans.get()},
        {wheelBR.get(), wheelBRTrans.get()},
    };
    for (const auto& [collider, model] : wheels) {
        // A pair missing its collider or its model is skipped on its own, so the remaining wheels
        // still follow.
        if (!collider || !model) continue;
        engine::Vec3 p;
        engine::Quat q;
        collider->getWorldPose(p, q);
        model->setPositionAndRotation(p, q);
    }
}

}  // namespace game
