/*
 * Runs the type registration of each layer in one fixed sequence, platform first and course last,
 * however often it is called.
 */
#include "app/game/GameTypes.h"

#include <mutex>

#include "ads/AdsTypes.h"
#include "camera/CameraTypes.h"
#include "core/CoreTypes.h"
#include "course/EditorScreen.h"
#include "data/DataTypes.h"
#include "menus/MenusTypes.h"
#include "online/OnlineTypes.h"
#include "platform/PlatformTypes.h"
#include "play/PlayTypes.h"
#include "promo/PromoTypes.h"
#include "props/PropsTypes.h"
#include "replay/ReplayTypes.h"
#include "services/ServicesTypes.h"
#include "vehicle/VehicleTypes.h"

namespace game {

void registerGameTypes() {
    static std::once_flag once;
    // Concurrent callers wait here until the first has finished, so none returns with half the
    // types registered. If a registration throws, the flag stays unset and the next call starts
    // again from the top.
    std::call_once(once, [] {
        platform::registerPlatformTypes();  // the engine's own types first, then the platform stand-ins
        registerCoreTypes();
        registerDataTypes();
        registerVehicleTypes();
        registerPlayTypes();
        registerCameraTypes();
        registerAdsTypes();
        registerMenusTypes();
        registerPromoTypes();
        registerPropsTypes();
        registerServicesTypes();
        registerReplayTypes();
        registerOnlineTypes();
        course::registerCourseTypes();
    });
}

}  // namespace game
