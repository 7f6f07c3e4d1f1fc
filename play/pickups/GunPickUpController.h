#pragma once
// On the vehicle: mounts the picked gun. Gun 0 also brings the bullet launcher to life.

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "platform/weapons/WeaponLauncher.h"

namespace game {

class GunPickUpController : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> mainGunParent;                  // the mounted gun model
    engine::Ref<platform::WeaponLauncher> weaponControllerBullets;  // its object is activated for gun 0
    bool doPickUP = false;

    static void reflect(engine::TypeBuilder<GunPickUpController>& b);

    void GunPickedUp();  // run by the "GunPicked" listener
};

}  // namespace game
