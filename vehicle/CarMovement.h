#pragma once
// A physics-free mover that slides a vehicle model by its transform from keys W, S, A, D or UI buttons
// (menus and showcases; it never touches the vehicle physics).

#include <vector>

#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class CarMovement : public engine::Behaviour {
public:
    static constexpr int kLeftLeanFrames = 15;

    float Speed = 0;                                     // speed cap
    float MySpeed = 0;                                   // units per second now
    float AccelarationThrust = 0;                        // speed added per frame while accelerating
    std::vector<engine::Ref<engine::Transform>> Wheels;  // the first four spin
    engine::Ref<engine::Transform> Body;                 // the visual body that leans
    bool IsDriving = false;
    float SteerLimitRight = 0;  // degrees
    int TempCount = 0;          // left-lean frames of this key press

    static void reflect(engine::TypeBuilder<CarMovement>& b);

    void Accelrate();
    void Brake();
    void TurnRight();
    void TurnLeft();

    // The stop routine runs to its end once per lifetime; W pauses it and releasing W resumes it.
    [[nodiscard]] bool stopRoutineFinished() const { return stopState_ == StopState::Finished; }

protected:
    void start() override;
    void update() override;

private:
    enum class StopState { Created, Running, Paused, Finished };

    void pauseStop();
    void resumeStop();
    engine::Routine<> StopCar();
    engine::Routine<> Idle();

    StopState stopState_ = StopState::Created;
    engine::RoutineHandle stop_;
};

}  // namespace game
