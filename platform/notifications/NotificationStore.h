#pragma once
// The file in which the notification service keeps its pending notes and the app's badge between runs.
// Written whole to a temporary file, flushed and renamed over the old one, so a crash leaves either the
// old file or the new one. A file that cannot be read as ours is moved aside (kept) and the service
// starts empty; one that merely cannot be written is left alone.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications/Notification.h"

namespace platform {

struct StoredNotifications {
    std::vector<PendingNotification> pending;
    std::optional<int> badge;
};

[[nodiscard]] std::string encodeNotifications(const StoredNotifications& stored);
// Nullopt with `error` set when the text is not a notification file of ours.
[[nodiscard]] std::optional<StoredNotifications> decodeNotifications(const std::string& text, std::string& error);

// An absent file is an empty store. A corrupt one is renamed "<file>.corrupt-<UTC time>" and logged.
[[nodiscard]] StoredNotifications loadNotifications(const std::filesystem::path& file);
// False, with `error` set, when the file could not be replaced; the old one is then as it was.
bool saveNotifications(const std::filesystem::path& file, const StoredNotifications& stored, std::string& error);

}  // namespace platform
