/*
 * Handles the touch that collects a gun: it records the number, raises the pickup event, queues
 * the object's removal and tells the shooting mode, in that order.
 */
#include "play/pickups/Gun.h"

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/ShootingMode.h"

namespace game {

void Gun::reflect(engine::TypeBuilder<Gun>& b) {
    b.field("eventToTrigger", &Gun::eventToTrigger).field("gunNo", &Gun::gunNo).field("tagToDetect", &Gun::tagToDetect);
}

void Gun::onTriggerEnter(engine::Collider& other) {
    if (!other.compareTag(tagToDetect)) return;
    if (gameObject().destroyQueued()) return;  // already taken in this step

    // Stored before the event is raised, so that listeners already read the new gun's number.
    gunPickedUp = gunNo;
    if (eventToTrigger) eventToTrigger->Raise();
    engine::destroy(&gameObject());
    if (ShootingMode* shooting = ShootingMode::Instance()) {
        shooting->GunPickedUp();
    } else {
        engine::Log::error("Gun '" + gameObject().name() + "': no ShootingMode to show the fire buttons");
    }
}

}  // namespace game
