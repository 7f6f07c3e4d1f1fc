/*
 * Stores shared courses, their files and their runs, and makes the courses table double as the
 * verifier's work queue. An upload goes in as 'queued'; claim leases it to one worker, finish
 * turns it into 'proven' or 'refused', and release offers it again at once. The listing and the
 * two course-file reads for callers see only 'proven' rows. The object holds nothing but the
 * database handle, so concurrent callers are kept apart by transactions, unique constraints and
 * the claim token.
 */
#include "app/records/CourseStore.h"

#include <cstdio>
#include <random>

namespace records {
namespace {

using I = std::int64_t;

// Two 64-bit draws at 16 hex digits each make 32 characters, and text has one more for the
// terminator. The generator is per thread, so callers need no lock.
std::string newClaim() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return text;
}

// The column order is a contract with infoOf, which reads by index. The inner join leaves out a
// course whose player row does not exist, and the trailing space lets callers append their WHERE
// clause directly.
constexpr const char* kInfoColumns =
    "SELECT c.id, c.player_id, p.name, c.name, c.state, c.verdict, c.pieces, c.author_ms, c.size, c.downloads, "
    "c.listed_ms FROM courses c JOIN players p ON p.id = c.player_id ";

CourseInfo infoOf(const Row& r) {
    // Filled by position, so column n must stay the member at the same place in CourseInfo. A NULL
    // text column, such as a verdict not yet given, comes out empty; listed_ms needs its own test
    // because integer() throws on NULL.
    return CourseInfo{r.integer(0),
                      r.text(1),
                      r.text(2),
                      r.text(3),
                      r.text(4),
                      r.text(5),
                      static_cast<int>(r.integer(6)),
                      r.integer(7),
                      r.integer(8),
                      r.integer(9),
                      r.isNull(10) ? 0 : r.integer(10)};
}

}  // namespace

CourseUploaded CourseStore::upload(const NewCourse& course) {
    // Takes the connection as a parameter so the same lookup serves inside the transaction and,
    // after a failed one, on another connection.
    const auto earlier = [&](Connection& c) -> std::optional<I> {
        const auto rows = c.query("SELECT id FROM courses WHERE file_hash = ?", {course.fileHash});
        if (rows.empty()) return std::nullopt;
        return rows[0].integer(0);
    };
    try {
        return db_.transaction([&](Connection& c) {
            // A known file returns here with nothing written, so a repeated upload neither adds a
            // row nor queues the course again.
            if (const auto id = earlier(c)) return CourseUploaded{true, *id};
            // This is an SQL expression rather than a value, so it is spliced into the statement
            // and evaluated by the database; a bound parameter would be stored as plain text.
            const std::string now = c.nowMs();
            // available_ms starts at the current time, which makes the course claimable at once.
            const auto rows = c.query(
                "INSERT INTO courses (player_id, name, pieces, author_ms, file_hash, size, address, "
                "received_ms, state, available_ms) VALUES (?, ?, ?, ?, ?, ?, ?, " +
                    now + ", 'queued', " + now + ") RETURNING id",
                {course.playerId, course.name, I{course.pieces}, course.authorMs, course.fileHash,
                 static_cast<I>(course.file.size()), course.address});
            const I id = rows.at(0).integer(0);
            // In the same transaction as the course row, because claim expects to find the bytes
            // of whatever course it picks.
            c.query("INSERT INTO course_files (course_id, bytes) VALUES (?, ?)", {id, Blob{course.file}});
            return CourseUploaded{false, id};
        });
    } catch (const DatabaseError& e) {
        if (!e.uniqueViolation()) throw;
        // The same file uploaded at the same moment through another server.
        auto c = db_.connection();
        // The winner's row is normally there by now; the id is 0 if it cannot be found.
        return CourseUploaded{true, earlier(*c).value_or(0)};
    }
}

std::optional<CourseInfo> CourseStore::info(std::int64_t id) {
    auto c = db_.connection();
    const auto rows = c->query(std::string(kInfoColumns) + "WHERE c.id = ?", {id});
    if (rows.empty()) return std::nullopt;
    return infoOf(rows[0]);
}

std::vector<CourseInfo> CourseStore::listed(CourseOrder order, int limit) {
    auto c = db_.connection();
    // The clause is picked from two fixed texts. The id breaks ties, so courses with equal times
    // or counts keep a steady order between calls.
    const char* by =
        order == CourseOrder::Newest ? "ORDER BY c.listed_ms DESC, c.id DESC" : "ORDER BY c.downloads DESC, c.id DESC";
    const auto rows = c->query(std::string(kInfoColumns) + "WHERE c.state = 'proven' " + by + " LIMIT ?", {I{limit}});
    std::vector<CourseInfo> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back(infoOf(r));
    return out;
}

std::optional<std::vector<std::uint8_t>> CourseStore::download(std::int64_t id) {
    // Reading and counting share one transaction: a course that is missing or not proven is not
    // counted, and a try that is rolled back and run again does not count twice.
    return db_.transaction([&](Connection& c) -> std::optional<std::vector<std::uint8_t>> {
        const auto rows = c.query(
            "SELECT f.bytes FROM course_files f JOIN courses c ON c.id = f.course_id WHERE f.course_id = ? AND "
            "c.state = 'proven'",
            {id});
        if (rows.empty()) return std::nullopt;
        c.query("UPDATE courses SET downloads = downloads + 1 WHERE id = ?", {id});
        return rows[0].blob(0);
    });
}

std::optional<std::vector<std::uint8_t>> CourseStore::provenFile(std::int64_t id) {
    auto c = db_.connection();
    const auto rows = c->query(
        "SELECT f.bytes FROM course_files f JOIN courses c ON c.id = f.course_id WHERE f.course_id = ? AND "
        "c.state = 'proven'",
        {id});
    if (rows.empty()) return std::nullopt;
    return rows[0].blob(0);
}

std::optional<std::int64_t> CourseStore::runWithInputs(std::int64_t courseId, const std::string& inputsHash) {
    auto c = db_.connection();
    const auto rows =
        c->query("SELECT id FROM course_runs WHERE course_id = ? AND inputs_hash = ?", {courseId, inputsHash});
    if (rows.empty()) return std::nullopt;
    return rows[0].integer(0);
}

// Unlike upload, this does not look first: the insert itself detects a duplicate through the
// unique constraint, and only then is the existing run looked up.
CourseRunEntered CourseStore::enterRun(const NewCourseRun& run) {
    try {
        return db_.transaction([&](Connection& c) {
            const auto rows = c.query(
                "INSERT INTO course_runs (course_id, player_id, time_ms, inputs_hash, received_ms, verdict, bytes) "
                "VALUES (?, ?, ?, ?, " +
                    std::string(c.nowMs()) + ", ?, ?) RETURNING id",
                {run.courseId, run.playerId, run.timeMs, run.inputsHash, run.verdict, Blob{run.replay}});
            return CourseRunEntered{false, rows.at(0).integer(0)};
        });
    } catch (const DatabaseError& e) {
        if (!e.uniqueViolation()) throw;
        // The same inputs proven at the same moment through another request.
        return CourseRunEntered{true, runWithInputs(run.courseId, run.inputsHash).value_or(0)};
    }
}

// A run survives only if its player has no better one on the course. With run 5 at 61000 ms and
// run 9 at 60000 ms, run 5 is dropped; if both took 60000 ms, run 9 is dropped for its higher id.
// That leaves one row for each player.
std::vector<CourseBoardEntry> CourseStore::board(std::int64_t courseId, int limit) {
    auto c = db_.connection();
    const auto rows = c->query(
        "SELECT r.id, r.player_id, p.name, r.time_ms FROM course_runs r JOIN players p ON p.id = r.player_id "
        "WHERE r.course_id = ? AND NOT EXISTS (SELECT 1 FROM course_runs b WHERE b.course_id = r.course_id AND "
        "b.player_id = r.player_id AND (b.time_ms < r.time_ms OR (b.time_ms = r.time_ms AND b.id < r.id))) "
        "ORDER BY r.time_ms, r.id LIMIT ?",
        {courseId, I{limit}});
    std::vector<CourseBoardEntry> out;
    // The rank is the size before the push plus one, so the first row gets 1. Equal times still
    // get different ranks.
    for (const Row& r : rows)
        out.push_back({static_cast<int>(out.size()) + 1, r.integer(0), r.integer(3), r.text(1), r.text(2)});
    return out;
}

std::optional<std::vector<std::uint8_t>> CourseStore::runReplay(std::int64_t courseId, std::int64_t runId) {
    auto c = db_.connection();
    // Matching the course as well keeps a run id from another course from returning its replay
    // here.
    const auto rows = c->query("SELECT bytes FROM course_runs WHERE id = ? AND course_id = ?", {runId, courseId});
    if (rows.empty()) return std::nullopt;
    return rows[0].blob(0);
}

// available_ms is both the queue position and the lease end. The row stays 'queued' but is hidden
// until now + leaseMs: claimed at 1000000 for 60000, it can be taken again from 1060000. A worker
// that dies therefore needs no cleanup.
std::optional<CourseJob> CourseStore::claim(const std::string& worker, std::int64_t leaseMs) {
    return db_.transaction([&](Connection& c) -> std::optional<CourseJob> {
        const std::string now = c.nowMs();
        // On PostgreSQL, workers claiming together skip each other's locked row and take different
        // courses. SQLite has no such clause, and its write transactions already run one at a
        // time.
        const char* skipLocked = c.dialect() == Dialect::Postgres ? " FOR UPDATE SKIP LOCKED" : "";
        const std::string token = newClaim();
        const auto rows =
            c.query("UPDATE courses SET available_ms = " + now +
                        " + ?, claim = ?, verified_by = ?, attempts = attempts + 1 WHERE id = (SELECT "
                        "id FROM courses WHERE state = 'queued' AND available_ms <= " +
                        now + " ORDER BY available_ms, id LIMIT 1" + skipLocked + ") RETURNING id, attempts",
                    {leaseMs, token, worker});
        if (rows.empty()) return std::nullopt;
        CourseJob job{rows[0].integer(0), token, static_cast<int>(rows[0].integer(1)), {}};
        job.file = c.query("SELECT bytes FROM course_files WHERE course_id = ?", {job.courseId}).at(0).blob(0);
        return job;
    });
}

// The returned rows tell whether the update matched. Clearing the claim makes a second finish of
// the same job return false, and listed_ms is set only for a proven course.
bool CourseStore::finish(const CourseJob& job, const std::string& worker, bool proven, const std::string& verdict) {
    return db_.transaction([&](Connection& c) {
        // The claim fences the verdict: a worker whose lease ran out finds it gone.
        return !c.query(std::string("UPDATE courses SET state = ?, verdict = ?, verified_by = ?, claim = NULL, "
                                    "listed_ms = ") +
                            (proven ? c.nowMs() : "NULL") +
                            " WHERE id = ? AND claim = ? AND state = 'queued' RETURNING id",
                        {std::string(proven ? "proven" : "refused"), verdict, worker, job.courseId, job.claim})
                    .empty();
    });
}

// Leaves attempts as claim raised it, so released tries still count towards the worker's limit. If
// another worker has claimed the course since, the token no longer matches and nothing changes.
void CourseStore::release(const CourseJob& job) {
    db_.transaction([&](Connection& c) {
        c.query(
            std::string("UPDATE courses SET available_ms = ") + c.nowMs() + ", claim = NULL WHERE id = ? AND claim = ?",
            {job.courseId, job.claim});
    });
}

}  // namespace records
