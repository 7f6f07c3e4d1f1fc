/*
 * Turns a level's run events into log lines and a small record of lives, passed checkpoints and
 * ending. The constructor subscribes a handler per event; each captures `this`, and times are
 * measured from the moment `placed` stored.
 */
#include "app/headless/RunReport.h"

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"

namespace app {

RunReport::RunReport(game::RunEvents& events) {
    connections_.push_back(events.connect<game::LevelStarted>([this](const game::LevelStarted& e) {
        level_ = e.level;
        vehicle_ = e.vehicle;
        checkpoints_ = e.checkpoints;
        // Both start equal, so `livesUsed` is 0 until a reset: 3 at the start and 2 left
        // afterwards gives 1.
        livesAtStart_ = lives_ = e.lives;
    }));
    connections_.push_back(events.connect<game::CheckpointPassed>([this](const game::CheckpointPassed& e) {
        // Checkpoints heard before the vehicle is placed do not count.
        if (!placed_ || e.index < 0) return;
        if (passed_.size() < static_cast<size_t>(e.count)) passed_.resize(e.count, false);
        if (passed_[e.index]) return;  // a gate driven through again after a reset
        passed_[e.index] = true;
        // The index is zero-based: index 0 of 5 logs as "checkpoint 1 of 5".
        log("checkpoint %d of %d at %.1f s", e.index + 1, e.count, runTime());
    }));
    connections_.push_back(events.connect<game::VehicleReset>([this](const game::VehicleReset& e) {
        lives_ = e.livesLeft;
        log("vehicle reset at %.1f s: %d lives left", runTime(), lives_);
    }));
    connections_.push_back(events.connect<game::LevelCompleted>([this](const game::LevelCompleted&) {
        ending_ = Ending::Completed;
        log("finish reached at %.1f s", runTime());
    }));
    connections_.push_back(events.connect<game::LevelFailed>([this](const game::LevelFailed&) {
        ending_ = Ending::Failed;
        log("level failed at %.1f s", runTime());
    }));
}

void RunReport::say(const char* line) { engine::Log::info(std::string("autopilot: ") + line); }

double RunReport::runTime() const { return engine::Engine::current().time().time - startTime_; }

}  // namespace app
