// The verifier child: the game's own --verify-replay path, run again for each replay it is given, each on a
// fresh engine in this one process.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/game/GameTypes.h"
#include "app/headless/Options.h"
#include "app/headless/ReplayRunner.h"
#include "app/records/Verifier.h"
#include "engine/base/Log.h"

namespace records {

constexpr size_t kMaxVerdict = 2000;

int runVerifierChild(const std::filesystem::path& contentDir) {
    // Ends with the worker that started it, even one killed without a word.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;
    // Nothing of the server's (its clients' sockets) stays open here.
    ::close_range(4, ~0u, 0);
    FILE* answers = ::fdopen(3, "w");
    if (!answers) return 2;
    game::registerGameTypes();
    engine::Log::setConsole(false);
    engine::Log::setCapture(true);
    std::string path;
    while (std::getline(std::cin, path)) {
        engine::Log::clearCaptured();
        app::RunOptions options;
        options.headless = true;
        options.replay = path;
        options.verifyReplay = true;
        options.contentDir = contentDir;
        const int code = app::verifyReplay(options);
        std::string message;
        for (const engine::LogEntry& e : engine::Log::captured()) {
            const bool wanted =
                code == 0 ? e.text.rfind("replay verified", 0) == 0 : e.level == engine::LogLevel::Error;
            if (!wanted) continue;
            if (!message.empty()) message += "; ";
            message += e.text;
        }
        if (message.empty()) message = code == 0 ? "replay verified" : "replay not proven";
        // One line, whatever the log held (a replay's header is outside text).
        std::fprintf(answers, "%d %s\n",
                     code == 0   ? 0
                     : code == 1 ? 1
                                 : 2,
                     engine::escapeForLog(message, kMaxVerdict).c_str());
        std::fflush(answers);
    }
    return 0;
}

}  // namespace records
