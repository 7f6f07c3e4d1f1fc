// stunts: the game. With --headless, or without a display, it runs the game loop headless; when a window
// is wanted it hands over to stunts-desktop beside it (same arguments), which links SDL, OpenGL and
// the sound stack. This program links none of them, so a headless run starts without loading them.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop/DesktopOptions.h"
#include "app/game/GameTypes.h"
#include "app/headless/HeadlessRunner.h"
#include "app/headless/Options.h"
#include "engine/base/Log.h"

namespace {

// The window program: next to this one.
std::filesystem::path desktopProgram() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path() : self.parent_path()) / "stunts-desktop";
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
    // Proving a replay needs no window.
    if (!options->headless && !(!options->replay.empty() && options->verifyReplay)) {
        if (app::desktop::displayAvailable()) {
            std::string program = desktopProgram().string();
            std::vector<char*> childArgs{program.data()};
            for (int i = 1; i < argc; ++i) childArgs.push_back(argv[i]);
            childArgs.push_back(nullptr);
            std::fflush(nullptr);
            ::execv(program.c_str(), childArgs.data());
            engine::Log::warning("no window: " + program + " could not be started (" + std::strerror(errno) +
                                 "): running headless");
        } else {
            engine::Log::info("no display: running headless");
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
        fallback.exitWhenDone = true;
        game::registerGameTypes();
        return app::runHeadless(fallback);
    }
    app::desktop::reportWindowSwitchesIgnored(*desktop);
    app::reportUnusedLevelSwitches(*options, app::RunMode::Headless);
    game::registerGameTypes();
    app::RunOptions run = *options;
    run.exitWhenDone = true;
    return app::runHeadless(run);
}
