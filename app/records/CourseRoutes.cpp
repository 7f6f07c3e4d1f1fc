#include "app/records/CourseRoutes.h"

#include <httplib.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <variant>

#include "app/records/Crypto.h"
#include "app/records/Replies.h"
#include "app/records/RunChecks.h"
#include "course/CourseReader.h"

namespace records {
namespace {

using nlohmann::json;
constexpr int kMaxListLimit = 100, kDefaultListLimit = 20;

std::string fileAddress(std::int64_t id) { return "/v1/courses/" + std::to_string(id); }

json infoJson(const CourseInfo& c) {
    return json{{"course", c.id},           {"name", c.name},           {"author", c.playerName},
                {"authorId", c.playerId},   {"authorMs", c.authorMs},   {"pieces", c.pieces},
                {"size", c.size},           {"downloads", c.downloads}, {"listedMs", c.listedMs},
                {"file", fileAddress(c.id)}};
}

}  // namespace

CourseRoutes::CourseRoutes(Database& db, std::size_t maxCourseBytes)
    : players_(db), courses_(db), maxCourseBytes_(maxCourseBytes) {}

void CourseRoutes::addTo(httplib::Server& http, const std::function<Handler(Handler)>& guard) {
    const auto bind = [this](void (CourseRoutes::*handler)(const httplib::Request&, httplib::Response&)) {
        return Handler(
            [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); });
    };
    http.Post("/v1/courses", guard(bind(&CourseRoutes::upload)));
    http.Get("/v1/courses", guard(bind(&CourseRoutes::list)));
    http.Get(R"(/v1/courses/(\d+))", guard(bind(&CourseRoutes::download)));
    http.Get(R"(/v1/courses/(\d+)/status)", guard(bind(&CourseRoutes::status)));
}

void CourseRoutes::upload(const httplib::Request& req, httplib::Response& res) {
    const std::string playerId = req.get_header_value("X-Player-Id");
    const std::string signature = req.get_header_value("X-Signature");
    if (playerId.empty() || signature.empty())
        return refuse(res, 401, "a course is sent with X-Player-Id and X-Signature headers");
    if (req.body.size() > maxCourseBytes_)
        return refuse(res, 413, "a course file is at most " + std::to_string(maxCourseBytes_) + " bytes");
    const auto player = isPlayerId(playerId) ? players_.player(playerId) : std::nullopt;
    if (!player) return refuse(res, 401, "no player is registered with this id");
    const auto* data = reinterpret_cast<const std::uint8_t*>(req.body.data());
    if (!sameSignature(hmacSha256Hex(player->secret, data, req.body.size()), signature))
        return refuse(res, 401, "the signature does not match the course file and the player's secret");
    course::CourseLimits limits;
    limits.maxBytes = maxCourseBytes_;
    const course::CourseResult read = course::readCourse(req.body, limits);
    if (const auto* error = std::get_if<course::CourseError>(&read))
        return refuse(res, 400, "not a course this server can read: " + error->text());
    const course::Course& course = std::get<course::Course>(read);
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
    upload.authorMs = static_cast<std::int64_t>(course.author->time * 1000.0 + 0.5);
    upload.address = req.remote_addr;
    upload.file.assign(data, data + req.body.size());
    upload.fileHash = sha256Hex(upload.file);
    const CourseUploaded done = courses_.upload(upload);
    if (done.duplicate)
        return reply(res, 409,
                     json{{"error", "this course file was uploaded before, as course " + std::to_string(done.courseId)},
                          {"course", done.courseId}});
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
    json courses = json::array();
    for (const CourseInfo& c : courses_.listed(order == "newest" ? CourseOrder::Newest : CourseOrder::Driven, limit))
        courses.push_back(infoJson(c));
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

void CourseRoutes::status(const httplib::Request& req, httplib::Response& res) {
    const auto id = number(req.matches[1]);
    const auto info = id ? courses_.info(*id) : std::nullopt;
    if (!info) return refuse(res, 404, "no course " + std::string(req.matches[1]));
    json body = infoJson(*info);
    body["state"] = info->state;
    if (!info->verdict.empty()) body["verdict"] = info->verdict;
    if (info->state != "proven") body.erase("file");
    reply(res, 200, body);
}

}  // namespace records
