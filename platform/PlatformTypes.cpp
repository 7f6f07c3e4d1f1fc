/*
 * Puts the platform layer's component types into the engine's type registry, each under a text
 * name. The engine's own types are registered first, and the whole step runs once however often it
 * is called.
 */
#include "platform/PlatformTypes.h"

#include <mutex>

#include "engine/reflect/TypeBuilder.h"
#include "engine/runtime/EngineTypes.h"
#include "platform/camera/LookAtConstraint.h"
#include "platform/filters/ScreenFilters.h"
#include "platform/haptics/Haptics.h"
#include "platform/notifications/NotificationService.h"
#include "platform/rewards/DailyRewards.h"
#include "platform/vehicle/CameraController.h"
#include "platform/vehicle/RigidbodyPause.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/weapons/Explosion.h"
#include "platform/weapons/WeaponAim.h"
#include "platform/weapons/WeaponLauncher.h"
#include "platform/weapons/WeaponProjectile.h"

namespace platform {

void registerPlatformTypes() {
    static std::once_flag once;
    // Callers on other threads wait here until the first one has finished, so all of them return
    // to a filled registry. If the registration throws, the next call tries again.
    std::call_once(once, [] {
        engine::registerEngineTypes();
        engine::TypeRegistry& r = engine::TypeRegistry::instance();
        // The name is a string apart from the class name, so renaming a class does not change it
        // by itself. A new platform component needs its own line here.
        r.add<VehicleController>("VehicleController");
        r.add<RigidbodyPause>("RigidbodyPause");
        r.add<CameraController>("CameraController");
        r.add<GrayscaleFilter>("GrayscaleFilter");
        r.add<FocusBlurFilter>("FocusBlurFilter");
        r.add<LookAtConstraint>("LookAtConstraint");
        r.add<Haptics>("Haptics");
        r.add<NotificationService>("NotificationService");
        r.add<WeaponLauncher>("WeaponLauncher");
        r.add<WeaponProjectile>("WeaponProjectile");
        r.add<WeaponAim>("WeaponAim");
        r.add<Explosion>("Explosion");
        r.add<DailyRewards>("DailyRewards");
    });
}

}  // namespace platform
