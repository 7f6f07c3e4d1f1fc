/*
 * Schedules the come-back reminders from a single surviving instance: waking claims the slot and
 * keeps the object across scene loads, and the first frame hands each reminder to the notification
 * manager with its delay and finished text.
 */
#include "services/DailyRetentionCaller.h"

#include <exception>
#include <string>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "services/NotificationManager.h"

namespace game {

void DailyRetentionCaller::reflect(engine::TypeBuilder<DailyRetentionCaller>&) {}

void DailyRetentionCaller::awake() {
    if (!claimInstance(instance, *this)) return;
    transform().setParent(nullptr);
    engine::dontDestroyOnLoad(gameObject());
}

void DailyRetentionCaller::start() {
    // Only the holder of the slot goes on, so a duplicate cannot schedule a second set.
    if (Instance() != this) return;
    NotificationManager* notifications = NotificationManager::Instance();
    if (!notifications) {
        engine::Log::error("DailyRetentionCaller: no NotificationManager; no reminders this run");
        return;
    }
    // The manager's set-up must come first, or it would cancel what is scheduled here.
    notifications->EnsureSetUp();
    if (!notifications->serviceInitialised()) return;
    try {
        for (const Reminder& r : kReminders) {
            // The unit brings its own leading space: number 12 with " hours" reads "You've been
            // away for 12 hours".
            notifications->RetentionReminderTest(r.delaySeconds, kTitle,
                                                 "You've been away for " + std::to_string(r.number) + r.unit, r.id);
        }
    } catch (const std::exception& e) {
        // Those scheduled before the failure stay scheduled.
        engine::Log::error(std::string("DailyRetentionCaller: ") + e.what());
    }
}

}  // namespace game
