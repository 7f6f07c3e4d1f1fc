#pragma once
// The shared courses' part of the records API (docs/records.md):
//   POST /v1/courses               a course file with its author's run, X-Player-Id and X-Signature as a run
//   GET  /v1/courses?order=newest|driven[&limit=N]   the proven courses
//   GET  /v1/courses/{id}          a proven course's file (the author's replay inside), counted as a download
//   GET  /v1/courses/{id}/status   a course's state: queued, proven or refused, and why
// A course is listed only once a verifier has proven its author's replay on the file the server received.

#include <cstddef>
#include <functional>

#include "app/records/CourseStore.h"
#include "app/records/RecordsStore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace records {

class CourseRoutes {
public:
    CourseRoutes(Database& db, std::size_t maxCourseBytes);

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

    RecordsStore players_;
    CourseStore courses_;
    std::size_t maxCourseBytes_;
    std::function<void()> onQueued_;
};

}  // namespace records
