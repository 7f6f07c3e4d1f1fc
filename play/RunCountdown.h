#pragma once
// The level countdown over timeLeft, shown in timerText; the run fails when it runs out. Nothing in a
// normal run starts it; the end of the run stops it.

#include <string>

#include "core/SceneInstance.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

class RunCountdown : public engine::Behaviour {
public:
    static inline InstanceSlot<RunCountdown> instance{};
    [[nodiscard]] static RunCountdown* Instance() { return instanceOf(instance); }

    engine::Ref<engine::ui::Text> timerText;
    int timeLeft = 0;  // seconds
    std::string colonText = " : ";

    static void reflect(engine::TypeBuilder<RunCountdown>& b);

    void StartCountdown();
    [[nodiscard]] bool isRunning() const { return countdown_.isRunning(); }

protected:
    void awake() override;

private:
    engine::Routine<> Countdown();
    void show();

    engine::RoutineHandle countdown_;
    const float oneSecondWait = 1.0f;
};

}  // namespace game
