// stunts-desktop: the game in a window (SDL2 + OpenGL). `stunts` hands over to it when a window is wanted,
// so the headless game never loads the desktop libraries. Without a display, or when no window opens, it
// runs the same game loop headless, as `stunts` would.
#include <cstdio>
#include <memory>

#include "app/Launch.h"
#include "app/desktop/DesktopRunner.h"
#include "app/game/GameTypes.h"
#include "app/headless/Autopilot.h"
#include "app/headless/HeadlessRunner.h"
#include "engine/base/Log.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto launch = app::parseCommandLine(argc, argv, exitCode);
    if (!launch) return exitCode;
    const app::RunOptions& options = launch->run;
    const app::desktop::DesktopOptions& desktop = launch->desktop;
    game::registerGameTypes();
    if (!options.headless) {
        // In the window the autopilot drives for the player to watch.
        std::unique_ptr<app::Autopilot> pilot;
        app::desktop::FrameHook drive;
        if (options.autopilot) {
            drive = [&pilot](engine::Engine& engine) {
                if (!pilot) pilot = std::make_unique<app::Autopilot>(engine);
                pilot->drive();
            };
        }
        std::optional<app::desktop::Playback> playback;
        if (!options.replay.empty()) {
            playback = app::desktop::replayPlayback(options);
            if (!playback) return 2;
        }
        if (!app::desktop::displayAvailable()) {
            engine::Log::info("no display: running headless");
        } else if (app::reportUnusedLevelSwitches(options, app::RunMode::Window);
                   const auto status =
                       app::desktop::runDesktop(options, desktop, drive, playback ? &*playback : nullptr)) {
            return *status;
        } else {
            engine::Log::info("no window: running headless");
        }
        return app::runHeadless(app::withoutWindow(*launch));
    }
    return app::runHeadless(app::headless(*launch));
}
