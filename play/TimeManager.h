#pragma once
// Slow motion: drops the global time scale and lets it climb back to 1 over real time, every frame.

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class TimeManager : public engine::Behaviour {
public:
    static inline InstanceSlot<TimeManager> instance{};
    [[nodiscard]] static TimeManager* Instance() { return instanceOf(instance); }

    float slowdownFactor = 0.05f;  // the time scale slow motion starts from
    float slowdownLength = 2;      // real seconds a recovery from 0 to 1 takes

    static void reflect(engine::TypeBuilder<TimeManager>& b);

    void DoSlowmotion();

protected:
    void awake() override;
    void update() override;
};

}  // namespace game
