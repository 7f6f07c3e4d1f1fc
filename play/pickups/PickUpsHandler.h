#pragma once
// Short on-screen effects for health, oil and rocket pickups: each shows for 2 s.

#include <memory>
#include <utility>
#include <vector>

#include "core/GameEvent.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class PickUpsHandler : public engine::Behaviour {
public:
    static constexpr float effectSeconds = 2;

    engine::Ref<engine::GameObject> healthPickUpEffect;
    engine::Ref<engine::GameObject> oilPickUpEffect;
    engine::Ref<engine::GameObject> companionPickUpEffect;
    std::shared_ptr<GameEvent> OnRocketPickUp;  // raised before the rocket effect shows

    static void reflect(engine::TypeBuilder<PickUpsHandler>& b);

    void HealthPickedUpEffectTrigger();
    void OilPickUpEffectTrigger();
    void RocketPickUpEffectTrigger();
    // Deactivates the object after timeValue seconds of game time.
    engine::Routine<> DisableObject(float timeValue, engine::Ref<engine::GameObject> objectToDisable);

private:
    void showFor2Seconds(const engine::Ref<engine::GameObject>& effect, const char* field);

    std::vector<std::pair<engine::Ref<engine::GameObject>, engine::RoutineHandle>> hiding_;  // effects on show
};

}  // namespace game
