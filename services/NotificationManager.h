#pragma once
// The process-wide notification behaviour: on the game's first frame it registers the three channels with
// the notification service on its own scene object and cancels whatever the last run left pending; it then
// schedules notes for the rest of the game (the retention reminders).
//
// The set-up runs once per app start, on whichever first frame asks first: this behaviour's own, or that of
// a behaviour that schedules through it on its first frame (EnsureSetUp), so the engine's order of the two
// first frames cannot decide whether those notes survive.

#include <optional>
#include <string>

#include "core/SceneInstance.h"
#include "engine/base/Clock.h"
#include "engine/frame/Statics.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "platform/notifications/NotificationService.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class NotificationManager : public engine::Behaviour {
public:
    static constexpr const char* ChannelId = "game_channel0";
    static constexpr const char* NewsChannelId = "news_channel2";
    static constexpr const char* ReminderChannelId = "reminder_channel1";

    static inline InstanceSlot<NotificationManager> instance{};
    // The live instance, or nullptr.
    [[nodiscard]] static NotificationManager* Instance() { return instance.get().get(); }

    engine::Ref<platform::NotificationService> manager;  // taken from the same object when not set
    double shortDelay = 10;                              // seconds
    double longDelay = 60;
    std::string retentionIconName = "icon_0";
    std::string retentionLargeIconName = "icon_1";
    std::string eventIconName = "alarm";
    std::string eventLargeIconName = "icon_1";
    static inline engine::Static<std::string> smallIconName{"icon_0"};
    static inline engine::Static<std::string> largeIconName{"icon_1"};

    static void reflect(engine::TypeBuilder<NotificationManager>& b);

    // Schedules one note; nothing (silently) when the service makes none. An empty channel id sends on
    // "game_channel0"; the badge is set only when one is given.
    platform::PendingNotification* SendNotification(const std::string& title, const std::string& body,
                                                    engine::TimePoint deliveryTime, int uniqueId,
                                                    std::optional<int> badgeNumber, bool reschedule,
                                                    const std::string& channelId, const std::string& smallIcon,
                                                    const std::string& largeIcon);
    void ShortNote(int unique_id);
    void LongNote(int unique_id);
    void RetentionReminderTest(int seconds, const std::string& _title, const std::string& _body, int unique_id);

    // The channels and the cancel of the last run's notes, once per app start; later calls do nothing.
    void EnsureSetUp();
    // True once the service reports itself initialised.
    [[nodiscard]] bool serviceInitialised() const;

protected:
    void awake() override;
    void start() override;

private:
    static inline engine::Static<bool> setUpDone{false};
    [[nodiscard]] engine::TimePoint secondsFromNow(double seconds) const;
};

}  // namespace game
