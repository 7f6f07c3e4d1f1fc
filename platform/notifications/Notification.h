#pragma once
// What the notification service deals in: the channels a game registers, one note to deliver, and a note
// waiting for its time.

#include <optional>
#include <string>
#include <vector>

#include "engine/base/Clock.h"

namespace platform {

enum class NotificationImportance { Low = 0, Default = 1, High = 2 };
enum class LockScreenVisibility { Secret = -1, Private = 0, Public = 1 };

// A phone's notification channel: its notes are grouped and shown by the channel's options.
struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    bool popup = true;  // shown over whatever is on screen
    bool showsBadge = true;
    bool showsLights = false;
    bool vibrates = true;
    NotificationImportance importance = NotificationImportance::Default;
    LockScreenVisibility visibility = LockScreenVisibility::Public;
    std::vector<int> vibrationPattern;  // milliseconds: wait, vibrate, wait, vibrate, ...
};

// One note as the game fills it in. `group` names its channel.
struct Notification {
    std::optional<int> id;  // the service gives one when none is set
    std::string title;
    std::string body;
    std::string group;
    engine::TimePoint deliveryTime{};  // UTC
    std::string smallIcon;
    std::string largeIcon;
    std::optional<int> badgeNumber;  // none: the app's badge stays as it is
};

// A scheduled note. `reschedule`: a note whose time passed while the game was not running is delivered
// late, at the next start, instead of being dropped as missed.
struct PendingNotification {
    Notification notification;
    bool reschedule = false;
};

}  // namespace platform
