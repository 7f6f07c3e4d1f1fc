#pragma once

namespace game {

// The engagement services: notifications, reminders, analytics and consent.
void registerServicesTypes();

}  // namespace game
