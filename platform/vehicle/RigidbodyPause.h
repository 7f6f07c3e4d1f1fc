#pragma once
// Freezes the Rigidbody on its object while `pause` is set and releases it exactly as it was: the body is
// held kinematic meanwhile (its transform may still be moved by code), and on release gets back its kinematic
// flag, velocity and angular velocity. The flag is read every frame and every physics step.

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/physics/PhysicsController.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace platform {

class RigidbodyPause : public engine::Behaviour, public engine::PhysicsController {
public:
    bool pause = false;

    static void reflect(engine::TypeBuilder<RigidbodyPause>& b);
    [[nodiscard]] bool isPaused() const noexcept { return paused_; }

protected:
    void onEnable() override;
    void onDisable() override;
    void update() override { apply(); }
    void beforePhysicsStep(float) override { apply(); }

private:
    void apply();
    void hold();
    void release();

    bool paused_ = false;
    bool wasKinematic_ = false;
    engine::Vec3 velocity_{0};
    engine::Vec3 angularVelocity_{0};
};

}  // namespace platform
