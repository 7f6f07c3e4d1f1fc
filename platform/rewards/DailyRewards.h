#pragma once
// The daily-rewards package stand-in: a prize a day for consecutive days, shown on its own panel. It keeps
// its state where the package keeps it, in the stored settings ("LastReward": the day last claimed, 1..7;
// "LastRewardTime": the local date and time of that claim; "TimedRewardsTime": the local time from which the
// next prize can be claimed), and reads the engine's clock, so tests can move the date.
//
// Days follow the local calendar. The day after a claim offers the next day's prize; after day 7 the run
// starts again at day 1; a missed calendar day also starts again at day 1. A clock set back before the last
// claim offers nothing until the date passes it again.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace platform {

// The package's static prize-claimed event. A connection disconnects itself when it goes, so a destroyed
// listener is never called; raising walks a copy, so a listener may disconnect while it runs.
class PrizeClaimedEvent {
public:
    using Listener = std::function<void(int day)>;

    class Connection {
    public:
        Connection() = default;
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        Connection(Connection&& other) noexcept : id_(other.id_) { other.id_ = 0; }
        Connection& operator=(Connection&& other) noexcept;
        ~Connection() { disconnect(); }
        void disconnect();
        [[nodiscard]] bool connected() const noexcept { return id_ != 0; }

    private:
        friend class PrizeClaimedEvent;
        explicit Connection(int id) : id_(id) {}
        int id_ = 0;
    };

    [[nodiscard]] static Connection connect(Listener listener);
    static void raise(int day);
    [[nodiscard]] static int listenerCount();
};

// What the service offers at a moment, from its stored state.
struct DailyRewardState {
    bool claimable = false;
    int day = 1;              // the day the next claim pays (1..7), or the day claimed today
    bool streakLost = false;  // a day was missed since the last claim: the run starts again at day 1
};

class DailyRewards : public engine::Behaviour {
public:
    static constexpr int kDays = 7;

    // The panel: one label per day, a highlight per day on the one offered, the claim button and a status
    // line.
    std::vector<engine::Ref<engine::ui::Text>> dayTexts;
    std::vector<engine::Ref<engine::GameObject>> dayHighlights;
    engine::Ref<engine::GameObject> claimButton;
    engine::Ref<engine::ui::Text> statusText;
    // Shown elsewhere (a badge on the menu's button) while a prize waits.
    engine::Ref<engine::GameObject> availableBadge;

    static void reflect(engine::TypeBuilder<DailyRewards>& b);

    // Pays today's prize through the event, once a day. Bound to the claim button.
    void ClaimPrize();
    // Hides the panel.
    void Close();

    [[nodiscard]] static DailyRewardState state(const engine::Clock& clock);
    // Shows what the state offers; called when the panel opens and after a claim.
    void refresh();
    // Shows the badge while a prize waits; the panel's owner calls it while the panel is still closed.
    void updateBadge();

protected:
    void awake() override;
    void onEnable() override;
};

}  // namespace platform
