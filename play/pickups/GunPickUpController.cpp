/*
 * Answers a gun pickup on the vehicle by switching on the mount object and, when the picked gun is
 * number 0, the object that carries the bullet launcher.
 */
#include "play/pickups/GunPickUpController.h"

#include "engine/base/Log.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/pickups/Gun.h"

namespace game {

void GunPickUpController::reflect(engine::TypeBuilder<GunPickUpController>& b) {
    b.field("mainGunParent", &GunPickUpController::mainGunParent)
        .field("weaponControllerBullets", &GunPickUpController::weaponControllerBullets)
        .field("doPickUP", &GunPickUpController::doPickUP)
        .op("GunPickedUp", &GunPickUpController::GunPickedUp);
}

void GunPickUpController::GunPickedUp() {
    // With doPickUP false, its default, the call changes nothing. A missing mount is logged but
    // does not hold back the launcher step below.
    if (!doPickUP) return;
    if (mainGunParent) {
        mainGunParent->setActive(true);
    } else {
        engine::Log::error("GunPickUpController '" + gameObject().name() + "': mainGunParent is not set");
    }
    // Only gun 0 fires bullets; the others are models on the mount.
    if (Gun::gunPickedUp.get() == 0 && weaponControllerBullets) {
        weaponControllerBullets->gameObject().setActive(true);
    }
}

}  // namespace game
