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

#include "app/Launch.h"
#include "app/game/GameTypes.h"
#include "app/headless/HeadlessRunner.h"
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
    int exitCode = 0;
    const auto launch = app::parseCommandLine(argc, argv, exitCode);
    if (!launch) return exitCode;
    const app::RunOptions& options = launch->run;
    // Proving a replay needs no window.
    if (!options.headless && !(!options.replay.empty() && options.verifyReplay)) {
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
        app::RunOptions fallback = app::withoutWindow(*launch);
        fallback.exitWhenDone = true;
        game::registerGameTypes();
        return app::runHeadless(fallback);
    }
    app::RunOptions run = app::headless(*launch);
    game::registerGameTypes();
    run.exitWhenDone = true;
    return app::runHeadless(run);
}
