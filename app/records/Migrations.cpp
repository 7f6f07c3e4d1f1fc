/*
 * Holds the schema as a table of numbered SQL scripts, written once for SQLite and once for
 * PostgreSQL, and brings a database up to the last of them. migrate() first makes sure the
 * bookkeeping table schema_migrations exists, then in one transaction reads the highest version
 * recorded there, runs the scripts above it in array order and records each after it has run. Both
 * texts of a step have to give the same tables and columns, since the store sends the same
 * statements to either database. schemaVersion() reads its number from the end of the same array,
 * so appending a step raises it.
 */
#include "app/records/Migrations.h"

namespace records {
namespace {

// One schema step in both dialects. The scripts differ in column types and in how ids are
// numbered; table names, column names, keys and indexes have to stay alike.
struct Step {
    // Positive and rising along kSteps. migrate() compares it with the highest recorded version,
    // and it is the primary key there, so a repeated number would fail on insert.
    int version;
    // SQLite's INTEGER holds 64 bits, so one type serves for levels, ids and millisecond times.
    const char* sqlite;
    // PostgreSQL's INTEGER holds 32 bits, up to 2147483647, while a present-day time in
    // milliseconds has 13 digits; hence BIGINT for the _ms columns and for run and course ids.
    const char* postgres;
};

// Board rows keep each player's best per level and vehicle, and per level over all vehicles (vehicle -1), so
// a board is one index range, however many runs are stored.
constexpr Step kSteps[] = {
    {1,
     R"(CREATE TABLE players (
          id TEXT PRIMARY KEY, secret TEXT NOT NULL, name TEXT NOT NULL,
          address TEXT NOT NULL, created_ms INTEGER NOT NULL);
        CREATE INDEX players_address ON players (address, created_ms);
        CREATE TABLE runs (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          player_id TEXT NOT NULL REFERENCES players (id),
          level INTEGER NOT NULL, vehicle INTEGER NOT NULL, mode INTEGER NOT NULL,
          program TEXT NOT NULL, content TEXT NOT NULL, inputs_hash TEXT NOT NULL UNIQUE,
          time_ms INTEGER NOT NULL, finish_frame INTEGER NOT NULL, size INTEGER NOT NULL,
          address TEXT NOT NULL, received_ms INTEGER NOT NULL,
          state TEXT NOT NULL, verdict TEXT, verified_by TEXT, verified_ms INTEGER, attempts INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX runs_player ON runs (player_id, received_ms);
        CREATE INDEX runs_address ON runs (address, received_ms);
        CREATE TABLE replays (run_id INTEGER PRIMARY KEY REFERENCES runs (id), bytes BLOB NOT NULL);
        CREATE TABLE jobs (
          run_id INTEGER PRIMARY KEY REFERENCES runs (id), available_ms INTEGER NOT NULL,
          claim TEXT, worker TEXT, attempts INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX jobs_available ON jobs (available_ms, run_id);
        CREATE TABLE bests (
          level INTEGER NOT NULL, vehicle INTEGER NOT NULL, player_id TEXT NOT NULL REFERENCES players (id),
          run_id INTEGER NOT NULL REFERENCES runs (id), time_ms INTEGER NOT NULL,
          PRIMARY KEY (level, vehicle, player_id));
        CREATE INDEX bests_board ON bests (level, vehicle, time_ms, run_id);)",
     R"(CREATE TABLE players (
          id TEXT PRIMARY KEY, secret TEXT NOT NULL, name TEXT NOT NULL,
          address TEXT NOT NULL, created_ms BIGINT NOT NULL);
        CREATE INDEX players_address ON players (address, created_ms);
        CREATE TABLE runs (
          id BIGSERIAL PRIMARY KEY,
          player_id TEXT NOT NULL REFERENCES players (id),
          level INTEGER NOT NULL, vehicle INTEGER NOT NULL, mode INTEGER NOT NULL,
          program TEXT NOT NULL, content TEXT NOT NULL, inputs_hash TEXT NOT NULL UNIQUE,
          time_ms BIGINT NOT NULL, finish_frame BIGINT NOT NULL, size BIGINT NOT NULL,
          address TEXT NOT NULL, received_ms BIGINT NOT NULL,
          state TEXT NOT NULL, verdict TEXT, verified_by TEXT, verified_ms BIGINT, attempts INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX runs_player ON runs (player_id, received_ms);
        CREATE INDEX runs_address ON runs (address, received_ms);
        CREATE TABLE replays (run_id BIGINT PRIMARY KEY REFERENCES runs (id), bytes BYTEA NOT NULL);
        CREATE TABLE jobs (
          run_id BIGINT PRIMARY KEY REFERENCES runs (id), available_ms BIGINT NOT NULL,
          claim TEXT, worker TEXT, attempts INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX jobs_available ON jobs (available_ms, run_id);
        CREATE TABLE bests (
          level INTEGER NOT NULL, vehicle INTEGER NOT NULL, player_id TEXT NOT NULL REFERENCES players (id),
          run_id BIGINT NOT NULL REFERENCES runs (id), time_ms BIGINT NOT NULL,
          PRIMARY KEY (level, vehicle, player_id));
        CREATE INDEX bests_board ON bests (level, vehicle, time_ms, run_id);)"},
    // Shared courses: a course is listed only once a verifier has proven its author's replay on it; the
    // queue's lease and claim live on the course's row (courses are few beside runs).
    {2,
     R"(CREATE TABLE courses (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          player_id TEXT NOT NULL REFERENCES players (id), name TEXT NOT NULL,
          pieces INTEGER NOT NULL, author_ms INTEGER NOT NULL, file_hash TEXT NOT NULL UNIQUE,
          size INTEGER NOT NULL, address TEXT NOT NULL, received_ms INTEGER NOT NULL,
          state TEXT NOT NULL, verdict TEXT, verified_by TEXT, listed_ms INTEGER,
          available_ms INTEGER NOT NULL, claim TEXT, attempts INTEGER NOT NULL DEFAULT 0,
          downloads INTEGER NOT NULL DEFAULT 0);
        CREATE INDEX courses_queue ON courses (state, available_ms, id);
        CREATE INDEX courses_newest ON courses (state, listed_ms, id);
        CREATE INDEX courses_driven ON courses (state, downloads, id);
        CREATE TABLE course_files (course_id INTEGER PRIMARY KEY REFERENCES courses (id), bytes BLOB NOT NULL);)",
     R"(CREATE TABLE courses (
          id BIGSERIAL PRIMARY KEY,
          player_id TEXT NOT NULL REFERENCES players (id), name TEXT NOT NULL,
          pieces INTEGER NOT NULL, author_ms BIGINT NOT NULL, file_hash TEXT NOT NULL UNIQUE,
          size BIGINT NOT NULL, address TEXT NOT NULL, received_ms BIGINT NOT NULL,
          state TEXT NOT NULL, verdict TEXT, verified_by TEXT, listed_ms BIGINT,
          available_ms BIGINT NOT NULL, claim TEXT, attempts INTEGER NOT NULL DEFAULT 0,
          downloads BIGINT NOT NULL DEFAULT 0);
        CREATE INDEX courses_queue ON courses (state, available_ms, id);
        CREATE INDEX courses_newest ON courses (state, listed_ms, id);
        CREATE INDEX courses_driven ON courses (state, downloads, id);
        CREATE TABLE course_files (course_id BIGINT PRIMARY KEY REFERENCES courses (id), bytes BYTEA NOT NULL);)"},
    // Runs on a shared course, each proven on the course's stored file before it is kept; a board takes each
    // player's best.
    {3,
     R"(CREATE TABLE course_runs (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          course_id INTEGER NOT NULL REFERENCES courses (id), player_id TEXT NOT NULL REFERENCES players (id),
          time_ms INTEGER NOT NULL, inputs_hash TEXT NOT NULL, received_ms INTEGER NOT NULL, verdict TEXT NOT NULL,
          bytes BLOB NOT NULL, UNIQUE (course_id, inputs_hash));
        CREATE INDEX course_runs_board ON course_runs (course_id, player_id, time_ms, id);)",
     R"(CREATE TABLE course_runs (
          id BIGSERIAL PRIMARY KEY,
          course_id BIGINT NOT NULL REFERENCES courses (id), player_id TEXT NOT NULL REFERENCES players (id),
          time_ms BIGINT NOT NULL, inputs_hash TEXT NOT NULL, received_ms BIGINT NOT NULL, verdict TEXT NOT NULL,
          bytes BYTEA NOT NULL, UNIQUE (course_id, inputs_hash));
        CREATE INDEX course_runs_board ON course_runs (course_id, player_id, time_ms, id);)"},
};

}  // namespace

// Takes the last array entry, not the largest number, so a new step belongs at the end of kSteps.
int schemaVersion() { return kSteps[std::size(kSteps) - 1].version; }

// On a database that is up to date this runs no step and adds no row. With version 1 recorded and
// steps 1 to 3 known, it runs 2 and then 3.
void migrate(Database& db) {
    {
        // The table has to be there before the transaction below can lock or read it. The inner
        // block lets go of this connection before that transaction starts.
        auto c = db.connection();
        c->script(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_ms BIGINT NOT NULL)");
    }
    // The missing steps share one transaction with their rows in schema_migrations, so a failure
    // in step 3 also leaves step 2 unapplied, and the next start begins from the same version.
    db.transaction([](Connection& c) {
        // EXCLUSIVE mode conflicts with itself, so a second server waits here until the first
        // commits. The lock must come before the MAX query: a version read earlier could be out of
        // date when the steps run, and CREATE TABLE would then meet tables that exist.
        if (c.dialect() == Dialect::Postgres) c.script("LOCK TABLE schema_migrations IN EXCLUSIVE MODE");
        // MAX over an empty table is NULL; COALESCE turns it into 0, which is below the first
        // step, so a fresh database takes them all.
        const auto rows = c.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        const std::int64_t have = rows.at(0).integer(0);
        // An equal version passes. A higher one stops here, before any step has run.
        if (have > schemaVersion()) {
            throw DatabaseError("the database's schema is at step " + std::to_string(have) +
                                ", newer than this stunts-records (step " + std::to_string(schemaVersion()) +
                                "): update stunts-records");
        }
        for (const Step& step : kSteps) {
            // Just the highest recorded version counts, so a step added later with a lower number
            // would be passed over on databases already beyond it.
            if (step.version <= have) continue;
            // script() rather than query(), because a step holds several statements and libpq's
            // call with parameters takes one.
            c.script(c.dialect() == Dialect::Postgres ? step.postgres : step.sqlite);
            // nowMs() yields an SQL expression that becomes part of the text, so applied_ms comes
            // from the database's clock; the version is bound as a parameter.
            c.query(std::string("INSERT INTO schema_migrations (version, applied_ms) VALUES (?, ") + c.nowMs() + ")",
                    {static_cast<std::int64_t>(step.version)});
        }
    });
}

}  // namespace records
