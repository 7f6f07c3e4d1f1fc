/*
 * Adds the service behaviours to the engine's shared type registry, each under the name by which
 * it can be looked up.
 */
#include "services/ServicesTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "services/DailyRetentionCaller.h"
#include "services/DailyRewardReminderCaller.h"
#include "services/EmptyServices.h"
#include "services/GameAnalyticsController.h"
#include "services/IDFAConsentStatusController.h"
#include "services/NotificationManager.h"

namespace game {

void registerServicesTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    // Scenes name these behaviours by string, so a name cannot change here without the scenes
    // changing too. That is also why the classes that do nothing are registered.
    r.add<NotificationManager>("NotificationManager");
    r.add<DailyRetentionCaller>("DailyRetentionCaller");
    r.add<DailyRewardReminderCaller>("DailyRewardReminderCaller");
    r.add<IDFAConsentStatusController>("IDFAConsentStatusController");
    r.add<GameAnalyticsController>("GameAnalyticsController");
    r.add<FireBaseAnalytics>("FireBaseAnalytics");
    r.add<FireBaseAnalyticsInitializer>("FireBaseAnalyticsInitializer");
    r.add<CrashlyticsInit>("CrashlyticsInit");
    r.add<MyFireBaseRemoteConfig>("MyFireBaseRemoteConfig");
}

}  // namespace game
