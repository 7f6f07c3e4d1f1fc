/*
 * Keeps the game's pending notes, delivers each once its UTC time has come and writes changes back
 * to disk. The stored notes are read on first use, and nothing is delivered until Initialize has
 * accepted a channel list. Each frame, update moves due notes out of pending_ and through deliver
 * to the presenter, then polls the tickets it got back; a declined note goes on toastQueue_, which
 * showToasts empties one at a time. lateUpdate then saves if dirty_ is set or a caller has flipped
 * an entry's reschedule flag.
 */
#include "platform/notifications/NotificationService.h"

#include <algorithm>

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Statics.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/notifications/NotificationStore.h"

namespace platform {
namespace {

constexpr const char* kStoreName = "notifications.json";

// Shared by every service rather than owned by one. While it holds null, deliver stops after the
// log line and no toast follows either.
engine::Static<std::shared_ptr<NotificationPresenter>> presenter{};

engine::TimePoint utcNow() { return engine::Engine::current().clock().utcNow(); }

// Gives, for example: id 3 on daily: "Title" Body. A note refused before it was numbered reads "id
// none".
std::string describe(const Notification& n) {
    return "id " + (n.id ? std::to_string(*n.id) : std::string("none")) + " on " + n.group + ": \"" + n.title + "\" " +
           n.body;
}

engine::GameObject* uiChild(engine::GameObject& parent, const char* name, engine::Vec2 anchorMin,
                            engine::Vec2 anchorMax, engine::Vec2 position, engine::Vec2 size) {
    engine::GameObject* o = engine::GameObject::create(name, &parent.transform());
    auto& rect = o->addComponent<engine::ui::RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return o;
}

engine::ui::Text& label(engine::GameObject& panel, const char* name, float y, int fontSize, std::string text) {
    engine::GameObject* o = uiChild(panel, name, {0, 0.5f}, {1, 0.5f}, {0, y}, {-32, 40});
    auto& t = o->addComponent<engine::ui::Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.alignment = engine::ui::TextAnchor::MiddleLeft;
    t.color = {1, 1, 1, 1};
    t.raycastTarget = false;
    return t;
}

}  // namespace

void NotificationService::reflect(engine::TypeBuilder<NotificationService>& b) {
    using S = NotificationService;
    b.field("refuseInitialisation", &S::refuseInitialisation)
        .field("refuseCreation", &S::refuseCreation)
        .field("toastSeconds", &S::toastSeconds)
        .op("CancelAllNotifications", &S::CancelAllNotifications);
}

void NotificationService::setPresenter(std::shared_ptr<NotificationPresenter> p) { presenter = std::move(p); }

// An empty path is the signal for "no disk": ensureLoaded then reads nothing, and save only marks
// the state as saved.
std::filesystem::path NotificationService::storeFile() const {
    engine::Engine& e = engine::Engine::current();
    if (e.options().dataDir.empty()) return {};
    return e.application().persistentDataPath() / kStoreName;
}

void NotificationService::ensureLoaded() {
    if (loaded_) return;
    // Set before reading, so the file is read at most once per service. save also checks it: a
    // service that never loaded must not write its empty list over the stored notes.
    loaded_ = true;
    const std::filesystem::path file = storeFile();
    if (file.empty()) return;
    StoredNotifications stored = loadNotifications(file);
    badge_ = stored.badge;
    for (PendingNotification& p : stored.pending) {
        // The flag starts out equal to its saved value, so loading alone does not count as a
        // change and causes no write.
        const bool flag = p.reschedule;
        pending_.push_back(std::make_unique<Entry>(Entry{std::move(p), flag}));
    }
}

bool NotificationService::Initialize(const std::vector<NotificationChannel>& channels) {
    ensureLoaded();
    if (refuseInitialisation) {
        engine::Log::warning("notifications: the service did not initialise (notifications are turned off)");
        return false;
    }
    // All channels are checked before any state changes, so a refused call leaves the earlier
    // channels and initialised_ as they were. For ids a, b, a the check fails at index 2, where
    // the two before it are searched.
    for (size_t i = 0; i < channels.size(); ++i) {
        const std::string& id = channels[i].id;
        const bool repeated = std::any_of(channels.begin(), channels.begin() + i,
                                          [&](const NotificationChannel& c) { return c.id == id; });
        if (id.empty() || repeated) {
            engine::Log::warning("notifications: channel " + std::to_string(i) + " has " +
                                 (id.empty() ? std::string("an empty id") : "the repeated id '" + id + "'") +
                                 "; the service did not initialise");
            return false;
        }
    }
    channels_ = channels;
    // Only the first successful call sweeps. On a later call, a note that is already due was not
    // missed while the game was closed, and update delivers it as usual.
    if (!initialised_) {
        // Notes whose time passed while the game was closed: delivered late only when asked for.
        const engine::TimePoint now = utcNow();
        std::erase_if(pending_, [&](const std::unique_ptr<Entry>& e) {
            const Notification& n = e->pending.notification;
            // A note due exactly now counts as missed, matching the <= test in update.
            if (n.deliveryTime > now) return false;
            if (e->pending.reschedule) {
                // The entry stays in pending_ and the next update delivers it, with this flag
                // passed on as late. The flag itself is not stored; the next start works it out
                // again from the time and reschedule.
                e->missed = true;
                return false;
            }
            engine::Log::info("notifications: missed while the game was closed, dropped: " + describe(n));
            dirty_ = true;
            return true;
        });
    }
    initialised_ = true;
    engine::Log::info("notifications: initialised with " + std::to_string(channels_.size()) + " channels");
    return true;
}

std::optional<Notification> NotificationService::CreateNotification() const {
    if (!initialised_ || refuseCreation) return std::nullopt;
    return Notification{};
}

// The pointer leads into channels_, so it is good only until Initialize replaces the list.
const NotificationChannel* NotificationService::channel(const std::string& id) const {
    for (const NotificationChannel& c : channels_)
        if (c.id == id) return &c;
    return nullptr;
}

PendingNotification* NotificationService::ScheduleNotification(const Notification& note) {
    ensureLoaded();
    if (!initialised_) {
        engine::Log::warning("notifications: not initialised; not scheduled: " + describe(note));
        return nullptr;
    }
    if (!channel(note.group)) {
        engine::Log::warning("notifications: no channel '" + note.group + "'; not scheduled: " + describe(note));
        return nullptr;
    }
    // Work on a copy: the caller's note does not receive the new id, which is read from the
    // returned entry. The copy also allows passing the notification of the very entry that is
    // erased below.
    Notification n = note;
    if (!n.id) {
        // One above the highest pending id, and at least 1: with 3 and 7 pending the new note gets
        // 8, with none pending it gets 1. Gaps are not filled, and the id of a delivered note can
        // come round again.
        int next = 1;
        for (const auto& e : pending_) next = std::max(next, e->pending.notification.id.value_or(0) + 1);
        n.id = next;
    }
    auto same = std::find_if(pending_.begin(), pending_.end(),
                             [&](const std::unique_ptr<Entry>& e) { return e->pending.notification.id == n.id; });
    if (same != pending_.end()) {
        engine::Log::info("notifications: id " + std::to_string(*n.id) + " was pending; replaced");
        // This frees the old entry, so a pointer returned when that note was scheduled is dead
        // from here on.
        pending_.erase(same);
    }
    pending_.push_back(std::make_unique<Entry>(Entry{PendingNotification{std::move(n), false}, false}));
    dirty_ = true;
    // Entries are held by unique_ptr so this address stays put while pending_ grows or loses other
    // entries.
    return &pending_.back()->pending;
}

// Reaches only notes still waiting. Those already handed to the presenter or queued as toasts
// still run their course, and the badge keeps its number.
void NotificationService::CancelAllNotifications() {
    ensureLoaded();
    if (!pending_.empty()) dirty_ = true;
    engine::Log::info("notifications: cancelled " + std::to_string(pending_.size()) + " pending");
    pending_.clear();
}

std::vector<const PendingNotification*> NotificationService::pending() {
    ensureLoaded();
    std::vector<const PendingNotification*> out;
    for (const auto& e : pending_) out.push_back(&e->pending);
    return out;
}

// Loads first, so the number from the last run is available even before Initialize.
std::optional<int> NotificationService::badge() {
    ensureLoaded();
    return badge_;
}

void NotificationService::update() {
    if (initialised_) {
        const engine::TimePoint now = utcNow();
        // Delivered in the order they come due; a presenter never sees a note before the one due earlier.
        std::vector<std::unique_ptr<Entry>> due;
        // Due entries are taken out of pending_ first and delivered afterwards, so delivery does
        // not run while the list is being walked. They are freed at the end of this block, which
        // ends the life of the pointers ScheduleNotification gave out for them.
        for (auto it = pending_.begin(); it != pending_.end();) {
            if ((*it)->pending.notification.deliveryTime <= now) {
                due.push_back(std::move(*it));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        // Stable, so notes due at the same moment keep their order in pending_.
        std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
            return a->pending.notification.deliveryTime < b->pending.notification.deliveryTime;
        });
        for (const auto& e : due) {
            deliver(e->pending, e->missed, now);
            dirty_ = true;
        }
    }
    for (auto it = presenting_.begin(); it != presenting_.end();) {
        // A presenter that returns no ticket is treated as having declined. Tickets from this
        // frame's deliveries are polled here too, so an immediate refusal can become a toast in
        // the same frame.
        const auto outcome = it->ticket ? it->ticket->outcome() : NotificationPresenter::Outcome::Declined;
        if (outcome == NotificationPresenter::Outcome::Pending) {
            ++it;
            continue;
        }
        if (outcome == NotificationPresenter::Outcome::Declined) toastQueue_.push_back(it->note);
        it = presenting_.erase(it);
    }
    showToasts();
}

void NotificationService::deliver(const PendingNotification& entry, bool late, engine::TimePoint now) {
    const Notification& n = entry.notification;
    if (n.badgeNumber) badge_ = n.badgeNumber;
    delivered_.push_back({n, now, late});
    engine::Log::info(std::string("notification delivered") + (late ? " late" : "") + ": " + describe(n));
    const std::shared_ptr<NotificationPresenter>& p = presenter.get();
    if (!p) return;  // headless: the log line is the delivery
    // A stored note may name a channel the game no longer registers; it is then shown with default
    // options under its group name. This object lives only until deliver returns, so a presenter
    // working on another thread must copy what it needs.
    NotificationChannel fallback;
    fallback.id = fallback.name = n.group;
    const NotificationChannel* c = channel(n.group);
    presenting_.push_back({delivered_.back(), p->present(n, c ? *c : fallback)});
}

// One toast at a time, top centre, over every canvas; it ignores pointers so play goes on under it.
void NotificationService::showToasts() {
    // Unscaled time, so slowing or pausing game time does not hold a toast on screen.
    const double now = engine::Engine::current().time().unscaledTime;
    if (toast_ && now >= toastUntil_) {
        engine::destroy(toast_.get());
        toast_ = nullptr;
    }
    // An expired toast is cleared just above, so the next one in the queue can take its place in
    // the same call.
    if (toast_ || toastQueue_.empty()) return;
    const DeliveredNotification next = toastQueue_.front();
    toastQueue_.erase(toastQueue_.begin());

    engine::GameObject* root = engine::GameObject::create("NotificationToast");
    engine::dontDestroyOnLoad(*root);
    auto& canvas = root->addComponent<engine::ui::Canvas>();
    canvas.sortingOrder = 30000;
    engine::GameObject* panel = uiChild(*root, "Panel", {0.5f, 1}, {0.5f, 1}, {0, -84}, {640, 120});
    auto& back = panel->addComponent<engine::ui::Image>();
    back.color = {0.08f, 0.09f, 0.12f, 0.92f};
    back.raycastTarget = false;
    label(*panel, "Title", 24, 30, next.notification.title);
    label(*panel, "Body", -22, 24, next.notification.body);
    toast_ = root;
    // At least half a second: a toastSeconds of 0 or below still gives 0.5.
    toastUntil_ = now + std::max(0.5f, toastSeconds);
    ++toastsShown_;
}

bool NotificationService::changedSinceSave() const {
    if (dirty_) return true;
    // ScheduleNotification hands out a pointer to the live entry, and a caller can set reschedule
    // there without telling the service. Comparing with the last saved value is how that write is
    // noticed.
    return std::any_of(pending_.begin(), pending_.end(),
                       [](const std::unique_ptr<Entry>& e) { return e->pending.reschedule != e->savedReschedule; });
}

void NotificationService::save() {
    if (!loaded_ || !changedSinceSave()) return;
    StoredNotifications stored;
    stored.badge = badge_;
    for (const auto& e : pending_) stored.pending.push_back(e->pending);
    const std::filesystem::path file = storeFile();
    if (!file.empty()) {
        std::string error;
        if (!saveNotifications(file, stored, error)) {
            // Kept in memory; the next frame tries again.
            if (!saveFailing_) engine::Log::warning("notifications: could not save the pending notes: " + error);
            saveFailing_ = true;
            // Leaves dirty_ and the savedReschedule values alone, which is what makes the next
            // lateUpdate try again.
            return;
        }
        if (saveFailing_) engine::Log::info("notifications: the pending notes are saved again");
        saveFailing_ = false;
    }
    // Reached after a successful write or when there is no data directory. In both cases the
    // current flags become the base for the next comparison.
    for (const auto& e : pending_) e->savedReschedule = e->pending.reschedule;
    dirty_ = false;
}

void NotificationService::lateUpdate() { save(); }

void NotificationService::onDestroy() {
    // Catches changes made since the last lateUpdate.
    save();
    // The toast is a separate object marked to survive scene loads, so it would outlive the
    // service if not destroyed here.
    if (toast_) engine::destroy(toast_.get());
}

}  // namespace platform
