/*
 * Turns the arguments into a Launch or an exit code, and a Launch into the options of a run
 * without a window. Both windowless paths report the switches that have no effect; only
 * withoutWindow() alters the options.
 */
#include "app/Launch.h"

#include <cstdio>
#include <string>
#include <vector>

namespace app {

std::optional<Launch> parseCommandLine(int argc, char** argv, int& exitCode) {
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto window = desktop::takeDesktopOptions(args, error);
    // The shared parser runs only if the window's switches parsed, so `error` still holds the
    // first failure.
    const auto options = window ? parseOptions(args, error) : std::nullopt;
    if (!options) {
        std::fprintf(stderr, "stunts: %s\n%s%s", error.c_str(), usage().c_str(), desktop::desktopUsage().c_str());
        exitCode = 2;
        return std::nullopt;
    }
    if (options->help) {
        std::fputs((usage() + desktop::desktopUsage()).c_str(), stdout);
        exitCode = 0;
        return std::nullopt;
    }
    return Launch{*window, *options};
}

RunOptions withoutWindow(const Launch& launch) {
    desktop::reportWindowSwitchesIgnored(launch.desktop);
    reportUnusedLevelSwitches(launch.run, RunMode::NoWindow);
    RunOptions fallback = launch.run;
    if (fallback.scene.empty() && fallback.replay.empty()) {
        // Zero is a valid choice and negative means unset. Level 2 with vehicle -1 is incomplete,
        // so both are reset and the whole game is played.
        if (fallback.level >= 0 && fallback.vehicle >= 0) {
            fallback.autopilot = true;
        } else {
            fallback.playThrough = true;
            fallback.level = fallback.vehicle = -1;
        }
    }
    return fallback;
}

RunOptions headless(const Launch& launch) {
    desktop::reportWindowSwitchesIgnored(launch.desktop);
    reportUnusedLevelSwitches(launch.run, RunMode::Headless);
    return launch.run;
}

}  // namespace app
