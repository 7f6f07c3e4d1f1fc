/*
 * Serves the records API over HTTP: each handler checks its request, asks the store, and answers
 * with JSON or, for a replay, with bytes. start() sets limits, routes and error handling, binds
 * the port, and then runs the accept loop on a thread of its own, while handlers run on the
 * library's pool. The routes go through a guard that turns an exception into a 503. A submitted
 * run is checked and queued here and answered at once; its verdict is read later through
 * runStatus(). stop() ends the loop and joins the thread.
 */
#include "app/records/RecordsServer.h"

#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/records/Crypto.h"
#include "app/records/Migrations.h"
#include "app/records/Replies.h"
#include "engine/base/Log.h"
#include "replay/Versions.h"

namespace records {
namespace {

using nlohmann::json;
// The upper limit is also written out in board()'s refusal text, so the two have to change
// together.
constexpr int kMaxBoardLimit = 100, kDefaultBoardLimit = 10;
// Far below the limit for replays, as the body holds three short strings. registerPlayer() repeats
// the number in its message.
constexpr size_t kMaxRegistrationBytes = 4096;
constexpr int kListenQueue = 1024;

// Shared by the board's list and its "you" entry, so both have the same fields. The replay path
// must match the route set in start().
json entryJson(const BoardEntry& e) {
    return json{{"rank", e.rank},
                {"player", e.playerName},
                {"playerId", e.playerId},
                {"vehicle", e.vehicle},
                {"timeMs", e.timeMs},
                {"run", e.runId},
                {"replay", "/v1/runs/" + std::to_string(e.runId) + "/replay"}};
}

// Texts for refusals that come without a message of their own, mainly those made inside the
// library; the default covers any other status.
const char* reasonFor(int status) {
    switch (status) {
        case 400: return "the request is malformed or its body was cut short";
        case 404: return "no such address";
        case 405: return "this address does not take that method";
        case 408: return "the request did not arrive in time";
        case 413: return "the body is larger than this server takes";
        case 414: return "the address is too long";
        default: return "the request could not be served";
    }
}

}  // namespace

// The options are moved into options_, so the members after it read options_ and not the emptied
// parameter. This depends on options_ being declared before inspector_ and courses_ in the class.
RecordsServer::RecordsServer(Database& db, ServerOptions options)
    : db_(db),
      options_(std::move(options)),
      store_(db),
      inspector_(options_.contentDir),
      courses_(db, options_.maxCourseBytes,
               CourseRunProof{options_.program, options_.contentDir, options_.scratchDir, options_.verifyTimeout,
                              options_.maxReplayBytes}) {}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
RecordsServer::~RecordsServer() { stop(); }

// With port 0 in the options, the number is meaningful once start() has bound a port.
std::string RecordsServer::url() const { return "http://" + options_.bind + ":" + std::to_string(port_); }

// Handlers and limits are set before the port is bound, so no request can meet a half-built
// server. Returns false when binding fails, and then no thread is started.
bool RecordsServer::start() {
    http_ = std::make_unique<httplib::Server>();
    const int threads = options_.threads;
    // The library takes ownership of the pool. A connection holds one of its threads while it is
    // kept alive, so the thread count bounds how many clients are served at once.
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // The larger of the two limits, so that neither kind of upload is cut off by the other's.
    http_->set_payload_max_length(std::max(options_.maxReplayBytes, options_.maxCourseBytes));
    // The library holds one limit for every body; a run's is refused from its length, before it is read.
    http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Courses have their own limit. A request without Content-Length cannot be judged yet,
        // which is why submitRun() measures the body again.
        if (req.path == "/v1/courses" || !req.has_header("Content-Length"))
            return httplib::Server::HandlerResponse::Unhandled;
        const auto length = number(req.get_header_value("Content-Length"));
        // A length that is unreadable or negative is left to the library; one exactly at the limit
        // passes.
        if (!length || *length < 0 || static_cast<std::uint64_t>(*length) <= options_.maxReplayBytes)
            return httplib::Server::HandlerResponse::Unhandled;
        refuse(res, 413, reasonFor(413));
        return httplib::Server::HandlerResponse::Handled;
    });
    http_->set_read_timeout(std::chrono::milliseconds(options_.readTimeoutMs));
    // In seconds. An idle connection gives its pool thread back after this.
    http_->set_keep_alive_timeout(5);
    // Wraps a handler so that an exception, such as a DatabaseError, becomes a 503. The detail
    // goes to stderr, escaped because method and path come from the client, and the client gets a
    // general message. courses_ receives the same wrapper for its routes.
    const auto guard = [](CourseRoutes::Handler handler) {
        return CourseRoutes::Handler([handler](const httplib::Request& req, httplib::Response& res) {
            try {
                handler(req, res);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "stunts-records: %s %s: %s\n", engine::escapeForLog(req.method).c_str(),
                             engine::escapeForLog(req.path).c_str(), engine::escapeForLog(e.what()).c_str());
                refuse(res, 503, "the records are not available just now; try again later");
            }
        });
    };
    // Binds a member function to this server and guards it. The reference to guard is used just
    // while start() adds the routes; the stored handlers hold their own copies.
    const auto route = [this, &guard](void (RecordsServer::*handler)(const httplib::Request&, httplib::Response&)) {
        return guard(
            [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); });
    };
    http_->Post("/v1/players", route(&RecordsServer::registerPlayer));
    http_->Post("/v1/runs", route(&RecordsServer::submitRun));
    // A pattern has to match the whole path, so /v1/runs/12/replay does not end up here.
    http_->Get(R"(/v1/runs/(\d+))", route(&RecordsServer::runStatus));
    http_->Get(R"(/v1/runs/(\d+)/replay)", route(&RecordsServer::runReplay));
    // The minus sign is let through so that a negative level gets board()'s own 404 text.
    http_->Get(R"(/v1/boards/(-?\d+))", route(&RecordsServer::board));
    http_->Get("/v1/health", route(&RecordsServer::health));
    courses_.addTo(*http_, guard);
    // Refusals the library makes itself (too large, unknown address, a body that stopped) get a message too.
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A handler's refusal already has a body and is left as it is.
        if (res.body.empty()) refuse(res, res.status, reasonFor(res.status));
    });
    // Small answers go out at once rather than waiting for the client's acknowledgement of the last.
    http_->set_tcp_nodelay(true);
    int listening = -1;
    http_->set_socket_options([&listening](socket_t fd) {
        // Lets a restarted server bind its port while connections of the previous process are
        // still winding down.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Keeps the descriptor for the second listen() below, as this callback runs while the port
        // is being bound.
        listening = fd;
    });
    // The two calls report differently: the first returns the chosen port or -1, the second a
    // bool, which is mapped to the asked port or -1.
    port_ = options_.port == 0 ? http_->bind_to_any_port(options_.bind)
                               : (http_->bind_to_port(options_.bind, options_.port) ? options_.port : -1);
    if (port_ <= 0) return false;
    // The library listens with a queue of 5 connections: hundreds of clients arriving at once would have
    // their connections dropped and retried seconds later. A second listen() only lengthens the queue.
    if (listening >= 0) ::listen(listening, kListenQueue);
    // The socket is already listening, so clients that connect before this thread runs wait in the
    // queue.
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    return true;
}

// The loop has to be told to end before the join, which would otherwise wait forever. A second
// call finds nothing to join, so calling stop() and then destroying the server works.
void RecordsServer::stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

// Registers a player, or renames one whose id and secret match. The form of all fields is checked
// before the store is asked.
void RecordsServer::registerPlayer(const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() > kMaxRegistrationBytes) return refuse(res, 413, "a registration is at most 4096 bytes");
    // With exceptions off, malformed JSON gives a discarded value, for which is_object() is false;
    // one test covers bad syntax and a body such as [1].
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) return refuse(res, 400, "the body is not a JSON object (in UTF-8)");
    // A missing field and one that is not a string both come back empty.
    const auto field = [&](const char* key) -> std::optional<std::string> {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto id = field("id"), secret = field("secret"), name = field("name");
    if (!id || !isPlayerId(*id)) return refuse(res, 400, "\"id\" must be 32 lower-case hex digits");
    if (!secret || !isPlayerSecret(*secret)) return refuse(res, 400, "\"secret\" must be 64 lower-case hex digits");
    if (!name) return refuse(res, 400, "\"name\" must be a string");
    if (const std::string why = displayNameProblem(*name); !why.empty()) return refuse(res, 400, why);
    switch (store_.registerPlayer({*id, *secret, *name}, req.remote_addr, options_.playersPerAddress)) {
        case Registered::Created: return reply(res, 201, json{{"id", *id}, {"name", *name}});
        case Registered::Renamed: return reply(res, 200, json{{"id", *id}, {"name", *name}});
        case Registered::Conflict: return refuse(res, 409, "this player id is registered with another secret");
        case Registered::RateLimited:
            // The header counts in seconds: a window of 3600000 ms gives 3600, the longest a
            // client would have to wait.
            res.set_header("Retry-After", std::to_string(options_.playersPerAddress.windowMs / 1000));
            return refuse(res, 429, "too many players registered from this address; try again later");
    }
}

// Checks run from cheap to costly: headers, size, player, signature, and then the replay itself.
// An accepted run is queued, not yet proven, hence status 202.
void RecordsServer::submitRun(const httplib::Request& req, httplib::Response& res) {
    const std::string playerId = req.get_header_value("X-Player-Id");
    const std::string signature = req.get_header_value("X-Signature");
    if (playerId.empty() || signature.empty())
        return refuse(res, 401, "a run is sent with X-Player-Id and X-Signature headers");
    if (req.body.size() > options_.maxReplayBytes)
        return refuse(res, 413, "a replay is at most " + std::to_string(options_.maxReplayBytes) + " bytes");
    // An id of the wrong form skips the database and gets the same answer as an unknown one.
    const auto player = isPlayerId(playerId) ? store_.player(playerId) : std::nullopt;
    if (!player) return refuse(res, 401, "no player is registered with this id");
    const auto* data = reinterpret_cast<const std::uint8_t*>(req.body.data());
    // The signature covers the body byte for byte as received, keyed with the stored secret, so it
    // has to be checked before the bytes are parsed.
    if (!sameSignature(hmacSha256Hex(player->secret, data, req.body.size()), signature))
        return refuse(res, 401, "the signature does not match the replay and the player's secret");
    Refusal refusal;
    const std::vector<std::uint8_t> bytes(data, data + req.body.size());
    const auto replay = inspector_.inspect(bytes, refusal);
    if (!replay) return refuse(res, refusal.status, refusal.message);
    // Level, vehicle, mode and time come from the replay, not from separate request fields, so the
    // row cannot disagree with the file stored beside it.
    NewRun run;
    run.playerId = playerId;
    run.level = replay->level;
    run.vehicle = replay->vehicle;
    run.mode = replay->mode;
    run.program = replay->programVersion;
    run.content = replay->contentVersion;
    run.inputsHash = inputsHash(*replay);
    run.address = req.remote_addr;
    // Seconds to whole milliseconds, rounded to nearest by adding a half before the cast cuts:
    // 83.4567 s gives 83457.2 and so 83457.
    run.timeMs = static_cast<std::int64_t>(replay->result.finishTime * 1000.0 + 0.5);
    run.finishFrame = replay->result.finishFrame;
    run.replay = bytes;
    const Submitted s = store_.submit(run, options_.runsPerPlayer, options_.runsPerAddress);
    switch (s.outcome) {
        case Submitted::Outcome::Queued:
            // Called after submit() has returned, so the job is committed and a verifier that
            // looks at once can find it.
            if (onQueued_) onQueued_();
            return reply(
                res, 202,
                json{{"run", s.runId}, {"state", "queued"}, {"status", "/v1/runs/" + std::to_string(s.runId)}});
        // Names the earlier run, so a client that lost its first answer can go on with that id.
        case Submitted::Outcome::Duplicate:
            return reply(res, 409,
                         json{{"error", "the same inputs were submitted before, as run " + std::to_string(s.runId)},
                              {"run", s.runId}});
        case Submitted::Outcome::PlayerRateLimited:
            res.set_header("Retry-After", std::to_string(options_.runsPerPlayer.windowMs / 1000));
            return refuse(res, 429, "too many runs from this player; try again later");
        case Submitted::Outcome::AddressRateLimited:
            res.set_header("Retry-After", std::to_string(options_.runsPerAddress.windowMs / 1000));
            return refuse(res, 429, "too many runs from this address; try again later");
    }
}

void RecordsServer::runStatus(const httplib::Request& req, httplib::Response& res) {
    // The pattern accepts any number of digits; if number() yields nothing, the answer is the same
    // 404 as for an unknown id.
    const auto id = number(req.matches[1]);
    const auto run = id ? store_.run(*id) : std::nullopt;
    if (!run) return refuse(res, 404, "no run " + std::string(req.matches[1]));
    json body{{"run", run->id},      {"player", run->playerName}, {"playerId", run->playerId},
              {"level", run->level}, {"vehicle", run->vehicle},   {"timeMs", run->timeMs},
              {"state", run->state}, {"attempts", run->attempts}};
    // Verdict and verifier are left out while they are empty, as for a run still in the queue.
    if (!run->verdict.empty()) body["verdict"] = run->verdict;
    if (!run->verifiedBy.empty()) body["verifiedBy"] = run->verifiedBy;
    if (run->state == "proven") body["replay"] = "/v1/runs/" + std::to_string(run->id) + "/replay";
    reply(res, 200, body);
}

void RecordsServer::runReplay(const httplib::Request& req, httplib::Response& res) {
    const auto id = number(req.matches[1]);
    auto bytes = id ? store_.provenReplay(*id) : std::nullopt;
    // Unknown, queued and refused runs get the same answer.
    if (!bytes) return refuse(res, 404, "run " + std::string(req.matches[1]) + " has no proven replay");
    // A proven replay never changes: a cache (or a CDN in front) may keep it for good.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.status = 200;
    res.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
}

void RecordsServer::board(const httplib::Request& req, httplib::Response& res) {
    const auto level = number(req.matches[1]);
    // The upper bound also keeps the later cast to int in range.
    if (!level || *level < 0 || *level > 100000) return refuse(res, 404, "no level " + std::string(req.matches[1]));
    int vehicle = kAllVehicles;
    if (req.has_param("vehicle")) {
        const auto v = number(req.get_param_value("vehicle"));
        // Negative numbers are refused, so the marker for all vehicles cannot be asked for by
        // number; leaving the parameter out selects that board.
        if (!v || *v < 0 || *v > 100000) return refuse(res, 400, "\"vehicle\" must be a vehicle's number");
        vehicle = static_cast<int>(*v);
    }
    int limit = kDefaultBoardLimit;
    if (req.has_param("limit")) {
        const auto n = number(req.get_param_value("limit"));
        if (!n || *n < 1 || *n > kMaxBoardLimit) return refuse(res, 400, "\"limit\" takes 1 to 100");
        limit = static_cast<int>(*n);
    }
    // Empty when the parameter is absent, and the store then skips looking for the caller's rank.
    const std::string caller = req.get_param_value("player");
    if (!caller.empty() && !isPlayerId(caller)) return refuse(res, 400, "\"player\" must be a player id");
    const Board b = store_.board(static_cast<int>(*level), vehicle, limit, caller);
    json entries = json::array();
    for (const BoardEntry& e : b.entries) entries.push_back(entryJson(e));
    json body{{"level", *level}, {"entries", entries}, {"players", b.players}};
    body["vehicle"] = vehicle == kAllVehicles ? json(nullptr) : json(vehicle);
    // Can name a place below the listed entries; null when no caller was given or the caller has
    // no best here.
    body["you"] = b.caller ? entryJson(*b.caller) : json(nullptr);
    // A new best may take up to five seconds to show through a cache.
    res.set_header("Cache-Control", "public, max-age=5");
    reply(res, 200, body);
}

// Reading the queue length needs the database, so a failing database shows as the guard's 503
// rather than a healthy answer.
void RecordsServer::health(const httplib::Request&, httplib::Response& res) {
    reply(res, 200,
          json{{"program", game::programVersion()},
               {"schema", schemaVersion()},
               {"queue", store_.queueLength()},
               {"database", db_.dialect() == Dialect::Postgres ? "PostgreSQL" : "SQLite"}});
}

}  // namespace records
