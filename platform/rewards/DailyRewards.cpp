/*
 * Works out from the stored settings and the clock whether a prize can be claimed, shows that on
 * the panel and announces claims to listeners. Every decision goes through state(), which reduces
 * both times to local day numbers and compares them; refresh(), updateBadge() and ClaimPrize()
 * each ask it anew instead of caching an answer. A claim writes the settings first, redraws the
 * panel next and raises the event last. Listeners live in one shared list, apart from any panel,
 * and are removed by id through their Connection.
 */
#include "platform/rewards/DailyRewards.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Statics.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"

namespace platform {

using engine::PlayerPrefs;

namespace {

constexpr const char* kLastReward = "LastReward";
constexpr const char* kLastRewardTime = "LastRewardTime";
constexpr const char* kTimedRewardsTime = "TimedRewardsTime";
constexpr int64_t kDaySeconds = 86400;

// Ids start at 1 because a Connection holding 0 counts as disconnected.
struct Listeners {
    std::vector<std::pair<int, PrizeClaimedEvent::Listener>> list;
    int nextId = 1;
};
engine::Static<Listeners> listeners{};

// Division that rounds down, where C++ rounds towards zero: -1 second over 86400 gives day -1, not
// day 0, while 86399 still gives day 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Local wall time as the package writes it: "2024-03-05 18:30:00".
std::string format(engine::TimePoint local) {
    const engine::CalendarTime c = engine::toCalendar(local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return text;
}

// The local calendar day (days since 1970-01-01) of a stored time; nothing for a value that is not one.
std::optional<int64_t> storedDay(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The extra %c catches trailing text: "2024-03-05 18:30:00" converts six items, the same with
    // an "x" behind it converts seven and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return {};
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return {};
    // The time of day is checked above but plays no part in the day: 2024-03-05 gives 19787 at any
    // hour.
    return floorDiv(engine::unixSeconds(engine::makeUtc(y, mo, d)), kDaySeconds);
}

// Treats local wall time as if it were UTC, just as storedDay does with the stored text, so the
// two numbers can be compared directly.
int64_t today(const engine::Clock& clock) { return floorDiv(engine::unixSeconds(clock.localNow()), kDaySeconds); }

}  // namespace

// ---- the event --------------------------------------------------------------------------------------

PrizeClaimedEvent::Connection& PrizeClaimedEvent::Connection::operator=(Connection&& other) noexcept {
    // The connection held so far is dropped before the new id is taken over. The self check
    // matters, since disconnect() would otherwise remove the very listener being kept.
    if (this != &other) {
        disconnect();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// Can be called repeatedly: the id is zeroed after the first call, and later ones return at once.
void PrizeClaimedEvent::Connection::disconnect() {
    if (id_ == 0) return;
    auto& list = listeners.get().list;
    std::erase_if(list, [this](const auto& entry) { return entry.first == id_; });
    id_ = 0;
}

// The listener stays registered only as long as the returned Connection lives; letting it go out
// of scope removes the listener.
PrizeClaimedEvent::Connection PrizeClaimedEvent::connect(Listener listener) {
    Listeners& l = listeners.get();
    const int id = l.nextId++;
    l.list.emplace_back(id, std::move(listener));
    return Connection(id);
}

void PrizeClaimedEvent::raise(int day) {
    const auto copy = listeners.get().list;
    for (const auto& [id, listener] : copy) {
        const auto& now = listeners.get().list;
        // The copy may hold listeners that an earlier one has just disconnected, so each is looked
        // up in the live list before its call. Listeners added during the raise are not in the
        // copy and first hear the next one.
        const bool still = std::any_of(now.begin(), now.end(), [key = id](const auto& e) { return e.first == key; });
        if (still) listener(day);
    }
}

int PrizeClaimedEvent::listenerCount() { return static_cast<int>(listeners.get().list.size()); }

// ---- the service ------------------------------------------------------------------------------------

void DailyRewards::reflect(engine::TypeBuilder<DailyRewards>& b) {
    b.field("dayTexts", &DailyRewards::dayTexts)
        .field("dayHighlights", &DailyRewards::dayHighlights)
        .field("claimButton", &DailyRewards::claimButton)
        .field("statusText", &DailyRewards::statusText)
        .field("availableBadge", &DailyRewards::availableBadge)
        .op("ClaimPrize", &DailyRewards::ClaimPrize)
        .op("Close", &DailyRewards::Close);
}

// Reads only and changes no setting, so it can be asked at any time. The defaults of
// DailyRewardState (day 1, no lost streak) stand for a first claim.
DailyRewardState DailyRewards::state(const engine::Clock& clock) {
    DailyRewardState s;
    const int last = PlayerPrefs::getInt(kLastReward, 0);
    const std::string lastTime = PlayerPrefs::getString(kLastRewardTime, "");
    if (last <= 0 || lastTime.empty()) {
        s.claimable = true;
        return s;
    }
    const auto lastDay = storedDay(lastTime);
    if (!lastDay) {
        engine::Log::warning("daily rewards: unreadable \"LastRewardTime\" '" + lastTime +
                             "'; starting again at day 1");
        s.claimable = true;
        return s;
    }
    const int64_t now = today(clock);
    // Here `day` means the day already claimed, not the one on offer.
    if (now == *lastDay || now < *lastDay) {
        // Claimed today (or the clock was set back): nothing until the next day.
        s.day = std::clamp(last, 1, kDays);
        return s;
    }
    s.claimable = true;
    // Day numbers make this independent of the hour: a claim at 23:59 allows the next one two
    // minutes later. After day 3 claimed on 19787, 19788 offers day 4 and 19789 falls back to day
    // 1.
    if (now == *lastDay + 1) {
        s.day = last >= kDays ? 1 : last + 1;
    } else {
        s.streakLost = true;
    }
    return s;
}

// Sets the badge when the object wakes, without redrawing the rest of the panel.
void DailyRewards::awake() { updateBadge(); }

void DailyRewards::updateBadge() {
    if (availableBadge) availableBadge->setActive(state(engine::Engine::current().clock()).claimable);
}

void DailyRewards::onEnable() { refresh(); }

void DailyRewards::refresh() {
    const engine::Clock& clock = engine::Engine::current().clock();
    const DailyRewardState s = state(clock);
    for (size_t i = 0; i < dayHighlights.size(); ++i) {
        // The index counts from 0 and days from 1. After a claim the highlight stays on the day
        // just claimed until the date changes.
        if (dayHighlights[i]) dayHighlights[i]->setActive(static_cast<int>(i) + 1 == s.day);
    }
    for (size_t i = 0; i < dayTexts.size(); ++i) {
        if (dayTexts[i]) dayTexts[i]->setText("DAY " + std::to_string(i + 1));
    }
    if (claimButton) claimButton->setActive(s.claimable);
    if (availableBadge) availableBadge->setActive(s.claimable);
    if (statusText) {
        if (s.claimable) {
            statusText->setText(s.streakLost ? "A day was missed: back to day 1"
                                             : "Day " + std::to_string(s.day) + " prize is ready");
        } else {
            statusText->setText("Come back tomorrow for day " + std::to_string(s.day >= kDays ? 1 : s.day + 1));
        }
    }
}

void DailyRewards::ClaimPrize() {
    const engine::Clock& clock = engine::Engine::current().clock();
    const DailyRewardState s = state(clock);
    // Asked again at the moment of the call, so a second press, or a panel left open, cannot pay
    // twice in a day.
    if (!s.claimable) {
        engine::Log::info("daily rewards: today's prize is already claimed");
        return;
    }
    const engine::TimePoint local = clock.localNow();
    PlayerPrefs::setInt(kLastReward, s.day);
    PlayerPrefs::setString(kLastRewardTime, format(local));
    // The next prize: the start of the next local day.
    const int64_t next = (today(clock) + 1) * kDaySeconds;
    // Midnight of the following local day: a claim on 2024-03-05 at 18:30 stores "2024-03-06
    // 00:00:00". state() does not read this value; it works from the last claim's time.
    PlayerPrefs::setString(kTimedRewardsTime, format(engine::fromUnixSeconds(next)));
    engine::Log::info("daily rewards: day " + std::to_string(s.day) + " prize claimed");
    refresh();
    // Raised after the settings are written, so a listener that calls state() or ClaimPrize()
    // already finds today's prize taken. `s` still holds the day as it was before the claim.
    PrizeClaimedEvent::raise(s.day);
}

void DailyRewards::Close() { gameObject().setActive(false); }

}  // namespace platform
