#pragma once
// Schedules the four come-back reminders once per app start, through the notification manager. The
// manager cancels the last run's notes at every start, so the reminders always count from the latest one.

#include <array>

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class DailyRetentionCaller : public engine::Behaviour {
public:
    struct Reminder {
        int id;
        int delaySeconds;
        int number;
        const char* unit;
    };
    // Ids 2 to 5: 2 hours, 12 hours, 23 hours (told as "1 day") and 600,000 s (told as "7 day").
    static constexpr std::array<Reminder, 4> kReminders{{
        {2, 7200, 2, " hours"},
        {3, 43200, 12, " hours"},
        {4, 82800, 1, " day"},
        {5, 600000, 7, " day"},
    }};
    static constexpr const char* kTitle = "We miss you!";

    static inline InstanceSlot<DailyRetentionCaller> instance{};
    [[nodiscard]] static DailyRetentionCaller* Instance() { return instance.get().get(); }

    static void reflect(engine::TypeBuilder<DailyRetentionCaller>& b);

protected:
    void awake() override;
    void start() override;
};

}  // namespace game
