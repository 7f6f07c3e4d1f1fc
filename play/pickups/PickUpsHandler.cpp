/*
 * Shows a pickup effect object and hides it again through a timed routine. The three triggers
 * differ in the object they pass and, for rockets, in an event raised first. A new show cancels
 * the older hide of the same object before starting its own.
 */
#include "play/pickups/PickUpsHandler.h"

#include "engine/base/Log.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void PickUpsHandler::reflect(engine::TypeBuilder<PickUpsHandler>& b) {
    using P = PickUpsHandler;
    b.field("healthPickUpEffect", &P::healthPickUpEffect)
        .field("oilPickUpEffect", &P::oilPickUpEffect)
        .field("companionPickUpEffect", &P::companionPickUpEffect)
        .field("OnRocketPickUp", &P::OnRocketPickUp)
        .op("HealthPickedUpEffectTrigger", &P::HealthPickedUpEffectTrigger)
        .op("OilPickUpEffectTrigger", &P::OilPickUpEffectTrigger)
        .op("RocketPickUpEffectTrigger", &P::RocketPickUpEffectTrigger);
}

void PickUpsHandler::HealthPickedUpEffectTrigger() { showFor2Seconds(healthPickUpEffect, "healthPickUpEffect"); }

void PickUpsHandler::OilPickUpEffectTrigger() { showFor2Seconds(oilPickUpEffect, "oilPickUpEffect"); }

void PickUpsHandler::RocketPickUpEffectTrigger() {
    if (OnRocketPickUp) OnRocketPickUp->Raise();
    showFor2Seconds(companionPickUpEffect, "companionPickUpEffect");
}

engine::Routine<> PickUpsHandler::DisableObject(float timeValue, engine::Ref<engine::GameObject> objectToDisable) {
    co_await engine::WaitForSeconds(timeValue);
    // Tested after the wait, because the object may have gone in the meantime.
    if (objectToDisable) objectToDisable->setActive(false);
}

void PickUpsHandler::showFor2Seconds(const engine::Ref<engine::GameObject>& effect, const char* field) {
    if (!effect) {
        engine::Log::error(std::string("PickUpsHandler: ") + field + " is not set");
        return;
    }
    // A second pickup while the effect shows gives it a full 2 s again, not the rest of the first.
    for (auto it = hiding_.begin(); it != hiding_.end();) {
        // Empty references are cleared out on the way, so the list keeps at most one entry per
        // effect. Shown at 0 s and again at 1.5 s, an effect hides at 3.5 s, since the hide due at
        // 2 s is stopped here.
        if (!it->first || it->first == effect) {
            it->second.stop();
            it = hiding_.erase(it);
        } else {
            ++it;
        }
    }
    effect->setActive(true);
    hiding_.emplace_back(effect, startRoutine(DisableObject(effectSeconds, effect)));
}

}  // namespace game
