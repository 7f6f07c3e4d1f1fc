#pragma once
// Tests of what the game downloads from the maker's server: a real stunts-server (in this process) on
// content/server/, an engine with its own data directory pointed at it, and frames that run until the
// downloads have landed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/game/GameTypes.h"
#include "app/server/MakerServer.h"
#include "core/ServerDownload.h"
#include "engine/base/Application.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/storage/PlayerPrefs.h"

namespace game::test {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "stunts-server-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class ServerFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    ServerFixture() : server_(std::filesystem::path(STUNTS_SOURCE_DIR) / "content" / "server") {
        registerGameTypes();
        engine::Log::setConsole(false);
        engine::Log::setCapture(true);
        engine::Log::clearCaptured();
        if (!server_.start()) throw std::runtime_error("the maker's server did not start");
        newEngine();
    }
    ~ServerFixture() override {
        engine_.reset();
        server_.stop();
        engine::Log::setCapture(false);
    }

    // A new run of the game on the same data directory (the cache stays, the statics start over).
    void newEngine() {
        engine_.reset();
        engine::EngineOptions options;
        options.dataDir = data_.path();
        engine_ = std::make_unique<engine::Engine>(options);
        engine::PlayerPrefs::setString(kServerUrlKey, server_.url());
        engine_->application().setOpener(nullptr);
        engine::Log::clearCaptured();
    }

    // Frames of 1/60 s with a short real pause, until `done` holds or `seconds` of real time have passed.
    // Tracks the longest frame's own wall time.
    bool runUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    void runFor(double seconds) {
        runUntil([] { return false; }, seconds);
    }
    void frame() {
        const auto start = std::chrono::steady_clock::now();
        engine_->frame(kFrame);
        longestFrame_ =
            std::max(longestFrame_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    [[nodiscard]] std::filesystem::path dataFile(const std::string& name) const { return data_.path() / name; }
    [[nodiscard]] std::string fileText(const std::string& name) const {
        return engine::readFileBytes(dataFile(name)).value_or("<missing>");
    }
    [[nodiscard]] bool hasFile(const std::string& name) const { return std::filesystem::exists(dataFile(name)); }
    [[nodiscard]] std::string serverFile(const std::string& relative) const {
        return engine::readFileBytes(std::filesystem::path(STUNTS_SOURCE_DIR) / "content" / "server" / relative)
            .value_or("<missing>");
    }
    [[nodiscard]] static bool logged(const std::string& text, engine::LogLevel level = engine::LogLevel::Info) {
        return engine::Log::contains(text, level);
    }

    ScratchDir data_;
    app::server::MakerServer server_;
    std::unique_ptr<engine::Engine> engine_;
    double longestFrame_ = 0;
};

}  // namespace game::test
