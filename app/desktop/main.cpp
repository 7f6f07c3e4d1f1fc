// stunts-desktop: the game in a window (SDL2 + OpenGL). `stunts` hands over to it when a window is wanted,
// so the headless game never loads the desktop libraries. Without a display, or when no window opens, it
// runs the same game loop headless, as `stunts` would.
#include <cstdio>
#include <memory>

#include "app/desktop/DesktopOptions.h"
#include "app/desktop/DesktopRunner.h"
#include "app/game/GameTypes.h"
#include "app/headless/Autopilot.h"
#include "app/headless/HeadlessRunner.h"
#include "app/headless/Options.h"
#include "engine/base/Log.h"

int main(int argc, char** argv) {
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    // The window's own switches come out first; the rest is the shared command line.
    const auto desktop = app::desktop::takeDesktopOptions(args, error);
    const auto options = desktop ? app::parseOptions(args, error) : std::nullopt;
    if (!options) {
        std::fprintf(stderr, "stunts: %s\n%s%s", error.c_str(), app::usage().c_str(),
                     app::desktop::desktopUsage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs((app::usage() + app::desktop::desktopUsage()).c_str(), stdout);
        return 0;
    }
    game::registerGameTypes();
    if (!options->headless) {
        // In the window the autopilot drives for the player to watch.
        std::unique_ptr<app::Autopilot> pilot;
        app::desktop::FrameHook drive;
        if (options->autopilot) {
            drive = [&pilot](engine::Engine& engine) {
                if (!pilot) pilot = std::make_unique<app::Autopilot>(engine);
                pilot->drive();
            };
        }
        std::optional<app::desktop::Playback> playback;
        if (!options->replay.empty()) {
            playback = app::desktop::replayPlayback(*options);
            if (!playback) return 2;
        }
        if (!app::desktop::displayAvailable()) {
            engine::Log::info("no display: running headless");
        } else if (app::reportUnusedLevelSwitches(*options, app::RunMode::Window);
                   const auto status =
                       app::desktop::runDesktop(*options, *desktop, drive, playback ? &*playback : nullptr)) {
            return *status;
        } else {
            engine::Log::info("no window: running headless");
        }
        app::desktop::reportWindowSwitchesIgnored(*desktop);
        app::reportUnusedLevelSwitches(*options, app::RunMode::NoWindow);
        // Without a window the game shows itself being played: a level with the autopilot, or the whole
        // game through its menus.
        app::RunOptions fallback = *options;
        if (fallback.scene.empty() && fallback.replay.empty()) {
            if (fallback.level >= 0 && fallback.vehicle >= 0) {
                fallback.autopilot = true;
            } else {
                fallback.playThrough = true;
                fallback.level = fallback.vehicle = -1;
            }
        }
        return app::runHeadless(fallback);
    }
    app::desktop::reportWindowSwitchesIgnored(*desktop);
    app::reportUnusedLevelSwitches(*options, app::RunMode::Headless);
    return app::runHeadless(*options);
}
