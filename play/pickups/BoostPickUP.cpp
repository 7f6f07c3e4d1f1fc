/*
 * Gives the player's car nitro on touch, raises the pickup event and hides the pickup until a
 * scheduled ReEnable(). The nitro is looked up through the registry's playerCar, not on the
 * collider that touched. If none is found an error is logged, yet the pickup is still used up.
 */
#include "play/pickups/BoostPickUP.h"

#include "data/PlayerPrefsHandler.h"
#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameObjectsContainer.h"
#include "vehicle/nitro/VehicleNitro1.h"

namespace game {

void BoostPickUP::reflect(engine::TypeBuilder<BoostPickUP>& b) {
    b.field("boostPickUp", &BoostPickUP::boostPickUp)
        .field("collider", &BoostPickUP::collider)
        .field("doReEnable", &BoostPickUP::doReEnable)
        .op("ReEnable", &BoostPickUP::ReEnable);
}

void BoostPickUP::awake() {
    if (!collider) collider = gameObject().getComponent<engine::Collider>();
}

void BoostPickUP::onTriggerEnter(engine::Collider& other) {
    if (!other.compareTag(PlayerPrefsHandler::PlayerTag)) return;
    // The vehicle may be dropped onto a pickup while the level settles.
    if (engine::Time::timeSinceLevelLoad() <= ignoreAfterLoad) return;

    GameObjectsContainer* registry = GameObjectsContainer::Instance();
    VehicleNitro1* nitro = nullptr;
    if (registry && registry->playerCar) {
        engine::GameObject& car = registry->playerCar->gameObject();
        nitro = car.getComponent<VehicleNitro1>();
        // This search includes inactive children, so a nitro on a switched-off child still gets
        // its unit.
        if (!nitro) nitro = car.getComponentInChildren<VehicleNitro1>(true);
    }
    if (nitro) {
        nitro->currentNitroValue += nitroPerPickup;
    } else {
        engine::Log::error("BoostPickUP '" + gameObject().name() + "': the player car has no VehicleNitro1");
    }
    if (boostPickUp) boostPickUp->Raise();
    if (collider) collider->setEnabled(false);
    gameObject().setActive(false);
    if (doReEnable) invoke("ReEnable", reEnableDelay);
}

void BoostPickUP::ReEnable() {
    // The pickup switched collider and object off separately, so activating the object alone would
    // leave it untouchable.
    if (collider) collider->setEnabled(true);
    gameObject().setActive(true);
}

}  // namespace game
