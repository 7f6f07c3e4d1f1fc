/*
 * Serves the shared courses over HTTP: takes signed uploads, lists and hands out the proven ones,
 * and keeps a board of runs for each. An upload is only checked and queued here, with its proof
 * left to whoever listens through `onQueued`, while a submitted run is proven inside its own
 * request and stored afterwards. Both kinds of submission pass the same gate first: headers, size,
 * known player, then a signature over the raw body. The handlers keep no state between requests
 * except in the two stores, which share one database.
 */
#include "app/records/CourseRoutes.h"

#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <variant>

#include "app/records/CourseVerifier.h"
#include "app/records/Crypto.h"
#include "app/records/Replies.h"
#include "app/records/RunChecks.h"
#include "course/Base64.h"
#include "course/CourseReader.h"

namespace records {
namespace {

using nlohmann::json;
// The refusals in `list` and `board` spell out "1 to 100" as text, so a new maximum has to be
// changed there too.
constexpr int kMaxListLimit = 100, kDefaultListLimit = 20;

// A path without a host; the status, board and replay addresses are built by appending to it, and
// it has to agree with the patterns in `addTo`.
std::string fileAddress(std::int64_t id) { return "/v1/courses/" + std::to_string(id); }

// Includes "file" whatever the course's state; `status` takes it out again for a course that is
// not proven.
json infoJson(const CourseInfo& c) {
    return json{{"course", c.id},           {"name", c.name},           {"author", c.playerName},
                {"authorId", c.playerId},   {"authorMs", c.authorMs},   {"pieces", c.pieces},
                {"size", c.size},           {"downloads", c.downloads}, {"listedMs", c.listedMs},
                {"file", fileAddress(c.id)}};
}

std::string courseRunReplayAddress(std::int64_t course, std::int64_t run) {
    return fileAddress(course) + "/runs/" + std::to_string(run) + "/replay";
}

// The stored course with the submitted run in its author's place: the game's course verification then
// proves the run on exactly the file the server lists.
Verdict proveOnCourse(const CourseRunProof& proof, course::Course course, const std::string& replay, double time) {
    // Together with the process id this gives each proof its own file, also when requests run in
    // parallel or several processes share the scratch directory: process 4242 writes
    // course-run-4242-1.course, then course-run-4242-2.course.
    static std::atomic<int> made{0};
    // `course` is a by-value copy, so the swap leaves the caller's course as it was. The replay is
    // binary and the course file is text, hence the base64.
    course.author = course::AuthorRun{time, course::encodeBase64(replay)};
    std::error_code ec;
    // The error code is not looked at: without the directory the write below fails and reports it.
    std::filesystem::create_directories(proof.scratchDir, ec);
    const auto file =
        proof.scratchDir / ("course-run-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".course");
    std::string error;
    // A failed write says nothing about the run, so it is NoVerdict and not Refused; `submitRun`
    // answers 503 for the one and 422 for the other.
    if (!course::writeCourseFile(file, course, error)) return {Verdict::Kind::NoVerdict, error};
    Verdict verdict = verifyCourseFile(proof.program, proof.contentDir, file, proof.timeout);
    // Removed whatever the verdict. The overload with an error code does not throw over a failed
    // removal, so the verdict still reaches the caller.
    std::filesystem::remove(file, ec);
    return verdict;
}

}  // namespace

CourseRoutes::CourseRoutes(Database& db, std::size_t maxCourseBytes, CourseRunProof proof)
    : players_(db), courses_(db), maxCourseBytes_(maxCourseBytes), proof_(std::move(proof)) {}

void CourseRoutes::addTo(httplib::Server& http, const std::function<Handler(Handler)>& guard) {
    // Makes a plain Handler out of a member function. It captures `this`, so this object has to
    // outlive the server's use of the routes.
    const auto bind = [this](void (CourseRoutes::*handler)(const httplib::Request&, httplib::Response&)) {
        return Handler(
            [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); });
    };
    http.Post("/v1/courses", guard(bind(&CourseRoutes::upload)));
    http.Get("/v1/courses", guard(bind(&CourseRoutes::list)));
    // The whole path has to match, so /v1/courses/7/status does not end up here. The pattern
    // admits digits only, but the handlers still check the result of `number` and answer 404 when
    // it holds nothing.
    http.Get(R"(/v1/courses/(\d+))", guard(bind(&CourseRoutes::download)));
    http.Get(R"(/v1/courses/(\d+)/status)", guard(bind(&CourseRoutes::status)));
    http.Post(R"(/v1/courses/(\d+)/runs)", guard(bind(&CourseRoutes::submitRun)));
    http.Get(R"(/v1/courses/(\d+)/board)", guard(bind(&CourseRoutes::board)));
    http.Get(R"(/v1/courses/(\d+)/runs/(\d+)/replay)", guard(bind(&CourseRoutes::runReplay)));
}

// Nothing of the body is parsed until the sender is known and the signature fits. The answer is
// 202 because the course is not yet proven; the sender follows it at the status address.
void CourseRoutes::upload(const httplib::Request& req, httplib::Response& res) {
    const std::string playerId = req.get_header_value("X-Player-Id");
    const std::string signature = req.get_header_value("X-Signature");
    if (playerId.empty() || signature.empty())
        return refuse(res, 401, "a course is sent with X-Player-Id and X-Signature headers");
    if (req.body.size() > maxCourseBytes_)
        return refuse(res, 413, "a course file is at most " + std::to_string(maxCourseBytes_) + " bytes");
    // The id's form is checked first, so a malformed one never reaches the database; it gets the
    // same answer as an unknown player.
    const auto player = isPlayerId(playerId) ? players_.player(playerId) : std::nullopt;
    if (!player) return refuse(res, 401, "no player is registered with this id");
    const auto* data = reinterpret_cast<const std::uint8_t*>(req.body.data());
    // The signature covers the exact bytes received, so a client has to sign the file as sent and
    // not a re-formatted copy.
    if (!sameSignature(hmacSha256Hex(player->secret, data, req.body.size()), signature))
        return refuse(res, 401, "the signature does not match the course file and the player's secret");
    course::CourseLimits limits;
    limits.maxBytes = maxCourseBytes_;
    const course::CourseResult read = course::readCourse(req.body, limits);
    if (const auto* error = std::get_if<course::CourseError>(&read))
        return refuse(res, 400, "not a course this server can read: " + error->text());
    const course::Course& course = std::get<course::Course>(read);
    // A level of 0 or more marks a built-in level's course; a player's own has a negative one.
    if (course.level >= 0)
        return refuse(res, 422, "course " + course.name + " is a built-in level's; a shared course is a player's own");
    if (!course.author)
        return refuse(res, 422,
                      "course " + course.name +
                          " holds no author's run: drive it from the start to the finish in the editor first");
    NewCourse upload;
    upload.playerId = playerId;
    upload.name = course.name;
    upload.pieces = static_cast<int>(course.pieces.size());
    // Adding 0.5 before the cut rounds to the nearest millisecond: 83.4567 s becomes 83457, not
    // 83456.
    upload.authorMs = static_cast<std::int64_t>(course.author->time * 1000.0 + 0.5);
    upload.address = req.remote_addr;
    upload.file.assign(data, data + req.body.size());
    upload.fileHash = sha256Hex(upload.file);
    const CourseUploaded done = courses_.upload(upload);
    // A repeated file gets the earlier course's id back, and the listener is not called for it.
    if (done.duplicate)
        return reply(res, 409,
                     json{{"error", "this course file was uploaded before, as course " + std::to_string(done.courseId)},
                          {"course", done.courseId}});
    // Called after the store has returned, so the course is already stored when the listener goes
    // looking for work. The listener is optional.
    if (onQueued_) onQueued_();
    reply(res, 202,
          json{{"course", done.courseId}, {"state", "queued"}, {"status", fileAddress(done.courseId) + "/status"}});
}

void CourseRoutes::list(const httplib::Request& req, httplib::Response& res) {
    const std::string order = req.has_param("order") ? req.get_param_value("order") : "newest";
    if (order != "newest" && order != "driven") return refuse(res, 400, "\"order\" is newest or driven");
    int limit = kDefaultListLimit;
    if (req.has_param("limit")) {
        const auto n = number(req.get_param_value("limit"));
        if (!n || *n < 1 || *n > kMaxListLimit) return refuse(res, 400, "\"limit\" takes 1 to 100");
        limit = static_cast<int>(*n);
    }
    // Starts as an array so that an empty list is sent as [] and not as null.
    json courses = json::array();
    for (const CourseInfo& c : courses_.listed(order == "newest" ? CourseOrder::Newest : CourseOrder::Driven, limit))
        courses.push_back(infoJson(c));
    // Caches may repeat the answer for five seconds, so a newly proven course can show up that
    // much later.
    res.set_header("Cache-Control", "public, max-age=5");
    reply(res, 200, json{{"order", order}, {"courses", courses}});
}

void CourseRoutes::download(const httplib::Request& req, httplib::Response& res) {
    const auto id = number(req.matches[1]);
    auto bytes = id ? courses_.download(*id) : std::nullopt;
    if (!bytes) return refuse(res, 404, "course " + std::string(req.matches[1]) + " is not listed");
    res.status = 200;
    res.set_content(std::string(bytes->begin(), bytes->end()), "application/json");
}

// Answers for a course in any state, unlike `download` and `board`, so an uploader can follow a
// queued or refused one.
void CourseRoutes::status(const httplib::Request& req, httplib::Response& res) {
    const auto id = number(req.matches[1]);
    const auto info = id ? courses_.info(*id) : std::nullopt;
    if (!info) return refuse(res, 404, "no course " + std::string(req.matches[1]));
    json body = infoJson(*info);
    body["state"] = info->state;
    if (!info->verdict.empty()) body["verdict"] = info->verdict;
    // The file address would lead to a 404 until the course is proven.
    if (info->state != "proven") body.erase("file");
    reply(res, 200, body);
}

// The checks go from cheap to dear, with the proof last before storing. The proof runs within the
// request, which can therefore hold its server thread for as long as `proof_.timeout` allows.
void CourseRoutes::submitRun(const httplib::Request& req, httplib::Response& res) {
    const std::string playerId = req.get_header_value("X-Player-Id");
    const std::string signature = req.get_header_value("X-Signature");
    if (playerId.empty() || signature.empty())
        return refuse(res, 401, "a run is sent with X-Player-Id and X-Signature headers");
    if (req.body.size() > proof_.maxReplayBytes)
        return refuse(res, 413, "a replay is at most " + std::to_string(proof_.maxReplayBytes) + " bytes");
    const auto player = isPlayerId(playerId) ? players_.player(playerId) : std::nullopt;
    if (!player) return refuse(res, 401, "no player is registered with this id");
    const auto* data = reinterpret_cast<const std::uint8_t*>(req.body.data());
    if (!sameSignature(hmacSha256Hex(player->secret, data, req.body.size()), signature))
        return refuse(res, 401, "the signature does not match the replay and the player's secret");
    const auto id = number(req.matches[1]);
    // A course that is not proven has no file here, so runs on it get 404. Once `file` is set,
    // `id` is known to hold a value, and the later `*id` relies on that.
    const auto file = id ? courses_.provenFile(*id) : std::nullopt;
    if (!file) return refuse(res, 404, "course " + std::string(req.matches[1]) + " is not listed");
    std::string error;
    const auto replay = game::decodeReplay(data, req.body.size(), error);
    if (!replay) return refuse(res, 400, "not a replay this server can read: " + error);
    if (!replay->result.finished) return refuse(res, 422, "the replay holds no run that reached the finish");
    const std::string inputs = inputsHash(*replay);
    // Asked before the proof so that a repeated run does not cost a verification.
    if (const auto earlier = courses_.runWithInputs(*id, inputs))
        return reply(res, 409,
                     json{{"error", "the same inputs were submitted before, as run " + std::to_string(*earlier)},
                          {"run", *earlier}});
    const course::CourseResult read = course::readCourse(std::string(file->begin(), file->end()));
    // The file comes from the store and not from this request, so the failure is the server's: 500
    // and not 400.
    if (!std::holds_alternative<course::Course>(read)) return refuse(res, 500, "the stored course cannot be read");
    // The finish time the replay claims goes in as the author's time, so the verification has that
    // claim to check against.
    const Verdict verdict = proveOnCourse(proof_, std::get<course::Course>(read), req.body, replay->result.finishTime);
    if (verdict.kind == Verdict::Kind::NoVerdict)
        return refuse(res, 503, "the run could not be proven now: " + verdict.message);
    if (verdict.kind == Verdict::Kind::Refused) return refuse(res, 422, verdict.message);
    NewCourseRun run;
    run.courseId = *id;
    run.playerId = playerId;
    run.inputsHash = inputs;
    run.verdict = verdict.message;
    run.timeMs = static_cast<std::int64_t>(replay->result.finishTime * 1000.0 + 0.5);
    run.replay.assign(data, data + req.body.size());
    // The store can still report a duplicate here: the same inputs may have been entered by
    // another request while this one was being proven.
    const CourseRunEntered entered = courses_.enterRun(run);
    if (entered.duplicate)
        return reply(res, 409,
                     json{{"error", "the same inputs were submitted before, as run " + std::to_string(entered.runId)},
                          {"run", entered.runId}});
    reply(res, 201,
          json{{"run", entered.runId},
               {"course", *id},
               {"state", "proven"},
               {"timeMs", run.timeMs},
               {"board", fileAddress(*id) + "/board"}});
}

void CourseRoutes::board(const httplib::Request& req, httplib::Response& res) {
    const auto id = number(req.matches[1]);
    const auto info = id ? courses_.info(*id) : std::nullopt;
    // `info` also knows queued and refused courses, so the state has to be checked before a board
    // is shown.
    if (!info || info->state != "proven")
        return refuse(res, 404, "course " + std::string(req.matches[1]) + " is not listed");
    int limit = kDefaultListLimit;
    if (req.has_param("limit")) {
        const auto n = number(req.get_param_value("limit"));
        if (!n || *n < 1 || *n > kMaxListLimit) return refuse(res, 400, "\"limit\" takes 1 to 100");
        limit = static_cast<int>(*n);
    }
    json entries = json::array();
    for (const CourseBoardEntry& e : courses_.board(*id, limit))
        entries.push_back(json{{"rank", e.rank},
                               {"player", e.playerName},
                               {"playerId", e.playerId},
                               {"timeMs", e.timeMs},
                               {"run", e.runId},
                               {"replay", courseRunReplayAddress(*id, e.runId)}});
    res.set_header("Cache-Control", "public, max-age=5");
    reply(res, 200, json{{"course", *id}, {"name", info->name}, {"entries", entries}});
}

void CourseRoutes::runReplay(const httplib::Request& req, httplib::Response& res) {
    const auto course = number(req.matches[1]);
    const auto run = number(req.matches[2]);
    // The run is looked up together with its course, so a run's id under another course's address
    // is not found.
    auto bytes = course && run ? courses_.runReplay(*course, *run) : std::nullopt;
    if (!bytes) return refuse(res, 404, "no proven run " + std::string(req.matches[2]) + " on this course");
    res.status = 200;
    // Cacheable for 365 days without asking again, which holds only while the bytes behind a run's
    // address never change.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
}

}  // namespace records
