#include "core/RunEvents.h"

#include <algorithm>

namespace game {

const char* coinReasonName(CoinReason reason) noexcept {
    switch (reason) {
        case CoinReason::Star: return "star";
        case CoinReason::LevelReward: return "level reward";
        case CoinReason::DoubleReward: return "double reward";
        case CoinReason::RewardedVideo: return "rewarded video";
        case CoinReason::VideoStore: return "video store";
        case CoinReason::DailyPrize: return "daily prize";
        case CoinReason::Achievement: return "achievement";
        case CoinReason::Purchase: return "purchase";
        case CoinReason::ShowroomGift: return "showroom gift";
        case CoinReason::Direct: return "direct";
    }
    return "unknown";
}

namespace detail {

RunEventChannel::RunEventChannel() = default;

std::uint64_t RunEventChannel::add(std::weak_ptr<engine::ObjectLife> owner, bool owned,
                                   std::function<void(const void*)> call) {
    const std::uint64_t id = nextId_++;
    entries_.push_back({id, std::move(owner), owned, std::move(call)});
    return id;
}

void RunEventChannel::remove(std::uint64_t id) noexcept {
    for (Entry& e : entries_) {
        if (e.id == id) e.call = nullptr;  // left in place: a raise may be walking the list
    }
    if (raising_ == 0) compact();
}

// Listeners connected during the walk wait for the next raise; one removed during it is skipped. The walk
// goes by index because a listener may connect others, which can move the list.
void RunEventChannel::raise(const void* event) {
    ++raising_;
    struct Done {
        RunEventChannel& c;
        ~Done() {
            if (--c.raising_ == 0) c.compact();
        }
    } done{*this};
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!live(entries_[i])) continue;
        auto call = entries_[i].call;  // a copy: the listener may disconnect itself
        call(event);
    }
}

std::size_t RunEventChannel::listenerCount() const noexcept {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), live));
}

void RunEventChannel::compact() {
    std::erase_if(entries_, [](const Entry& e) { return !live(e); });
}

}  // namespace detail

std::shared_ptr<detail::RunEventChannel> RunEvents::channel(std::type_index type) {
    for (const auto& [t, c] : channels_) {
        if (t == type) return c;
    }
    return channels_.emplace_back(type, std::make_shared<detail::RunEventChannel>()).second;
}

detail::RunEventChannel* RunEvents::find(std::type_index type) const noexcept {
    for (const auto& [t, c] : channels_) {
        if (t == type) return c.get();
    }
    return nullptr;
}

}  // namespace game
