#pragma once
// Plays a recorded run again: a fresh engine (progress in memory, nothing saved) goes through the launch
// scene and the menu into "GamePlay" with the replay's level and vehicle; as "GamePlay" opens, the time,
// random, input state and stored settings the recording began with are put back, and from then on each
// frame gets the recorded frame time and input, through the same input path a player's input takes. The
// game's own recorder records the re-simulated run, and the two are compared at the finish.

#include <filesystem>
#include <optional>
#include <string>

#include "app/headless/Options.h"
#include "replay/ReplayFile.h"

namespace engine {
class Engine;
}

namespace app {

// Reads a replay and checks it was recorded by this program on this content. nullopt with `error` set
// ("... was recorded by stunts 0.0.9 (...); this is stunts 0.1.0 (...)") otherwise.
[[nodiscard]] std::optional<game::Replay> loadReplay(const std::filesystem::path& file,
                                                     const std::filesystem::path& contentDir, std::string& error);

class ReplayPlayer {
public:
    explicit ReplayPlayer(game::Replay replay) : replay_(std::move(replay)) {}
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;
    ~ReplayPlayer();

    // On a fresh engine, before anything is opened: up to the frame in which "GamePlay" has opened from the
    // recorded start. False (logged) when the level is not reached.
    [[nodiscard]] bool open(engine::Engine& engine);
    // Feeds the next recorded frame's input and gives its frame time; nullopt once every frame is played.
    [[nodiscard]] std::optional<float> next(engine::Engine& engine);

    [[nodiscard]] const game::Replay& replay() const noexcept { return replay_; }
    [[nodiscard]] size_t framesPlayed() const noexcept { return played_; }

    // How the re-simulation compares with the recording; empty when it matches.
    [[nodiscard]] std::string mismatch() const;

private:
    void restoreStart(engine::Engine& engine);

    game::Replay replay_;
    size_t played_ = 0;
    bool restored_ = false;
    engine::Engine* engine_ = nullptr;
    int openingListener_ = 0;
};

// `--replay FILE` headless and `--verify-replay FILE`: 0 when the re-simulation reaches the finish at the
// recorded frame with the recorded time and pose, 1 when it does not, 2 for a file that cannot be used.
[[nodiscard]] int playReplay(const RunOptions& options);
[[nodiscard]] int verifyReplay(const RunOptions& options);

}  // namespace app
