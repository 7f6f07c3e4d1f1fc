#pragma once
// Delivered notes to the desktop's own notification service (the freedesktop notification interface,
// through libnotify), on a thread of its own: a D-Bus call can take long when nothing answers, and the
// frame never waits for it. A note that no service takes is declined, and the game shows it itself.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/notifications/NotificationPresenter.h"

namespace app::desktop {

class DesktopNotifier : public platform::NotificationPresenter {
public:
    // `appName` is what the desktop shows as the sender.
    explicit DesktopNotifier(std::string appName);
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;
    ~DesktopNotifier() override;

    std::shared_ptr<Ticket> present(const platform::Notification& note,
                                    const platform::NotificationChannel& channel) override;

private:
    struct Job {
        std::string title, body;
        bool urgent = false;
        std::shared_ptr<Ticket> ticket;
    };
    // Shared with the worker, which may outlive this object when a call hangs at quit.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> jobs;
        bool stopping = false;
        bool busy = false;
    };
    static void work(std::shared_ptr<Queue> queue, std::string appName);

    std::shared_ptr<Queue> queue_;
    std::thread worker_;
};

}  // namespace app::desktop
