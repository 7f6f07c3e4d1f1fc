/*
 * Keeps players, runs, the verification queue and the boards in the database, with SQL shared by
 * both dialects. submit() writes a run, its replay and a job together; claim() leases the job to a
 * worker, and finish() removes it, stores the verdict and, for a proven run, updates two boards.
 * release() hands a leased job back early. The steps of a change share one transaction, and times
 * come from the database's clock, so several servers can work on one database without comparing
 * their own clocks.
 */
#include "app/records/RecordsStore.h"

#include <random>

namespace records {
namespace {

using I = std::int64_t;

// Names one claim on a job: two 64-bit numbers as 16 hex digits each, 32 in all, plus the closing
// zero. Each thread has its own generator, so no lock is needed.
std::string newToken() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return text;
}

// Counts rows received within the last windowMs. Table and column names become part of the SQL and
// so must be fixed strings from this code; the value is bound.
I countSince(Connection& c, const std::string& table, const std::string& column, const std::string& timeColumn,
             const std::string& value, std::int64_t windowMs) {
    const auto rows = c.query(
        "SELECT COUNT(*) FROM " + table + " WHERE " + column + " = ? AND " + timeColumn + " > " + c.nowMs() + " - ?",
        {value, windowMs});
    return rows.at(0).integer(0);
}

// A count of 0 or less turns the limit off, without a query. The new row is not stored yet, hence
// >=: with a limit of 10, the tenth run passes with 9 counted, and the eleventh is refused with
// 10.
bool over(Connection& c, RateLimit limit, const std::string& table, const std::string& column,
          const std::string& timeColumn, const std::string& value) {
    return limit.count > 0 && countSince(c, table, column, timeColumn, value, limit.windowMs) >= limit.count;
}

// Keeps the better of the stored best and this run for one board, in one statement: two runs of one player
// proven at the same moment by two workers must not both insert.
void enterBest(Connection& c, int level, int vehicle, const std::string& playerId, I runId, I timeMs) {
    // With 61000 stored, a run of 60500 replaces it, while 61000 or more changes nothing; on a tie
    // the stored run stays.
    c.query(
        "INSERT INTO bests (level, vehicle, player_id, run_id, time_ms) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (level, vehicle, player_id) DO UPDATE SET run_id = excluded.run_id, time_ms = excluded.time_ms "
        "WHERE excluded.time_ms < bests.time_ms",
        {I{level}, I{vehicle}, playerId, runId, timeMs});
}

}  // namespace

// The secret decides what happens to a known id: the same one renames the player, another is a
// conflict that changes nothing.
Registered RecordsStore::registerPlayer(const Player& p, const std::string& address, RateLimit perAddress) {
    try {
        return db_.transaction([&](Connection& c) {
            const auto rows = c.query("SELECT secret FROM players WHERE id = ?", {p.id});
            if (!rows.empty()) {
                if (rows[0].text(0) != p.secret) return Registered::Conflict;
                c.query("UPDATE players SET name = ? WHERE id = ?", {p.name, p.id});
                return Registered::Renamed;
            }
            // Comes after the lookup, so renaming is neither counted nor limited.
            if (over(c, perAddress, "players", "address", "created_ms", address)) return Registered::RateLimited;
            c.query(std::string("INSERT INTO players (id, secret, name, address, created_ms) VALUES (?, ?, ?, ?, ") +
                        c.nowMs() + ")",
                    {p.id, p.secret, p.name, address});
            return Registered::Created;
        });
    } catch (const DatabaseError& e) {
        if (e.uniqueViolation()) return Registered::Conflict;  // registered at the same moment elsewhere
        throw;
    }
}

std::optional<Player> RecordsStore::player(const std::string& id) {
    auto c = db_.connection();
    const auto rows = c->query("SELECT id, secret, name FROM players WHERE id = ?", {id});
    if (rows.empty()) return std::nullopt;
    return Player{rows[0].text(0), rows[0].text(1), rows[0].text(2)};
}

// Returns the run's id when it is queued or a duplicate; a rate-limited run leaves no row behind
// and so does not count towards later limits.
Submitted RecordsStore::submit(const NewRun& r, RateLimit perPlayer, RateLimit perAddress) {
    // 0 stands for no such run, as the ids the database hands out start at 1.
    const auto earlier = [&](Connection& c) {
        const auto rows = c.query("SELECT id FROM runs WHERE inputs_hash = ?", {r.inputsHash});
        return rows.empty() ? I{0} : rows[0].integer(0);
    };
    try {
        return db_.transaction([&](Connection& c) {
            Submitted out;
            // Looked up before the limits, so a client that sends the same run again learns its id
            // even when it is over its limit.
            if ((out.runId = earlier(c)) != 0) {
                out.outcome = Submitted::Outcome::Duplicate;
                return out;
            }
            if (over(c, perPlayer, "runs", "player_id", "received_ms", r.playerId)) {
                out.outcome = Submitted::Outcome::PlayerRateLimited;
                return out;
            }
            if (over(c, perAddress, "runs", "address", "received_ms", r.address)) {
                out.outcome = Submitted::Outcome::AddressRateLimited;
                return out;
            }
            // RETURNING gives the new id and the time as stored, so the job below becomes
            // available at exactly received_ms, without a second clock reading.
            const auto rows = c.query(
                std::string(
                    "INSERT INTO runs (player_id, level, vehicle, mode, program, content, inputs_hash, time_ms, "
                    "finish_frame, size, address, received_ms, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ") +
                    c.nowMs() + ", 'queued') RETURNING id, received_ms",
                {r.playerId, I{r.level}, I{r.vehicle}, I{r.mode}, r.program, r.content, r.inputsHash, r.timeMs,
                 r.finishFrame, static_cast<I>(r.replay.size()), r.address});
            out.runId = rows.at(0).integer(0);
            // Run, replay and job are written in one transaction, so a worker that sees the job
            // finds its bytes too.
            c.query("INSERT INTO replays (run_id, bytes) VALUES (?, ?)", {out.runId, Blob{r.replay}});
            c.query("INSERT INTO jobs (run_id, available_ms) VALUES (?, ?)", {out.runId, rows[0].integer(1)});
            return out;
        });
    } catch (const DatabaseError& e) {
        if (!e.uniqueViolation()) throw;
        // The same inputs queued at the same moment by another server.
        auto c = db_.connection();
        // Asked outside the failed transaction: after an error, PostgreSQL refuses further
        // statements in it until it is rolled back.
        return Submitted{Submitted::Outcome::Duplicate, earlier(*c)};
    }
}

std::optional<RunStatus> RecordsStore::run(std::int64_t id) {
    auto c = db_.connection();
    const auto rows = c->query(
        "SELECT r.id, r.player_id, p.name, r.state, r.verdict, r.verified_by, r.level, r.vehicle, r.attempts, "
        "r.time_ms FROM runs r JOIN players p ON p.id = r.player_id WHERE r.id = ?",
        {id});
    if (rows.empty()) return std::nullopt;
    const Row& row = rows[0];
    // Filled by position, so the order of the SELECT list and of RunStatus's fields must stay in
    // step.
    return RunStatus{row.integer(0),
                     row.text(1),
                     row.text(2),
                     row.text(3),
                     row.text(4),
                     row.text(5),
                     static_cast<int>(row.integer(6)),
                     static_cast<int>(row.integer(7)),
                     static_cast<int>(row.integer(8)),
                     row.integer(9)};
}

// The state is tested in the query itself, so a queued or refused run gives nothing, just as an
// unknown id does.
std::optional<std::vector<std::uint8_t>> RecordsStore::provenReplay(std::int64_t id) {
    auto c = db_.connection();
    const auto rows = c->query(
        "SELECT b.bytes FROM replays b JOIN runs r ON r.id = b.run_id WHERE b.run_id = ? AND r.state = 'proven'", {id});
    if (rows.empty()) return std::nullopt;
    return rows[0].blob(0);
}

// Takes the job that has been available longest, or nothing when none is due. Moving available_ms
// ahead is the lease: claimed at 1000000 for 60000, the job falls due again at 1060000 if the
// worker does not finish, and another claim can take it.
std::optional<Job> RecordsStore::claim(const std::string& worker, std::int64_t leaseMs) {
    return db_.transaction([&](Connection& c) -> std::optional<Job> {
        const std::string now = c.nowMs();
        // PostgreSQL: workers pass over each other's locked rows instead of queueing behind them. SQLite: the
        // transaction holds the file's write lock, so claims are one at a time anyway.
        const char* skipLocked = c.dialect() == Dialect::Postgres ? " FOR UPDATE SKIP LOCKED" : "";
        // A fresh token for each claim, so a later claim on the same job makes the earlier
        // holder's token worthless.
        const std::string token = newToken();
        const auto rows =
            c.query("UPDATE jobs SET available_ms = " + now +
                        " + ?, claim = ?, worker = ?, attempts = attempts + 1 WHERE run_id = (SELECT "
                        "run_id FROM jobs WHERE available_ms <= " +
                        now + " ORDER BY available_ms, run_id LIMIT 1" + skipLocked + ") RETURNING run_id, attempts",
                    {leaseMs, token, worker});
        // Nothing is due: the queue is empty, or its jobs are leased or locked by other workers.
        if (rows.empty()) return std::nullopt;
        Job job{rows[0].integer(0), token, static_cast<int>(rows[0].integer(1)), {}};
        // Copied to the run because finish() deletes the job row, and run() reports the count from
        // here.
        c.query("UPDATE runs SET attempts = ? WHERE id = ?", {I{job.attempts}, job.runId});
        job.replay = c.query("SELECT bytes FROM replays WHERE run_id = ?", {job.runId}).at(0).blob(0);
        return job;
    });
}

// Returns false and stores nothing when the claim no longer matches. Otherwise job, verdict and
// boards change together, so a proven run cannot miss its place on the board.
bool RecordsStore::finish(const Job& job, const std::string& worker, bool proven, const std::string& verdict) {
    return db_.transaction([&](Connection& c) {
        // The claim token fences the verdict: a worker whose lease ran out finds its claim gone.
        if (c.query("DELETE FROM jobs WHERE run_id = ? AND claim = ? RETURNING run_id", {job.runId, job.claim}).empty())
            return false;
        c.query(std::string("UPDATE runs SET state = ?, verdict = ?, verified_by = ?, verified_ms = ") + c.nowMs() +
                    " WHERE id = ?",
                {std::string(proven ? "proven" : "refused"), verdict, worker, job.runId});
        if (proven) {
            const auto rows = c.query("SELECT level, vehicle, player_id, time_ms FROM runs WHERE id = ?", {job.runId});
            const Row& r = rows.at(0);
            const int level = static_cast<int>(r.integer(0));
            // One entry for the board of the run's own vehicle and one for the board over all
            // vehicles. A run can be the best on the first and leave the second unchanged.
            enterBest(c, level, static_cast<int>(r.integer(1)), r.text(2), job.runId, r.integer(3));
            enterBest(c, level, kAllVehicles, r.text(2), job.runId, r.integer(3));
        }
        return true;
    });
}

// Makes the job due at once instead of when its lease ends. The claim is compared here as well, so
// a worker whose job was taken over does not disturb the new holder. The attempt stays counted.
void RecordsStore::release(const Job& job) {
    db_.transaction([&](Connection& c) {
        c.query(std::string("UPDATE jobs SET available_ms = ") + c.nowMs() +
                    ", claim = NULL WHERE run_id = ? AND claim = ?",
                {job.runId, job.claim});
    });
}

// Includes jobs that workers hold now, as a row stays until finish() deletes it.
std::int64_t RecordsStore::queueLength() {
    auto c = db_.connection();
    return c->query("SELECT COUNT(*) FROM jobs").at(0).integer(0);
}

// Reads the top of one board, the number of players on it, and the caller's own entry when an id
// is given.
Board RecordsStore::board(int level, int vehicle, int limit, const std::string& callerId) {
    auto c = db_.connection();
    Board board;
    const auto entry = [](const Row& row, int rank) {
        return BoardEntry{rank,           row.text(0),   row.text(1), static_cast<int>(row.integer(2)),
                          row.integer(3), row.integer(4)};
    };
    // Shared by the list and the caller's entry, so entry() finds the same columns in both. The
    // vehicle comes from the run, because on the board over all vehicles the row in bests holds
    // the marker instead.
    const std::string select =
        "SELECT b.player_id, p.name, r.vehicle, b.time_ms, b.run_id FROM bests b JOIN players p ON p.id = b.player_id "
        "JOIN runs r ON r.id = b.run_id WHERE b.level = ? AND b.vehicle = ? ";
    const auto rows = c->query(select + "ORDER BY b.time_ms, b.run_id LIMIT ?", {I{level}, I{vehicle}, I{limit}});
    // The rank is the number of entries so far plus one; equal times still get different ranks.
    for (const Row& row : rows) board.entries.push_back(entry(row, static_cast<int>(board.entries.size()) + 1));
    board.players =
        c->query("SELECT COUNT(*) FROM bests WHERE level = ? AND vehicle = ?", {I{level}, I{vehicle}}).at(0).integer(0);
    if (!callerId.empty()) {
        const auto mine = c->query(select + "AND b.player_id = ?", {I{level}, I{vehicle}, callerId});
        if (!mine.empty()) {
            // The caller may be below the limit, so the rank is counted instead of looked up in
            // the list. The comparison has to mirror the ORDER BY above, or the two ranks could
            // differ.
            const I time = mine[0].integer(3), run = mine[0].integer(4);
            // Ties go to the run that came first.
            const I ahead = c->query(
                                 "SELECT COUNT(*) FROM bests WHERE level = ? AND vehicle = ? AND (time_ms < ? OR "
                                 "(time_ms = ? AND run_id < ?))",
                                 {I{level}, I{vehicle}, time, time, run})
                                .at(0)
                                .integer(0);
            // With 4 rows ahead the caller is fifth.
            board.caller = entry(mine[0], static_cast<int>(ahead) + 1);
        }
    }
    return board;
}

}  // namespace records
