/*
 * Plays a recorded run again without a window and reports whether it ends as recorded. The file is
 * loaded, handed to a player that opens the level, and the engine is stepped with the frame times
 * the player gives until it has none left. Playing and verifying share this path and differ only
 * in one log line.
 */
#include "app/headless/ReplayRunner.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "app/headless/HeadlessRunner.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "replay/BestTimes.h"
#include "replay/ReplayPlayer.h"

namespace app {

namespace {

// 0 matched, 1 not, 2 the file or the level could not be used.
int replayHeadless(const RunOptions& options, bool verbose) {
    std::string error;
    // Loaded before the engine is built, so a refused file costs no start-up.
    auto replay = game::loadReplay(options.replay, options.contentDir, error);
    if (!replay) {
        engine::Log::error("replay refused: " + error);
        return 2;
    }
    engine::EngineOptions engineOptions;
    engineOptions.contentDir = options.contentDir;
    engine::Engine engine(engineOptions);  // no data folder: nothing of the player's is read or written
    game::ReplayPlayer player(std::move(*replay));
    if (!player.open(engine)) return 2;
    // The loaded replay has been moved into the player, so from here on it is read through the
    // player.
    const game::Replay& r = player.replay();
    if (verbose) {
        engine::Log::info("replay: level " + std::to_string(r.level) + " with vehicle " + std::to_string(r.vehicle) +
                          ", " + std::to_string(r.frames.size()) + " frames");
    }
    // Both clocks start after the level is open, which keeps loading out of the speed shown: 60 s
    // of game time in 0.5 s gives 120x.
    const auto startWall = std::chrono::steady_clock::now();
    const double startGame = engine.time().time;
    while (const auto dt = player.next(engine)) engine.frame(*dt);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
    const double game = engine.time().time - startGame;
    // Empty means that the run matched. Asked only after the last frame, as it judges the finished
    // run.
    const std::string wrong = player.mismatch();
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "replay %s: level %d vehicle %d, finish at frame %u in %s, %zu frames, game time %.2f s, "
                  "wall time %.3f s, %.0fx real time",
                  wrong.empty() ? "verified" : "differs", r.level, r.vehicle, r.result.finishFrame,
                  game::best::format(game::best::toMilliseconds(r.result.finishTime)).c_str(), player.framesPlayed(),
                  game, wall, wall > 0 ? game / wall : 0.0);
    engine::Log::info(summary);
    if (!wrong.empty()) engine::Log::error("replay differs from its recording: " + wrong);
    return finishRun(options, engine, wrong.empty() ? 0 : 1);
}

// An exception ends with status 2, like an unusable file, so that status 1 keeps meaning a replay
// that differs.
int guarded(const RunOptions& options, bool verbose) {
    try {
        return replayHeadless(options, verbose);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("replay stopped: ") + e.what());
        return 2;
    }
}

}  // namespace

int playReplay(const RunOptions& options) { return guarded(options, true); }
int verifyReplay(const RunOptions& options) { return guarded(options, false); }

}  // namespace app
