#pragma once
// A real HTTP server on 127.0.0.1 for tests, serving on its own thread. Handlers that call stall()
// stay parked until stop(), so a test can hold a request open as long as it likes and teardown never
// waits on them.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace engine::test {

class LoopbackServer {
public:
    LoopbackServer() {
        // One request per connection: curl pools its connections and each idle one would hold a
        // server thread until the keep-alive timeout.
        server_.set_keep_alive_max_count(1);
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Add routes before start().
    [[nodiscard]] httplib::Server& routes() { return server_; }

    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("loopback server: no free port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only works once the accept loop runs.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedChanged_.notify_all();
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Parks the calling handler until stop() (at most a minute, so a broken test cannot hang forever).
    void stall() {
        std::unique_lock lock(mutex_);
        ++stalled_;
        releasedChanged_.wait_for(lock, std::chrono::minutes(1), [this] { return released_; });
        --stalled_;
    }
    [[nodiscard]] int stalledNow() {
        std::lock_guard lock(mutex_);
        return stalled_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    int stalled_ = 0;
};

}  // namespace engine::test
