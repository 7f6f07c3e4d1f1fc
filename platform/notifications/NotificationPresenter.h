#pragma once
// Shows a delivered note to the player outside the game: the desktop's notification service. The desktop
// front-end installs one; without one (headless) a delivered note is only a log line. A presenter may work
// on a thread of its own: it settles the ticket it handed out, and the service polls it on the main thread.

#include <atomic>
#include <memory>

#include "platform/notifications/Notification.h"

namespace platform {

class NotificationPresenter {
public:
    enum class Outcome { Pending, Shown, Declined };

    class Ticket {
    public:
        [[nodiscard]] Outcome outcome() const noexcept { return outcome_.load(std::memory_order_acquire); }
        void settle(Outcome outcome) noexcept { outcome_.store(outcome, std::memory_order_release); }

    private:
        std::atomic<Outcome> outcome_{Outcome::Pending};
    };

    virtual ~NotificationPresenter() = default;
    // Declined: nothing answered (no notification service on the desktop); the game then shows the note
    // itself. `channel` is the note's channel as the game registered it.
    virtual std::shared_ptr<Ticket> present(const Notification& note, const NotificationChannel& channel) = 0;
};

}  // namespace platform
