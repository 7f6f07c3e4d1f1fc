#pragma once
// The shared courses' part of the records API (docs/records.md):
//   POST /v1/courses               a course file with its author's run, X-Player-Id and X-Signature as a run
//   GET  /v1/courses?order=newest|driven[&limit=N]   the proven courses
//   GET  /v1/courses/{id}          a proven course's file (the author's replay inside), counted as a download
//   GET  /v1/courses/{id}/status   a course's state: queued, proven or refused, and why
//   POST /v1/courses/{id}/runs     a replay of a run on the course, signed as a run; proven on the course's
//                                  stored file before the answer, and kept only then
//   GET  /v1/courses/{id}/board[?limit=N]   each player's best proven run on the course, fastest first
//   GET  /v1/courses/{id}/runs/{run}/replay the run's replay (the ghost)
// A course is listed only once a verifier has proven its author's replay on the file the server received.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>

#include "app/records/CourseStore.h"
#include "app/records/RecordsStore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace records {

// How a run on a shared course is proven: the game's course verification in a child of `program`.
struct CourseRunProof {
    std::filesystem::path program, contentDir, scratchDir;
    std::chrono::milliseconds timeout{100000};
    std::size_t maxReplayBytes = 4u << 20;
};

class CourseRoutes {
public:
    CourseRoutes(Database& db, std::size_t maxCourseBytes, CourseRunProof proof);

    // Called once a course is queued for its verifier.
    void onQueued(std::function<void()> listener) { onQueued_ = std::move(listener); }
    // Adds the routes; each handler runs inside `guard` (the server's own answer to a failed database).
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void addTo(httplib::Server& http, const std::function<Handler(Handler)>& guard);

private:
    void upload(const httplib::Request& req, httplib::Response& res);
    void list(const httplib::Request& req, httplib::Response& res);
    void download(const httplib::Request& req, httplib::Response& res);
    void status(const httplib::Request& req, httplib::Response& res);
    void submitRun(const httplib::Request& req, httplib::Response& res);
    void board(const httplib::Request& req, httplib::Response& res);
    void runReplay(const httplib::Request& req, httplib::Response& res);

    RecordsStore players_;
    CourseStore courses_;
    std::size_t maxCourseBytes_;
    CourseRunProof proof_;
    std::function<void()> onQueued_;
};

}  // namespace records
