/*
 * Switches two optional effect objects on and off: one runs from start until a delayed call ends
 * it, the other follows outside requests.
 */
#include "vehicle/stability/PlayerCarAdvanceFeatures.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void PlayerCarAdvanceFeatures::reflect(engine::TypeBuilder<PlayerCarAdvanceFeatures>& b) {
    using C = PlayerCarAdvanceFeatures;
    b.field("starterEffectsToEnable", &C::starterEffectsToEnable)
        .field("boosterEffectToEnable", &C::boosterEffectToEnable)
        .op("EnableBooster", &C::EnableBooster)
        .op("DisableBooster", &C::DisableBooster)
        .op("DisableStarterEffects", &C::DisableStarterEffects);
}

void PlayerCarAdvanceFeatures::start() {
    if (!starterEffectsToEnable) return;
    starterEffectsToEnable->setActive(true);
    // Scheduled by the name registered in reflect, so renaming that op means changing this string
    // too. With the delay at 8, the effects go off about 8 seconds after start.
    invoke("DisableStarterEffects", kStarterEffectSeconds);
}

void PlayerCarAdvanceFeatures::DisableStarterEffects() {
    if (starterEffectsToEnable) starterEffectsToEnable->setActive(false);
}

void PlayerCarAdvanceFeatures::EnableBooster() {
    if (boosterEffectToEnable) boosterEffectToEnable->setActive(true);
}

void PlayerCarAdvanceFeatures::DisableBooster() {
    if (boosterEffectToEnable) boosterEffectToEnable->setActive(false);
}

}  // namespace game
