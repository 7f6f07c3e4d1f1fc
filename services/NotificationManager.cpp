/*
 * Registers the notification channels once, then builds and schedules notes on request. The note
 * methods differ in text, delay, channel and icons; each turns its delay into an absolute UTC time
 * and goes through SendNotification, which fills in the note and hands it to the service. The
 * set-up flag is shared by all instances, so the first caller does the work. It has to run before
 * the first note is scheduled, because it cancels whatever is pending.
 */
#include "services/NotificationManager.h"

#include <chrono>
#include <vector>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {
namespace {

// Gives the channels one common behaviour; only the id, the name and the description differ
// between them.
platform::NotificationChannel channel(const char* id, const char* name, const char* description) {
    platform::NotificationChannel c;
    c.id = id;
    c.name = name;
    c.description = description;
    c.popup = true;
    c.showsBadge = true;
    c.showsLights = false;
    c.vibrates = true;
    c.importance = platform::NotificationImportance::Default;
    c.visibility = platform::LockScreenVisibility::Public;
    c.vibrationPattern = {0, 400, 200, 400};
    return c;
}

}  // namespace

void NotificationManager::reflect(engine::TypeBuilder<NotificationManager>& b) {
    using N = NotificationManager;
    // The icon names for the short and long notes are static and shared by all instances, so they
    // are not among the object fields bound here.
    b.field("manager", &N::manager)
        .field("shortDelay", &N::shortDelay)
        .field("longDelay", &N::longDelay)
        .field("retentionIconName", &N::retentionIconName)
        .field("retentionLargeIconName", &N::retentionLargeIconName)
        .field("eventIconName", &N::eventIconName)
        .field("eventLargeIconName", &N::eventLargeIconName)
        .op("ShortNote", &N::ShortNote)
        .op("LongNote", &N::LongNote);
}

void NotificationManager::awake() {
    if (!manager) manager = gameObject().getComponent<platform::NotificationService>();
    if (!claimInstance(instance, *this)) return;
    transform().setParent(nullptr);
    engine::dontDestroyOnLoad(gameObject());
}

void NotificationManager::start() {
    // A duplicate skips the set-up, which would otherwise use up the shared flag with the wrong
    // object's service.
    if (Instance() == this) EnsureSetUp();
}

void NotificationManager::EnsureSetUp() {
    if (setUpDone) return;
    // Set before the service is checked, so a missing service is logged once here and later
    // callers do not try again.
    setUpDone = true;
    if (!manager) {
        engine::Log::error("NotificationManager: no NotificationService on '" + gameObject().name() +
                           "'; no notifications this run");
        return;
    }
    // The channels are registered before the cancel below, which runs only if the service then
    // reports itself initialised.
    manager->Initialize({channel(ChannelId, "Game Alerts", "Game notifications"),
                         channel(NewsChannelId, "News", "News and Events"),
                         channel(ReminderChannelId, "Reminders", "Reminder notifications")});
    // The last run's reminders go; this run schedules its own.
    if (manager->Initialized()) manager->CancelAllNotifications();
}

// A missing service counts as not initialised, so callers need no null check of their own.
bool NotificationManager::serviceInitialised() const { return manager && manager->Initialized(); }

engine::TimePoint NotificationManager::secondsFromNow(double seconds) const {
    // Going through a double duration lets fractions such as 2.5 s pass; the cast drops whatever
    // is finer than the clock's tick.
    const auto delay = std::chrono::duration_cast<engine::TimePoint::duration>(std::chrono::duration<double>(seconds));
    return engine::Engine::current().clock().utcNow() + delay;
}

platform::PendingNotification* NotificationManager::SendNotification(const std::string& title, const std::string& body,
                                                                     engine::TimePoint deliveryTime, int uniqueId,
                                                                     std::optional<int> badgeNumber, bool reschedule,
                                                                     const std::string& channelId,
                                                                     const std::string& smallIcon,
                                                                     const std::string& largeIcon) {
    if (!manager) {
        engine::Log::error("NotificationManager: no NotificationService on '" + gameObject().name() + "'; \"" + title +
                           "\" not sent");
        return nullptr;
    }
    std::optional<platform::Notification> note = manager->CreateNotification();
    if (!note) return nullptr;
    note->title = title;
    note->body = body;
    note->group = channelId.empty() ? ChannelId : channelId;
    note->deliveryTime = deliveryTime;
    note->smallIcon = smallIcon;
    note->largeIcon = largeIcon;
    note->id = uniqueId;
    if (badgeNumber) note->badgeNumber = badgeNumber;
    platform::PendingNotification* pending = manager->ScheduleNotification(*note);
    // The flag belongs to the pending entry and not to the note, so it can be set only after
    // scheduling has returned one. A null entry is passed on to the caller.
    if (pending) pending->reschedule = reschedule;
    return pending;
}

// With the default delay of 10, a call at 12:00:00 UTC makes a note due at 12:00:10.
void NotificationManager::ShortNote(int unique_id) {
    SendNotification("Thanks for playing!", "Hope you had fun!", secondsFromNow(shortDelay), unique_id, std::nullopt,
                     false, ChannelId, smallIconName, largeIconName);
}

// Takes the same path as ShortNote with the longer delay, 60 s by default.
void NotificationManager::LongNote(int unique_id) {
    SendNotification("Play again soon!", "We miss you!", secondsFromNow(longDelay), unique_id, std::nullopt, false,
                     ChannelId, smallIconName, largeIconName);
}

// Unlike the two notes above, the text comes from the caller, and the note goes to the reminder
// channel with the retention icons. A delay of 82800 is 23 hours: scheduled at 09:00 UTC, the note
// is due at 08:00 UTC the next day.
void NotificationManager::RetentionReminderTest(int seconds, const std::string& _title, const std::string& _body,
                                                int unique_id) {
    SendNotification(_title, _body, secondsFromNow(seconds), unique_id, std::nullopt, false, ReminderChannelId,
                     retentionIconName, retentionLargeIconName);
}

}  // namespace game
