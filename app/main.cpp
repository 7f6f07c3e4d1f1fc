// stunts: the game. With a display it opens the window; with --headless, or without a display, it runs
// the same game loop headless.
#include <cstdio>
#include <memory>

#include "app/desktop/DesktopOptions.h"
#include "app/desktop/DesktopRunner.h"
#include "app/desktop/Window.h"
#include "app/headless/Autopilot.h"
#include "app/headless/HeadlessRunner.h"
#include "app/headless/Options.h"
#include "core/GameTypes.h"
#include "engine/base/Log.h"

namespace {

// A switch that a headless run does not use is said so, not dropped silently.
void reportUnusedHeadless(const app::RunOptions& options, const app::desktop::DesktopOptions& desktop) {
    if (!desktop.screenshot.empty()) engine::Log::warning("--screenshot needs the window: no picture is written");
    std::string unused;
    for (const std::string& given : desktop.given) {
        if (given != "--screenshot") unused += (unused.empty() ? "" : ", ") + given;
    }
    if (!unused.empty()) engine::Log::warning(unused + ": for the window only, ignored headless");
    if (!options.autopilot && (options.level >= 0 || options.vehicle >= 0))
        engine::Log::warning("--level and --vehicle are used headless only with --autopilot; ignored");
}

// The window starts a level from the launch scene, so --level and --vehicle need a level and no --scene.
void reportUnusedInWindow(const app::RunOptions& options) {
    if (options.autopilot) return;
    if (!options.scene.empty() && (options.level >= 0 || options.vehicle >= 0))
        engine::Log::warning("--level and --vehicle start a level from the launch scene; ignored with --scene");
    else if (options.level < 0 && options.vehicle >= 0)
        engine::Log::warning("--vehicle is used with --level only; ignored");
}

}  // namespace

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
        if (!app::desktop::displayAvailable()) {
            engine::Log::info("no display: running headless");
        } else if (reportUnusedInWindow(*options); const auto status = app::desktop::runDesktop(*options, *desktop, drive)) {
            return *status;
        } else {
            engine::Log::info("no window: running headless");
        }
    }
    reportUnusedHeadless(*options, *desktop);
    return app::runHeadless(*options);
}
