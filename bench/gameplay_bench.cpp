// A level being played, without drawing: one frame of "GamePlay" with the level loaded and the vehicle
// driving (full throttle down the opening straight, put back at the start every few seconds), next to the
// physics step of the same world; the frame's engine and physics shares as counters. And whole level runs
// by the autopilot of the built game, with their real-time factors: the longest course, and a shooting
// level (a shooting stop with balloons and the gun firing, and a flight in slow motion). The busiest frame is
// the shooting level held at its shooting place: four balloons drifting, the gun aiming, a drum, the
// spikes, the action cameras, the crash volumes, the scenery props and the scrolling lake.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/game/GameTypes.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Find.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/UiTestDriver.h"
#include "play/GameManager.h"
#include "play/LevelInfo.h"
#include "play/pickups/Balloons.h"
#include "play/pickups/GunPickUpController.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLevel = 19;          // the longest course, with the most pieces
constexpr int kShootingLevel = 13;  // a shooting stop and a flight
constexpr int kFramesPerLap = 240;  // four seconds of full throttle stay on the opening straight

// From the source tree's own path: __FILE__ is relative when a compiler cache rewrites paths, and the
// benchmark then found no content unless started from the build folder.
std::filesystem::path contentDir() { return std::filesystem::path(STUNTS_SOURCE_DIR) / "content"; }

// The gameplay scene of one level, placed and ready to drive, in its own engine.
class PlayedLevel {
public:
    // `shooting`: held at the level's first shooting place with its targets out and the gun mounted.
    explicit PlayedLevel(int levelIndex = kLevel, bool shooting = false) : shooting_(shooting) {
        game::registerGameTypes();
        engine::Log::setConsole(false);
        engine::EngineOptions options;
        options.contentDir = contentDir();
        engine_ = std::make_unique<engine::Engine>(options);
        engine::PlayerPrefs::setInt("currentLevel", levelIndex);
        game::PlayerPrefsHandler::CurrentVehicle(0);
        // The launch scene's process-wide behaviours, then "GamePlay" as the level selection opens it (the
        // launch scene itself now goes on to the menu).
        engine_->scenes().openScene("Launch");
        engine_->scenes().openScene("GamePlay");
        engine_->runUntil([] { return game::GameManager::Instance() != nullptr; }, 10, kFrame);
        game_ = game::GameManager::Instance();
        ready_ = game_ && engine_->runUntil([&] { return !game_->assetsAreaLoading->activeInHierarchy(); }, 60, kFrame);
        // The same hook the engine installs, timed.
        engine_->setPhysicsStep([this](float dt) {
            const auto t0 = Clock::now();
            engine_->physics().step(dt);
            physics_ += Clock::now() - t0;
        });
        if (!ready_) return;
        if (shooting_) {
            hold_ =
                engine::ui::UiTestDriver::find("Level" + std::to_string(levelIndex) + "(Clone)/Course/Shooting0/Hold");
            ready_ = hold_ != nullptr;
            for (auto* balloon : engine::findObjectsOfType<game::Balloons>(true)) balloon->gameObject().setActive(true);
            if (auto* gun = game_->vehicleObj->getComponent<game::GunPickUpController>()) gun->GunPickedUp();
            restart();
        } else {
            engine_->input().feedGamepadAxis(engine::GamepadAxis::LeftStickY, 1);  // full throttle
        }
    }

    [[nodiscard]] bool ready() const { return ready_; }
    engine::Engine& engine() { return *engine_; }
    [[nodiscard]] bool shooting() const { return shooting_; }

    // Back to the start, standing still.
    void restart() {
        engine::Transform& car = game_->vehicleObj->transform();
        const engine::Transform& at = hold_ ? hold_->transform() : *game_->levelInfo->vehiclePos;
        car.setPosition(at.position());
        car.setRotation(at.rotation());
        auto* body = game_->vehicleObj->getComponent<engine::Rigidbody>();
        body->setVelocity(engine::Vec3(0));
        body->setAngularVelocity(engine::Vec3(0));
    }

    Clock::duration physics_{};

private:
    std::unique_ptr<engine::Engine> engine_;
    game::GameManager* game_ = nullptr;
    bool ready_ = false;
    bool shooting_ = false;
    engine::GameObject* hold_ = nullptr;
};

void gameplayFrame(benchmark::State& state, int levelIndex, bool shooting) {
    PlayedLevel level(levelIndex, shooting);
    if (!level.ready()) {
        state.SkipWithError("the level was not placed");
        return;
    }
    Clock::duration frames{};
    int lap = 0;
    level.physics_ = {};
    for (auto _ : state) {
        if (++lap == kFramesPerLap) {
            state.PauseTiming();
            level.restart();
            lap = 0;
            state.ResumeTiming();
        }
        const auto t0 = Clock::now();
        level.engine().frame(kFrame);
        frames += Clock::now() - t0;
    }
    const double total = std::chrono::duration<double>(frames).count();
    const double physics = std::chrono::duration<double>(level.physics_).count();
    state.counters["physics_share"] = total > 0 ? physics / total : 0;
    state.counters["engine_share"] = total > 0 ? 1 - physics / total : 0;
}
BENCHMARK_CAPTURE(gameplayFrame, level19, kLevel, false)
    ->Name("Engine/gameplay_frame_level19")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(gameplayFrame, level13_shooting, kShootingLevel, true)
    ->Name("Engine/gameplay_frame_level13_shooting")
    ->Unit(benchmark::kMicrosecond);

// The physics of the same frames alone: the world stepped as the engine steps it, 0.02 s at a time out of
// each 1/60 s frame.
void gameplayPhysicsStep(benchmark::State& state, int levelIndex, bool shooting) {
    PlayedLevel level(levelIndex, shooting);
    if (!level.ready()) {
        state.SkipWithError("the level was not placed");
        return;
    }
    engine::PhysicsWorld& world = level.engine().physics();
    const float step = engine::Time::fixedDeltaTime();
    float owed = 0;
    int lap = 0;
    for (auto _ : state) {
        if (++lap == kFramesPerLap) {
            state.PauseTiming();
            level.restart();
            lap = 0;
            state.ResumeTiming();
        }
        for (owed += kFrame; owed >= step; owed -= step) world.step(step);
    }
}
BENCHMARK_CAPTURE(gameplayPhysicsStep, level19, kLevel, false)
    ->Name("Baseline/gameplay_frame_level19")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(gameplayPhysicsStep, level13_shooting, kShootingLevel, true)
    ->Name("Baseline/gameplay_frame_level13_shooting")
    ->Unit(benchmark::kMicrosecond);

// Level 19's props (its environment's course: roads, ramps, walls) and pickups (stars, boost, nitro) again
// `copies` times, each copy 60 m further to the side of the course, built from the same files the game
// reads (only for this benchmark).
nlohmann::json stressCopies(int copies) {
    // As the game loads them: the level's course laid from the pieces in its template.
    const auto read = [](const std::string& relative) {
        game::registerGameTypes();
        std::string error;
        const auto doc = engine::ContentDocument::read(contentDir() / relative, relative, error);
        if (!doc) throw std::runtime_error(error);
        return nlohmann::json{{"objects", doc->objects()}};
    };
    const nlohmann::json env = read("scenes/Env19.json");
    const nlohmann::json level = read("templates/Level19.json");
    nlohmann::json pieces = nlohmann::json::array();
    for (const auto& o : env["objects"]) {
        if (o["name"] == "Course") pieces.insert(pieces.end(), o["children"].begin(), o["children"].end());
    }
    for (const auto& o : level["objects"][0]["children"]) {
        if (o["name"] != "Course") continue;
        for (const auto& piece : o["children"]) {
            const std::string name = piece["name"];
            if (name.rfind("Star", 0) == 0 || name.rfind("Boost", 0) == 0 || name.rfind("Nitro", 0) == 0)
                pieces.push_back(piece);
        }
    }
    nlohmann::json types = env["types"];
    types.insert(types.end(), level["types"].begin(), level["types"].end());
    nlohmann::json objects = nlohmann::json::array();
    for (int k = 1; k <= copies; ++k) {
        objects.push_back(
            {{"name", "Stress" + std::to_string(k)}, {"position", {60.0 * k, 0, 0}}, {"children", pieces}});
    }
    return {{"types", types}, {"objects", objects}};
}

int countObjects(const engine::Transform& t) {
    int n = 1;
    for (int i = 0; i < t.childCount(); ++i) n += countObjects(t.child(i));
    return n;
}

// One frame of the level with 1x, 4x and 16x its props and pickups: the frame, the objects in the open
// scenes, and the frame's cost per object, which should not grow with the count.
void gameplayFrameScaled(benchmark::State& state) {
    PlayedLevel level;
    if (!level.ready()) {
        state.SkipWithError("the level was not placed");
        return;
    }
    const int copies = static_cast<int>(state.range(0)) - 1;
    if (copies > 0) {
        std::string error;
        auto doc = engine::ContentDocument::parse(stressCopies(copies).dump(), "stress", error);
        std::vector<std::unique_ptr<engine::GameObject>> roots;
        if (!doc || !doc->build(roots, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        level.engine().scenes().activeScene().attachAll(std::move(roots));
    }
    int objects = 0;
    for (engine::Scene* scene : level.engine().scenes().allScenes()) {
        for (const auto& root : scene->roots()) objects += countObjects(root->transform());
    }
    int lap = 0;
    for (auto _ : state) {
        if (++lap == kFramesPerLap) {
            state.PauseTiming();
            level.restart();
            lap = 0;
            state.ResumeTiming();
        }
        level.engine().frame(kFrame);
    }
    state.counters["objects"] = objects;
    state.counters["ns_per_object"] = benchmark::Counter(
        static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(gameplayFrameScaled)
    ->Name("Scaling/gameplay_frame_level19")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);

// The built game beside this benchmark (build/<preset>/app/stunts), or STUNTS_BIN.
std::filesystem::path gameBinary() {
    if (const char* bin = std::getenv("STUNTS_BIN")) return bin;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = 0;
    return std::filesystem::path(self).parent_path().parent_path() / "app" / "stunts";
}

// A whole level as `stunts --headless --level N --vehicle 0 --autopilot` plays it: loading, driving to the
// finish, the completion panel's count-up. The real-time factor is the game's own figure for the run.
void autopilotLevel(benchmark::State& state, int level) {
    const auto bin = gameBinary();
    if (bin.empty() || !std::filesystem::exists(bin)) {
        state.SkipWithError("no built game next to the benchmark; set STUNTS_BIN");
        return;
    }
    const std::string command = bin.string() + " --headless --level " + std::to_string(level) +
                                " --vehicle 0 --autopilot --data-dir :memory: --content " + contentDir().string() +
                                " 2>&1";
    double factor = 0, gameSeconds = 0;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[4096];
        while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
        const int status = pipe ? pclose(pipe) : -1;
        const auto at = output.find("autopilot summary: completed");
        if (status != 0 || at == std::string::npos) {
            state.SkipWithError("the autopilot did not complete the level");
            return;
        }
        double wall = 0;
        std::sscanf(output.c_str() + output.find("game time", at), "game time %lf s, wall time %lf s", &gameSeconds,
                    &wall);
        factor = wall > 0 ? gameSeconds / wall : 0;
    }
    state.counters["real_time_factor"] = factor;
    state.counters["game_seconds"] = gameSeconds;
}
BENCHMARK_CAPTURE(autopilotLevel, level19, kLevel)
    ->Name("Engine/autopilot_level19_run")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(autopilotLevel, level13, kShootingLevel)
    ->Name("Engine/autopilot_level13_run")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Proving a run: `stunts --headless --verify-replay FILE` on the autopilot's run of level 19, recorded once
// with --record; next to the autopilot's own run of the same level as the baseline (the same whole process).
// The factor is the verifier's own figure: game time re-simulated over wall time.
std::string runGame(const std::string& args, int& status) {
    const std::string command = gameBinary().string() + " " + args + " --content " + contentDir().string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    status = pipe ? pclose(pipe) : -1;
    return output;
}

void verifyReplay(benchmark::State& state) {
    if (gameBinary().empty() || !std::filesystem::exists(gameBinary())) {
        state.SkipWithError("no built game next to the benchmark; set STUNTS_BIN");
        return;
    }
    const auto file = std::filesystem::temp_directory_path() / ("stunts-bench-" + std::to_string(getpid()) + ".replay");
    int status = 0;
    runGame("--headless --level " + std::to_string(kLevel) + " --vehicle 0 --autopilot --data-dir :memory: --record " +
                file.string(),
            status);
    if (status != 0) {
        state.SkipWithError("the autopilot's run was not recorded");
        return;
    }
    double factor = 0, gameSeconds = 0;
    for (auto _ : state) {
        const std::string output = runGame("--headless --verify-replay " + file.string(), status);
        const auto at = output.find("replay verified:");
        if (status != 0 || at == std::string::npos) {
            state.SkipWithError("the replay did not verify");
            break;
        }
        double wall = 0;
        std::sscanf(output.c_str() + output.find("game time", at), "game time %lf s, wall time %lf s", &gameSeconds,
                    &wall);
        factor = wall > 0 ? gameSeconds / wall : 0;
    }
    std::filesystem::remove(file);
    state.counters["real_time_factor"] = factor;
    state.counters["game_seconds"] = gameSeconds;
}
BENCHMARK(verifyReplay)->Name("Engine/verify_replay_level19")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(autopilotLevel, baseline19, kLevel)
    ->Name("Baseline/verify_replay_level19")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
