#pragma once
// A run is a value: the level, the vehicle and the mode chosen for it, whether its progress is saved,
// and the coin ledger it pays into. The menus (mode, showroom, level selection), the command line and the
// run controller's Next make the choice; the gameplay scene's run controller starts the run from it
// through RunSessions, an engine service, and the game's behaviours read the run from there. What a
// chooser has not said is read from the stored choices when the run starts, as a game opened straight
// into "GamePlay" does. RunSessions also holds the run events, one set for the engine's life, so that the
// listeners above the run hear every run without connecting again.

#include <optional>

#include "core/RunEvents.h"

namespace engine {
class Engine;
}

namespace game {

class CoinLedger;

struct RunChoice {
    std::optional<int> level;
    std::optional<int> vehicle;
    std::optional<int> mode;
    bool trial = false;  // played for this run only: nothing of it is saved
};

class RunSession {
public:
    RunSession(int level, int vehicle, int mode, bool trial, CoinLedger& coins) noexcept
        : level_(level), vehicle_(vehicle), mode_(mode), trial_(trial), coins_(&coins) {}

    [[nodiscard]] int level() const noexcept { return level_; }  // 0 is the tutorial
    [[nodiscard]] int vehicle() const noexcept { return vehicle_; }
    [[nodiscard]] int mode() const noexcept { return mode_; }
    [[nodiscard]] bool trial() const noexcept { return trial_; }
    [[nodiscard]] bool tutorial() const noexcept { return level_ == 0; }
    [[nodiscard]] CoinLedger& coins() const noexcept { return *coins_; }

private:
    int level_;
    int vehicle_;
    int mode_;
    bool trial_;
    CoinLedger* coins_;
};

class RunSessions {
public:
    explicit RunSessions(engine::Engine& engine) : engine_(engine) {}
    RunSessions(const RunSessions&) = delete;
    RunSessions& operator=(const RunSessions&) = delete;

    // The choice of the next run, filled in by whoever chooses.
    [[nodiscard]] RunChoice& next() noexcept { return next_; }
    // The choice as it stands: what a chooser said for the next run, else the stored choice. During a run
    // it is the run's own until a chooser changes it; the menus show the vehicle and mode from here.
    [[nodiscard]] int chosenLevel() const;
    [[nodiscard]] int chosenVehicle() const;
    [[nodiscard]] int chosenMode() const;
    // The run controller starts the run: the choice, completed from the stored choices, becomes the
    // current run. The trial flag stays for the runs after it, as the store stays closed.
    const RunSession& start();
    // The run being played; none before the first start.
    [[nodiscard]] const RunSession* current() const noexcept { return current_ ? &*current_ : nullptr; }
    // What happens in the runs, for every run of this engine: the listeners connect here once and hear
    // each run; the owners bind their raisers here.
    [[nodiscard]] RunEvents& events() noexcept { return events_; }

private:
    engine::Engine& engine_;
    RunChoice next_;
    std::optional<RunSession> current_;
    RunEvents events_;
};

[[nodiscard]] RunSessions& runSessions();
// The run being played, or none (a scene opened without a run controller).
[[nodiscard]] const RunSession* currentRun();

}  // namespace game
