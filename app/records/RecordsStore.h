#pragma once
// What the records server keeps, as operations: players, submitted runs and their replays, the queue of runs
// waiting for a verifier, and the boards. Stateless over its database: any number of servers and workers may
// share one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/records/Database.h"

namespace records {

struct RateLimit {
    int count = 0;              // at most this many ...
    std::int64_t windowMs = 0;  // ... in this window; 0 count: no limit
};

struct Player {
    std::string id;
    std::string secret;
    std::string name;
};

enum class Registered { Created, Renamed, Conflict, RateLimited };

struct NewRun {
    std::string playerId;
    int level = 0, vehicle = 0, mode = 0;
    std::string program, content, inputsHash, address;
    std::int64_t timeMs = 0, finishFrame = 0;
    std::vector<std::uint8_t> replay;
};

struct Submitted {
    enum class Outcome { Queued, Duplicate, PlayerRateLimited, AddressRateLimited } outcome = Outcome::Queued;
    std::int64_t runId = 0;  // the queued run, or the earlier run with the same inputs
};

struct RunStatus {
    std::int64_t id = 0;
    std::string playerId, playerName, state, verdict, verifiedBy;
    int level = 0, vehicle = 0, attempts = 0;
    std::int64_t timeMs = 0;
};

struct Job {
    std::int64_t runId = 0;
    std::string claim;
    int attempts = 0;  // this claim included
    std::vector<std::uint8_t> replay;
};

struct BoardEntry {
    int rank = 0;
    std::string playerId, playerName;
    int vehicle = 0;
    std::int64_t timeMs = 0, runId = 0;
};

struct Board {
    std::vector<BoardEntry> entries;
    std::int64_t players = 0;          // everyone on the board
    std::optional<BoardEntry> caller;  // the asking player's own entry, where they have one
};

inline constexpr int kAllVehicles = -1;  // the board over every vehicle of a level

class RecordsStore {
public:
    explicit RecordsStore(Database& db) : db_(db) {}

    Registered registerPlayer(const Player& player, const std::string& address, RateLimit perAddress);
    [[nodiscard]] std::optional<Player> player(const std::string& id);

    // Checks the rate limits and the inputs for duplicates and queues the run, in one transaction.
    Submitted submit(const NewRun& run, RateLimit perPlayer, RateLimit perAddress);
    [[nodiscard]] std::optional<RunStatus> run(std::int64_t id);
    // The replay of a proven run (nothing for one not proven or refused).
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> provenReplay(std::int64_t id);

    // The oldest job that is waiting or whose lease ran out, claimed for `leaseMs` under a new claim token.
    [[nodiscard]] std::optional<Job> claim(const std::string& worker, std::int64_t leaseMs);
    // The verdict on a claimed job. False when the claim is no longer this worker's (its lease ran out and
    // another worker took it): then nothing is written. A proven run enters the boards here, once.
    bool finish(const Job& job, const std::string& worker, bool proven, const std::string& verdict);
    // Gives a claimed job back at once (the verifier could not give a verdict).
    void release(const Job& job);
    [[nodiscard]] std::int64_t queueLength();

    [[nodiscard]] Board board(int level, int vehicle, int limit, const std::string& callerId);

private:
    Database& db_;
};

}  // namespace records
