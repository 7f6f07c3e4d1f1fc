#pragma once
// Plays a recorded run again: on a fresh engine (progress in memory, nothing saved) the launch scene opens
// for the process-wide behaviours and then "GamePlay" at once; as "GamePlay" opens, the time, random, input
// state and stored settings the recording began with are put back (the physics world starts over by
// itself), and from then on each frame gets the recorded frame time and input, through the same input path
// a player's input takes. The game's own recorder records the re-simulated run, and the two are compared.

#include <filesystem>
#include <optional>
#include <string>

#include "replay/ReplayFile.h"

namespace engine {
class Engine;
}

namespace game {

// Reads a replay and checks it was recorded by this program on this content, and of `course` (empty: a
// level's run). nullopt with `error` set ("... was recorded by stunts 0.0.9 (...); this is stunts 0.1.0
// (...)") otherwise. A file from before replays named their course names none and is judged by its run.
[[nodiscard]] std::optional<Replay> loadReplay(const std::filesystem::path& file,
                                               const std::filesystem::path& contentDir, std::string& error,
                                               const std::string& course = {});

class ReplayPlayer {
public:
    explicit ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;
    ~ReplayPlayer();

    // On a fresh engine, before anything is opened: the launch scene, then "GamePlay" from the recorded
    // start. False (logged) when it cannot be opened, or when the start's stored settings open another
    // level, vehicle or mode than the header names (the file is then unusable).
    [[nodiscard]] bool open(engine::Engine& engine);
    // Feeds the next recorded frame's input and gives its frame time; nullopt once every frame is played.
    [[nodiscard]] std::optional<float> next(engine::Engine& engine);

    [[nodiscard]] const Replay& replay() const noexcept { return replay_; }
    [[nodiscard]] size_t framesPlayed() const noexcept { return played_; }

    // How the re-simulated run compares with the recording: the level, vehicle and mode the header names,
    // the finish (frame, time, pose) and the whole pose track. Empty when they are the same.
    [[nodiscard]] std::string mismatch() const;

private:
    void restoreStart(engine::Engine& engine);

    Replay replay_;
    size_t played_ = 0;
    bool restored_ = false;
    engine::Engine* engine_ = nullptr;
    int openingListener_ = 0;
};

}  // namespace game
