#include "app/records/CourseStore.h"

#include <cstdio>
#include <random>

namespace records {
namespace {

using I = std::int64_t;

std::string newClaim() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return text;
}

constexpr const char* kInfoColumns =
    "SELECT c.id, c.player_id, p.name, c.name, c.state, c.verdict, c.pieces, c.author_ms, c.size, c.downloads, "
    "c.listed_ms FROM courses c JOIN players p ON p.id = c.player_id ";

CourseInfo infoOf(const Row& r) {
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
    const auto earlier = [&](Connection& c) -> std::optional<I> {
        const auto rows = c.query("SELECT id FROM courses WHERE file_hash = ?", {course.fileHash});
        if (rows.empty()) return std::nullopt;
        return rows[0].integer(0);
    };
    try {
        return db_.transaction([&](Connection& c) {
            if (const auto id = earlier(c)) return CourseUploaded{true, *id};
            const std::string now = c.nowMs();
            const auto rows = c.query(
                "INSERT INTO courses (player_id, name, pieces, author_ms, file_hash, size, address, "
                "received_ms, state, available_ms) VALUES (?, ?, ?, ?, ?, ?, ?, " +
                    now + ", 'queued', " + now + ") RETURNING id",
                {course.playerId, course.name, I{course.pieces}, course.authorMs, course.fileHash,
                 static_cast<I>(course.file.size()), course.address});
            const I id = rows.at(0).integer(0);
            c.query("INSERT INTO course_files (course_id, bytes) VALUES (?, ?)", {id, Blob{course.file}});
            return CourseUploaded{false, id};
        });
    } catch (const DatabaseError& e) {
        if (!e.uniqueViolation()) throw;
        // The same file uploaded at the same moment through another server.
        auto c = db_.connection();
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
    const char* by =
        order == CourseOrder::Newest ? "ORDER BY c.listed_ms DESC, c.id DESC" : "ORDER BY c.downloads DESC, c.id DESC";
    const auto rows = c->query(std::string(kInfoColumns) + "WHERE c.state = 'proven' " + by + " LIMIT ?", {I{limit}});
    std::vector<CourseInfo> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back(infoOf(r));
    return out;
}

std::optional<std::vector<std::uint8_t>> CourseStore::download(std::int64_t id) {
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

std::optional<CourseJob> CourseStore::claim(const std::string& worker, std::int64_t leaseMs) {
    return db_.transaction([&](Connection& c) -> std::optional<CourseJob> {
        const std::string now = c.nowMs();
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

void CourseStore::release(const CourseJob& job) {
    db_.transaction([&](Connection& c) {
        c.query(
            std::string("UPDATE courses SET available_ms = ") + c.nowMs() + ", claim = NULL WHERE id = ? AND claim = ?",
            {job.courseId, job.claim});
    });
}

}  // namespace records
