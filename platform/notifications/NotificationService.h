#pragma once
// The local notification service stand-in, as a phone's would be reached from the game: channels, notes
// made and scheduled, cancel all, an initialised flag. Pending notes are kept in the persistent data
// directory ("notifications.json", written atomically) across runs, as the phone keeps them, and delivered
// when due while the game runs: through the installed presenter (the desktop's notification service), else
// as an in-game toast when the presenter declines; always as a log line. Due times are read from the
// engine's UTC clock.
//
// Nothing is delivered before the service is initialised, so notes that came due while the game was closed
// wait for the game's first-frame set-up (which may cancel them) instead of popping up at start.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "platform/notifications/Notification.h"
#include "platform/notifications/NotificationPresenter.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace platform {

// A note as it reached the player.
struct DeliveredNotification {
    Notification notification;
    engine::TimePoint deliveredAt{};
    bool late = false;  // missed while the game was closed, delivered at this start (reschedule set)
};

class NotificationService : public engine::Behaviour {
public:
    // The states a phone can put the service in: notifications turned off for the game (initialisation
    // fails), and a service that makes no notes.
    bool refuseInitialisation = false;
    bool refuseCreation = false;
    float toastSeconds = 4;  // real time an in-game toast stays up

    static void reflect(engine::TypeBuilder<NotificationService>& b);

    // Registers the channels and starts the service. False, with a warning, when refused or when a channel
    // id is empty or repeated. A second call replaces the channels. Notes missed while the game was closed
    // are dropped here unless their reschedule flag is set.
    bool Initialize(const std::vector<NotificationChannel>& channels);
    [[nodiscard]] bool Initialized() const noexcept { return initialised_; }

    // A blank note to fill in; none when the service is not initialised or makes no notes.
    [[nodiscard]] std::optional<Notification> CreateNotification() const;
    // Schedules the note on the channel its group names. A note without an id gets the next free one; a
    // note whose id is already pending replaces that one (as a phone does). Nullptr, with a warning, when
    // the service is not initialised or the channel is unknown. The entry stays valid until the note is
    // delivered or cancelled; a change to its flag is saved at the end of the frame.
    PendingNotification* ScheduleNotification(const Notification& note);
    // Drops every pending note.
    void CancelAllNotifications();

    [[nodiscard]] std::vector<const PendingNotification*> pending();
    [[nodiscard]] const std::vector<DeliveredNotification>& delivered() const noexcept { return delivered_; }
    [[nodiscard]] const std::vector<NotificationChannel>& channels() const noexcept { return channels_; }
    // The number on the app's icon: set by the last delivered note that carried one.
    [[nodiscard]] std::optional<int> badge();
    // The toasts shown in the game so far (a test's view of the fallback).
    [[nodiscard]] int toastsShown() const noexcept { return toastsShown_; }
    // Where pending notes are kept; empty without a data directory (then they live in memory).
    [[nodiscard]] std::filesystem::path storeFile() const;

    // The desktop front-end's presenter; reset with every new engine.
    static void setPresenter(std::shared_ptr<NotificationPresenter> presenter);

protected:
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    struct Presenting {
        DeliveredNotification note;
        std::shared_ptr<NotificationPresenter::Ticket> ticket;
    };

    void ensureLoaded();
    [[nodiscard]] bool changedSinceSave() const;
    void save();
    struct Entry {
        PendingNotification pending;
        bool savedReschedule = false;  // the flag as last saved: a change made through the entry is seen
        bool missed = false;           // came due while the game was closed
    };
    void deliver(const PendingNotification& entry, bool late, engine::TimePoint now);
    void showToasts();
    [[nodiscard]] const NotificationChannel* channel(const std::string& id) const;

    bool loaded_ = false;
    bool initialised_ = false;
    bool dirty_ = false;
    bool saveFailing_ = false;  // the last save failed: a full disk is reported once, not every frame
    std::vector<NotificationChannel> channels_;
    std::vector<std::unique_ptr<Entry>> pending_;
    std::vector<DeliveredNotification> delivered_;
    std::optional<int> badge_;
    std::vector<Presenting> presenting_;
    std::vector<DeliveredNotification> toastQueue_;
    engine::Ref<engine::GameObject> toast_;
    double toastUntil_ = 0;
    int toastsShown_ = 0;
};

}  // namespace platform
