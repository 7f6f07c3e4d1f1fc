#pragma once
// The run's lives and resets: the reset point (the start, then the last checkpoint), a reset that puts the
// vehicle back there for a life, and the gray crash fade before a forced reset.

#include "core/RunEvents.h"
#include "core/SceneInstance.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace engine {
class Rigidbody;
}

namespace game {

class RunLives : public engine::Behaviour {
public:
    static inline InstanceSlot<RunLives> instance{};
    [[nodiscard]] static RunLives* Instance() { return instanceOf(instance); }
    static constexpr int kLives = 3;

    engine::Ref<engine::ui::Text> livesCounterText;

    int livesCounter = kLives;
    engine::Ref<engine::Transform> lastSavedPos;  // the reset point

    static void reflect(engine::TypeBuilder<RunLives>& b);

    // i = 0 is a voluntary reset, anything else a forced one (water, crash).
    void ResetCar(int i);
    void ResetCarAfter();
    // Content passes the checkpoint object; its transform becomes the reset point.
    void CheckPointEnter(engine::GameObject* t);
    void GroundCrash();

protected:
    void awake() override;

private:
    engine::Routine<> CrashFade();
    [[nodiscard]] engine::Rigidbody& carBody() const;

    RunRaiser<VehicleReset> reset_;
    engine::RoutineHandle crashFade_;
};

}  // namespace game
