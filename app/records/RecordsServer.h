#pragma once
// The records server's HTTP JSON API, version 1 (docs/records.md):
//   POST /v1/players              register (or rename) a player: {"id", "secret", "name"}
//   POST /v1/runs                 a replay file, with X-Player-Id and X-Signature (HMAC-SHA256 by the secret)
//   GET  /v1/runs/{id}            a run's state: queued, proven or refused, and why
//   GET  /v1/runs/{id}/replay     a proven run's replay (the ghost)
//   GET  /v1/boards/{level}       {"entries": [...]} best first; ?vehicle=V, ?limit=N, ?player=ID for a rank
//   /v1/courses ...               shared courses (app/records/CourseRoutes.h)
//   GET  /v1/health               the queue's length and the versions this server proves runs on
// Every refusal is a status and {"error": "..."}.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/records/CourseRoutes.h"
#include "app/records/RecordsStore.h"
#include "app/records/RunChecks.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace records {

struct ServerOptions {
    std::string bind = "127.0.0.1";
    int port = 0;  // 0: one the system picks
    std::filesystem::path contentDir;
    size_t maxReplayBytes = 4u << 20;
    size_t maxCourseBytes = 4u << 20;  // a shared course's file, its author's replay inside
    int readTimeoutMs = 5000;          // a body that stops coming is refused after this long
    int threads = 64;
    RateLimit runsPerPlayer{10, 60000};
    RateLimit runsPerAddress{60, 60000};
    RateLimit playersPerAddress{20, 3600000};
    // How runs on shared courses are proven, before their answer.
    std::filesystem::path program, scratchDir;
    std::chrono::milliseconds verifyTimeout{100000};
};

class RecordsServer {
public:
    RecordsServer(Database& db, ServerOptions options);
    ~RecordsServer();
    RecordsServer(const RecordsServer&) = delete;
    RecordsServer& operator=(const RecordsServer&) = delete;

    // Called once a run is queued (the verifier threads of this process look at once).
    void onQueued(std::function<void()> listener) { onQueued_ = std::move(listener); }
    // Called once a shared course is queued for its verifier.
    void onCourseQueued(std::function<void()> listener) { courses_.onQueued(std::move(listener)); }

    bool start();
    void stop();
    [[nodiscard]] int port() const noexcept { return port_; }
    [[nodiscard]] std::string url() const;

private:
    void registerPlayer(const httplib::Request& req, httplib::Response& res);
    void submitRun(const httplib::Request& req, httplib::Response& res);
    void runStatus(const httplib::Request& req, httplib::Response& res);
    void runReplay(const httplib::Request& req, httplib::Response& res);
    void board(const httplib::Request& req, httplib::Response& res);
    void health(const httplib::Request& req, httplib::Response& res);

    Database& db_;
    ServerOptions options_;
    RecordsStore store_;
    ReplayInspector inspector_;
    CourseRoutes courses_;
    std::function<void()> onQueued_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace records
