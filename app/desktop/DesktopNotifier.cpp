/*
 * Hands notes to libnotify on a single worker thread and reports each result through the note's
 * ticket. present() queues a job and returns at once; work() takes the jobs in order, calls the
 * library outside the lock and settles each ticket as shown or declined. The queue's mutex guards
 * the jobs and both flags, which the destructor reads to choose between joining and detaching.
 */
#include "app/desktop/DesktopNotifier.h"

#include <libnotify/notify.h>

#include "engine/base/Log.h"

namespace app::desktop {

// The worker gets its own reference to the queue and its own copy of the name, so it uses no
// member of the notifier.
DesktopNotifier::DesktopNotifier(std::string appName) : queue_(std::make_shared<Queue>()) {
    worker_ = std::thread(work, queue_, std::move(appName));
}

DesktopNotifier::~DesktopNotifier() {
    bool busy = false;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
        // Read under the lock that sets stopping: a worker that is not busy holds no job and can
        // take no further one, so joining it waits for no library call.
        busy = queue_->busy;
        for (Job& j : queue_->jobs) j.ticket->settle(Outcome::Declined);
        queue_->jobs.clear();
    }
    queue_->wake.notify_all();
    // A call that hangs on the bus does not hold up quitting; the worker ends on its own.
    if (busy)
        worker_.detach();
    else
        worker_.join();
}

std::shared_ptr<platform::NotificationPresenter::Ticket> DesktopNotifier::present(
    const platform::Notification& note, const platform::NotificationChannel& channel) {
    auto ticket = std::make_shared<Ticket>();
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->stopping) {
            ticket->settle(Outcome::Declined);
            return ticket;
        }
        queue_->jobs.push_back(
            {note.title, note.body, channel.importance == platform::NotificationImportance::High, ticket});
    }
    queue_->wake.notify_one();
    return ticket;
}

void DesktopNotifier::work(std::shared_ptr<Queue> queue, std::string appName) {
    bool initialised = false;
    bool unavailable = false;
    while (true) {
        Job job;
        {
            std::unique_lock lock(queue->mutex);
            queue->busy = false;
            queue->wake.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
            if (queue->stopping) break;
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
            queue->busy = true;
        }
        // Tried once, at the first job; after a failure every later note is declined straight
        // away.
        if (!initialised && !unavailable) {
            initialised = notify_init(appName.c_str());
            unavailable = !initialised;
        }
        bool shown = false;
        if (initialised) {
            NotifyNotification* n = notify_notification_new(job.title.c_str(), job.body.c_str(), nullptr);
            notify_notification_set_urgency(n, job.urgent ? NOTIFY_URGENCY_CRITICAL : NOTIFY_URGENCY_NORMAL);
            GError* error = nullptr;
            shown = notify_notification_show(n, &error);
            if (error) {
                engine::Log::info(std::string("desktop notifications: ") + error->message + "; shown in the game");
                g_error_free(error);
            }
            g_object_unref(G_OBJECT(n));
        }
        job.ticket->settle(shown ? Outcome::Shown : Outcome::Declined);
    }
    if (initialised) notify_uninit();
}

}  // namespace app::desktop
