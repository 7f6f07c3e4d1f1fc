#pragma once
// The headless run report: what a level run tells through its run events (the start, checkpoints, resets,
// the finish or the failure), logged as it happens as "autopilot: ..." lines. It reads nothing of the
// run controller; what only the driver sees of its drive is in AutopilotRun.cpp.

#include <cstdio>
#include <string>
#include <vector>

#include "core/RunEvents.h"

namespace app {

class RunReport {
public:
    enum class Ending { None, Completed, Failed };

    // Connected before the gameplay scene opens, so that the level's start is heard.
    explicit RunReport(game::RunEvents& events);
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // The vehicle is placed on the course: the run's times and its checkpoints count from here.
    void placed(double gameTime) {
        placed_ = true;
        startTime_ = gameTime;
    }

    [[nodiscard]] int level() const noexcept { return level_; }
    [[nodiscard]] int vehicle() const noexcept { return vehicle_; }
    [[nodiscard]] int checkpoints() const noexcept { return checkpoints_; }
    [[nodiscard]] int livesUsed() const noexcept { return livesAtStart_ - lives_; }
    // The finish was reached or the run failed.
    [[nodiscard]] Ending ending() const noexcept { return ending_; }

    template <class... A>
    static void log(const char* format, A... args) {
        char line[256];
        std::snprintf(line, sizeof line, format, args...);
        say(line);
    }

private:
    static void say(const char* line);
    [[nodiscard]] double runTime() const;

    std::vector<game::RunConnection> connections_;
    int level_ = 0;
    int vehicle_ = 0;
    int checkpoints_ = 0;
    std::vector<bool> passed_;
    int livesAtStart_ = 3;
    int lives_ = 3;
    bool placed_ = false;
    Ending ending_ = Ending::None;
    double startTime_ = 0;
};

}  // namespace app
