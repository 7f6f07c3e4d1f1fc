#pragma once
// What the server checks in a submission before it queues it: who sent it (the player's id and a display
// name worth showing) and what the replay claims (a well-formed file, recorded by the program and on the
// content this server proves runs with, reaching the finish). The run itself is proven later, by a verifier.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "replay/ReplayFile.h"

namespace records {

// Empty when acceptable, else why not ("the name is 41 characters long; at most 20").
[[nodiscard]] std::string displayNameProblem(const std::string& name);
// A player's id is 32 and a secret 64 lower-case hex digits, made at random by the game.
[[nodiscard]] bool isPlayerId(const std::string& id);
[[nodiscard]] bool isPlayerSecret(const std::string& secret);

// The hash by which the same inputs are found again however the rest of the file is dressed: the level,
// vehicle, mode and content they were driven on and every frame's time and input events.
[[nodiscard]] std::string inputsHash(const game::Replay& replay);

struct Refusal {
    int status = 0;
    std::string message;
};

// Reads a submitted replay and holds it against this program and content. The content versions are
// computed once per level and vehicle.
class ReplayInspector {
public:
    explicit ReplayInspector(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {}

    // The replay, or the refusal: 400 for a file that is no replay or was cut short, 422 for one this
    // server cannot prove (another program or content: the message says what to update; no finish).
    [[nodiscard]] std::optional<game::Replay> inspect(const std::vector<std::uint8_t>& bytes, Refusal& refusal);

private:
    std::optional<std::string> contentVersion(int level, int vehicle, std::string& error);

    std::filesystem::path contentDir_;
    std::mutex mutex_;
    std::map<std::pair<int, int>, std::string> versions_;
};

}  // namespace records
