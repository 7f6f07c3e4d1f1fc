#pragma once
// What happens in a level run, told to the subsystems above the run (the run report, analytics, ads,
// achievements, reminders) without the run controller knowing any of them. Each event has one owner, the
// only class that can make its raiser (RaisedBy below); everyone else may only connect. Listeners are
// called at once, on the main thread, in the order they connected. A listener either holds the connection it gets (it
// ends when the connection goes) or names an owner object (it ends when the owner is destroyed), so no listener
// outlives what it belongs to. The lists live in RunEvents, which the run sessions' service holds (one per
// engine): they start over with every new engine.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/object/Object.h"

namespace game {

// Why the balance changed. The first three are a run's own credits; the others come from the menus and
// the rewarded videos.
enum class CoinReason {
    Star,
    LevelReward,
    DoubleReward,
    RewardedVideo,
    VideoStore,
    DailyPrize,
    Achievement,
    Purchase,
    ShowroomGift,
    Direct,  // an operation that sets or adds coins by hand (the store wrapper's, the ledger's property)
};
[[nodiscard]] const char* coinReasonName(CoinReason reason) noexcept;

// The run controller has started the run and spawned the vehicle and the level.
struct LevelStarted {
    int level = 0;
    int vehicle = 0;
    int mode = 0;
    int lives = 3;        // the resets the run allows
    int checkpoints = 0;  // the level's checkpoints
};
// The player has control: the opening tour and any dialog before the drive are over. The run clock
// starts here.
struct ControlGiven {
    int level = 0;
};
// The vehicle entered a checkpoint volume: its place among the level's checkpoints (-1 when it is none
// of them) and how many the level has.
struct CheckpointPassed {
    int index = -1;
    int count = 0;
};
// The vehicle went back to its reset point, which cost a life.
struct VehicleReset {
    int livesLeft = 0;
    bool forced = false;  // water, a crash; not the player's own reset
};
struct CoinsCredited {
    int amount = 0;
    int balance = 0;  // the stored balance after the credit
    CoinReason reason = CoinReason::Star;
};
// A counted jump ended on the ground.
struct StuntLanded {
    float score = 0;    // the air score's steps
    float airTime = 0;  // game seconds in the air
};
struct LevelCompleted {
    int level = 0;
    int reward = 0;
};
struct LevelFailed {
    int level = 0;
    int reason = 0;  // 0 time or lives out, otherwise the cause the content passed
};
// The run controller asked for another scene.
struct LevelLeft {
    int level = 0;
    std::string scene;
};

namespace detail {
// The untyped listener list behind one event type.
class RunEventChannel {
public:
    RunEventChannel();
    RunEventChannel(const RunEventChannel&) = delete;
    RunEventChannel& operator=(const RunEventChannel&) = delete;

    std::uint64_t add(std::weak_ptr<engine::ObjectLife> owner, bool owned, std::function<void(const void*)> call);
    void remove(std::uint64_t id) noexcept;
    void raise(const void* event);
    [[nodiscard]] std::size_t listenerCount() const noexcept;

private:
    struct Entry {
        std::uint64_t id = 0;
        std::weak_ptr<engine::ObjectLife> owner;
        bool owned = false;
        std::function<void(const void*)> call;  // empty once removed
    };
    [[nodiscard]] static bool live(const Entry& e) noexcept { return e.call && (!e.owned || !e.owner.expired()); }
    void compact();

    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
    int raising_ = 0;
};
}  // namespace detail

// A listener held by its connection: dropping or disconnecting it ends the listener. A connection may
// outlive its engine's run events; it then ends nothing.
class RunConnection {
public:
    RunConnection() = default;
    RunConnection(std::weak_ptr<detail::RunEventChannel> channel, std::uint64_t id) noexcept
        : channel_(std::move(channel)), id_(id) {}
    RunConnection(RunConnection&& other) noexcept = default;
    RunConnection& operator=(RunConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            channel_ = std::move(other.channel_);
            id_ = other.id_;
            other.channel_.reset();
        }
        return *this;
    }
    RunConnection(const RunConnection&) = delete;
    RunConnection& operator=(const RunConnection&) = delete;
    ~RunConnection() { disconnect(); }

    void disconnect() noexcept {
        if (auto c = channel_.lock()) c->remove(id_);
        channel_.reset();
    }

private:
    std::weak_ptr<detail::RunEventChannel> channel_;
    std::uint64_t id_ = 0;
};

class GameManager;
class RunLives;
class CarController;
class AirScoreCounter;
class CoinLedger;

// The one class that raises each event; specialised beside the event.
template <class Event>
struct RaisedBy;
template <>
struct RaisedBy<LevelStarted> {
    using Owner = GameManager;
};
template <>
struct RaisedBy<ControlGiven> {
    using Owner = GameManager;
};
template <>
struct RaisedBy<CheckpointPassed> {
    using Owner = CarController;
};
template <>
struct RaisedBy<VehicleReset> {
    using Owner = RunLives;
};
template <>
struct RaisedBy<CoinsCredited> {
    using Owner = CoinLedger;
};
template <>
struct RaisedBy<StuntLanded> {
    using Owner = AirScoreCounter;
};
template <>
struct RaisedBy<LevelCompleted> {
    using Owner = GameManager;
};
template <>
struct RaisedBy<LevelFailed> {
    using Owner = GameManager;
};
template <>
struct RaisedBy<LevelLeft> {
    using Owner = GameManager;
};

class RunEvents;
// Tests stand in for an owner; defined by the tests only.
struct RunEventTestAccess;

// The signal of one event: a member of its owner, which alone can make it, bound to the run events it
// raises on. An unbound raiser (before its owner is set up) raises nothing.
template <class Event>
class RunRaiser {
public:
    void operator()(const Event& event) const;

private:
    friend typename RaisedBy<Event>::Owner;
    friend struct RunEventTestAccess;
    RunRaiser() = default;
    explicit RunRaiser(RunEvents& events) noexcept : events_(&events) {}
    RunEvents* events_ = nullptr;
};

// The run's events: one listener list per event type. The run sessions' service holds one for the
// engine's life, so a long-lived listener hears every run; anyone may connect, only an event's raiser
// raises.
class RunEvents {
public:
    template <class Event>
    using Listener = std::function<void(const Event&)>;

    RunEvents() = default;
    RunEvents(const RunEvents&) = delete;
    RunEvents& operator=(const RunEvents&) = delete;

    template <class Event>
    [[nodiscard]] RunConnection connect(Listener<Event> listener) {
        std::shared_ptr<detail::RunEventChannel> c = channel(typeid(Event));
        const std::uint64_t id = c->add({}, false, wrap<Event>(std::move(listener)));
        return {c, id};
    }
    // The listener ends when `owner` is destroyed (a behaviour, a scene object).
    template <class Event>
    void connect(const engine::Object& owner, Listener<Event> listener) {
        channel(typeid(Event))->add(owner.lifeToken(), true, wrap<Event>(std::move(listener)));
    }
    template <class Event>
    [[nodiscard]] std::size_t listenerCount() const noexcept {
        const detail::RunEventChannel* c = find(typeid(Event));
        return c ? c->listenerCount() : 0;
    }

private:
    template <class Event>
    friend class RunRaiser;
    friend struct RunEventTestAccess;

    template <class Event>
    void raise(const Event& event) {
        if (detail::RunEventChannel* c = find(typeid(Event))) c->raise(&event);
    }
    template <class Event>
    static std::function<void(const void*)> wrap(Listener<Event> listener) {
        return [l = std::move(listener)](const void* e) { l(*static_cast<const Event*>(e)); };
    }
    std::shared_ptr<detail::RunEventChannel> channel(std::type_index type);
    [[nodiscard]] detail::RunEventChannel* find(std::type_index type) const noexcept;

    // Few types: a short list beats a map. Connections hold their channel weakly.
    std::vector<std::pair<std::type_index, std::shared_ptr<detail::RunEventChannel>>> channels_;
};

template <class Event>
void RunRaiser<Event>::operator()(const Event& event) const {
    if (events_) events_->raise(event);
}

}  // namespace game
