#pragma once
// Shared courses as the records server keeps them: an uploaded course file, waiting for a verifier to prove
// its author's replay on it, then listed (newest, most downloaded) and handed out whole. Stateless over its
// database, as the runs are.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/records/Database.h"

namespace records {

struct NewCourse {
    std::string playerId, name, fileHash, address;
    int pieces = 0;
    std::int64_t authorMs = 0;
    std::vector<std::uint8_t> file;
};

struct CourseUploaded {
    bool duplicate = false;  // the same file was uploaded before, as `courseId`
    std::int64_t courseId = 0;
};

struct CourseInfo {
    std::int64_t id = 0;
    std::string playerId, playerName, name, state, verdict;
    int pieces = 0;
    std::int64_t authorMs = 0, size = 0, downloads = 0, listedMs = 0;
};

struct NewCourseRun {
    std::int64_t courseId = 0;
    std::string playerId, inputsHash, verdict;
    std::int64_t timeMs = 0;
    std::vector<std::uint8_t> replay;
};

struct CourseRunEntered {
    bool duplicate = false;  // the same inputs were entered on this course before, as `runId`
    std::int64_t runId = 0;
};

struct CourseBoardEntry {
    int rank = 0;
    std::int64_t runId = 0, timeMs = 0;
    std::string playerId, playerName;
};

enum class CourseOrder { Newest, Driven };

struct CourseJob {
    std::int64_t courseId = 0;
    std::string claim;
    int attempts = 0;  // this claim included
    std::vector<std::uint8_t> file;
};

class CourseStore {
public:
    explicit CourseStore(Database& db) : db_(db) {}

    // Stores the file and queues it for its verifier, in one transaction.
    CourseUploaded upload(const NewCourse& course);
    [[nodiscard]] std::optional<CourseInfo> info(std::int64_t id);
    // The proven courses, newest first or most downloaded first.
    [[nodiscard]] std::vector<CourseInfo> listed(CourseOrder order, int limit);
    // A proven course's file, counted as a download; nothing for one not proven.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> download(std::int64_t id);

    // A proven course's file as stored, not counted as a download; nothing for one not proven.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> provenFile(std::int64_t id);
    // The run of `inputsHash` on the course, if one was entered.
    [[nodiscard]] std::optional<std::int64_t> runWithInputs(std::int64_t courseId, const std::string& inputsHash);
    // A run proven on the course's file.
    CourseRunEntered enterRun(const NewCourseRun& run);
    // Each player's best run on the course, fastest first (ties to the run entered first).
    [[nodiscard]] std::vector<CourseBoardEntry> board(std::int64_t courseId, int limit);
    // A run's replay, the ghost of its course.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> runReplay(std::int64_t courseId, std::int64_t runId);

    // The oldest course waiting, or whose lease ran out, claimed for `leaseMs`.
    [[nodiscard]] std::optional<CourseJob> claim(const std::string& worker, std::int64_t leaseMs);
    // The verdict; false (nothing written) when the claim is no longer this worker's.
    bool finish(const CourseJob& job, const std::string& worker, bool proven, const std::string& verdict);
    void release(const CourseJob& job);

private:
    Database& db_;
};

}  // namespace records
