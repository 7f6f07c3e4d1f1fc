#pragma once
// On the vehicle: the start-of-level effects for the first seconds, and the booster effect on request
// (bound to the boost channel).

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class PlayerCarAdvanceFeatures : public engine::Behaviour {
public:
    static constexpr float kStarterEffectSeconds = 8;

    engine::Ref<engine::GameObject> starterEffectsToEnable;
    engine::Ref<engine::GameObject> boosterEffectToEnable;

    static void reflect(engine::TypeBuilder<PlayerCarAdvanceFeatures>& b);

    void EnableBooster();
    void DisableBooster();
    void DisableStarterEffects();  // scheduled by name

protected:
    void start() override;
};

}  // namespace game
