#pragma once
// Runs the built game as a player would start it, and opens the game's own content in the test process:
// the launch scene, then "GamePlay" with a stored level and vehicle, up to the moment the level is placed.
// Runs of the built game keep their progress in memory unless a test names a data directory, so nothing
// is written into the tester's home.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/game/GameTypes.h"
#include "course/CourseContent.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/support/RunRoles.h"
#include "play/GameManager.h"

namespace e2e {

inline const std::filesystem::path kContent = STUNTS_SOURCE_DIR "/content";
inline constexpr float kFrame = 1.0f / 60.0f;

struct GameRun {
    int exitCode = -1;
    std::string output;
};

// `stunts` with these arguments (the content of the source tree), stdout and stderr together. Progress is
// kept in memory unless the arguments name a data directory; with `dataHome` (and "--data-dir-default" in
// front of the arguments, which is taken out) the game keeps it where a player's is, under that folder.
inline GameRun runGame(std::string args, const std::filesystem::path& dataHome = {}) {
    const std::string asPlayer = "--data-dir-default ";
    std::string prefix;
    if (args.rfind(asPlayer, 0) == 0) {
        args = args.substr(asPlayer.size());
        prefix = "XDG_DATA_HOME='" + dataHome.string() + "' ";
    } else if (args.find("--data-dir") == std::string::npos) {
        args = "--data-dir :memory: " + args;
    }
    const std::string command = prefix + std::string(STUNTS_BIN) + " " + args + " 2>&1";
    GameRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A fresh folder under the system's temporary one, removed afterwards.
class TempDir {
public:
    explicit TempDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("stunts-e2e-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// A committed content file, parsed.
inline nlohmann::json contentFile(const std::string& relative) {
    std::ifstream in(kContent / relative);
    return nlohmann::json::parse(in);
}

// A scene or template file as the game loads it: a level's course laid from the pieces in its template.
inline nlohmann::json loadedContent(const std::string& relative) {
    course::registerCourseContent();
    std::string error;
    const auto doc = engine::ContentDocument::read(kContent / relative, relative, error);
    if (!doc) {
        ADD_FAILURE() << error;
        return nlohmann::json::object();
    }
    return {{"types", doc->types()}, {"objects", doc->objects()}};
}

// The game's content in this process: the launch scene, then "GamePlay" for the stored level and vehicle.
class GameplayScene : public ::testing::Test {
protected:
    GameplayScene() {
        game::registerGameTypes();
        engine::Log::setConsole(false);
        engine::Log::setCapture(true);
        engine::Log::clearCaptured();
    }
    ~GameplayScene() override { engine_.reset(); }

    // Opens the level and runs until it has placed the vehicle; fails the test when it never does.
    // `beforeOpen` runs on the fresh engine before the launch scene opens (to connect listeners, say).
    game::GameManager& play(int level, int vehicle, engine::Platform platform = engine::Platform::Desktop,
                            const std::function<void()>& beforeOpen = {}) {
        engine::EngineOptions options;
        options.contentDir = kContent;
        resetEngine(options);  // one engine at a time: each play starts from a fresh install
        if (beforeOpen) beforeOpen();
        engine_->application().setPlatform(platform);
        return openLevel(level, vehicle);
    }

    // A new engine in place of the last one.
    void resetEngine(const engine::EngineOptions& options) {
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>(options);
    }

    // On the current engine: stores the level and vehicle, opens the launch scene's process-wide behaviours,
    // then "GamePlay" at once, before the loading screen starts loading the menu, and runs until the level
    // has placed the vehicle.
    game::GameManager& openLevel(int level, int vehicle) {
        engine::PlayerPrefs::setInt("currentLevel", level);
        game::PlayerPrefsHandler::CurrentVehicle(vehicle);
        EXPECT_NE(engine_->scenes().openScene("Launch"), nullptr);
        EXPECT_NE(engine_->scenes().openScene("GamePlay"), nullptr);
        game::GameManager* g = game::GameManager::Instance();
        if (!g) throw std::runtime_error("GamePlay opened without a GameManager");
        EXPECT_TRUE(engine_->runUntil([&] { return !g->assetsAreaLoading->activeInHierarchy(); }, 60, kFrame))
            << "the level was never placed";
        EXPECT_FALSE(engine::Log::contains("", engine::LogLevel::Error)) << firstError();
        return *g;
    }

    [[nodiscard]] engine::Engine& engine() { return *engine_; }
    void frames(int n) { engine_->runFrames(n, kFrame); }
    bool until(const std::function<bool()>& condition, float seconds) {
        return engine_->runUntil(condition, static_cast<int>(seconds / kFrame), kFrame);
    }
    static std::string firstError() {
        for (const auto& e : engine::Log::captured()) {
            if (e.level == engine::LogLevel::Error) return e.text;
        }
        return {};
    }

private:
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace e2e
