#pragma once
// On the vehicle template: reacts to the course's checkpoint, finish and water triggers, and offers a key
// that jumps to the next checkpoint.

#include <string>

#include "core/RunEvents.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/VehicleEvents.h"

namespace game {

class CarController : public engine::Behaviour {
public:
    static constexpr float kFinishDrag = 5;
    static constexpr float kWaterDrag = 10;
    static constexpr float kWaterResetDelay = 2;

    engine::Ref<engine::Transform> m_Transform;                  // taken on the first frame
    engine::Ref<platform::VehicleController> vehicleController;  // taken on the first frame
    engine::Ref<engine::ParticleSystem> checkPointPS;
    int checkPointCounter = 0;
    std::string CheckPoint = "CheckPoint";
    std::string EndPoint = "EndPoint";
    std::string Water = "Water";

    static void reflect(engine::TypeBuilder<CarController>& b);

    // Asks the run for a forced reset to the last checkpoint.
    void ResetPosition();
    void WaterEnter();

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    RunRaiser<CheckpointPassed> checkpointPassed_;
    RunRaiser<VehicleAtCheckpoint> atCheckpoint_;
    RunRaiser<VehicleAtFinish> atFinish_;
    RunRaiser<VehicleResetAsked> resetAsked_;
    void setDrag(float drag);
    void nextCheckPoint();
};

}  // namespace game
