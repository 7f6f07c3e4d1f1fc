#include "app/headless/ReplayRunner.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "app/headless/HeadlessRunner.h"
#include "app/headless/LevelStart.h"
#include "core/KidsMode.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/SettingsStore.h"
#include "replay/BestTimes.h"
#include "replay/GhostVehicle.h"
#include "replay/RunRecorder.h"
#include "replay/Versions.h"

namespace app {

namespace {

constexpr const char* kGameplayScene = "GamePlay";

void putSettings(engine::SettingsStore& store,
                 const std::vector<std::pair<std::string, engine::SettingsStore::StoredValue>>& settings) {
    store.deleteAll();
    for (const auto& [key, value] : settings) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) store.setInt(key, *i);
        else if (const auto* f = std::get_if<float>(&value)) store.setFloat(key, *f);
        else store.setString(key, std::get<std::string>(value));
    }
}

std::string poseText(engine::Vec3 p, engine::Quat q) {
    char text[160];
    std::snprintf(text, sizeof text, "(%.6f, %.6f, %.6f) rotation (%.6f, %.6f, %.6f, %.6f)", p.x, p.y, p.z, q.w, q.x,
                  q.y, q.z);
    return text;
}

}  // namespace

std::optional<game::Replay> loadReplay(const std::filesystem::path& file, const std::filesystem::path& contentDir,
                                       std::string& error) {
    auto replay = game::readReplayFile(file, error);
    if (!replay) return std::nullopt;
    if (replay->programVersion != game::programVersion()) {
        error = file.string() + " was recorded by " + replay->programVersion + "; this is " +
                game::programVersion() + ", which may play it differently";
        return std::nullopt;
    }
    std::string why;
    const auto content = game::contentVersion(contentDir, replay->level, replay->vehicle, why);
    if (!content) {
        error = file.string() + ": level " + std::to_string(replay->level) + " with vehicle " +
                std::to_string(replay->vehicle) + " cannot be played on this content: " + why;
        return std::nullopt;
    }
    if (*content != replay->contentVersion) {
        error = file.string() + " was recorded on another version of level " + std::to_string(replay->level) +
                " (content " + replay->contentVersion + ", now " + *content + ")";
        return std::nullopt;
    }
    if (!replay->result.finished) {
        error = file.string() + " holds no run that reached the finish";
        return std::nullopt;
    }
    return replay;
}

ReplayPlayer::~ReplayPlayer() {
    if (engine_ && engine::Engine::tryCurrent() == engine_) engine_->scenes().removeSceneOpeningListener(openingListener_);
}

bool ReplayPlayer::open(engine::Engine& engine) {
    engine_ = &engine;
    // A replay keeps nothing and races no ghost.
    game::RunRecorder::keepsRuns = false;
    game::GhostVehicle::allowed = false;
    const game::ReplayStart& start = replay_.start;
    engine.application().setPlatform(static_cast<engine::Platform>(start.platform));
    // The recorded progress from the start, so the menu finds the level unlocked and the vehicle bought.
    putSettings(engine.settings(), start.settings);
    // Heard before the recorder's: it notes down the start once it is put back.
    openingListener_ = engine.scenes().addSceneOpeningListener(
        [this, &engine](const std::string& name, engine::LoadSceneMode mode) {
            if (!restored_ && name == kGameplayScene && mode == engine::LoadSceneMode::Single) restoreStart(engine);
        });
    engine::SceneManager& scenes = engine.scenes();
    const auto& build = scenes.buildList();
    if (build.empty() || !scenes.openScene(build.front())) {
        engine::Log::error("replay: the launch scene could not be opened");
        return false;
    }
    if (!startLevelThroughMenu(engine, LevelStart{replay_.level, replay_.vehicle}, 1.0f / 60.0f)) return false;
    if (!restored_) {
        engine::Log::error("replay: \"GamePlay\" opened without the replay's start");
        return false;
    }
    return true;
}

void ReplayPlayer::restoreStart(engine::Engine& engine) {
    restored_ = true;
    const game::ReplayStart& s = replay_.start;
    engine::TimeState& t = engine.time();
    t.time = s.time.time;
    t.unscaledTime = s.time.unscaledTime;
    t.fixedTime = s.time.fixedTime;
    t.frameCount = s.time.frameCount;
    t.timeScale = s.time.timeScale;
    t.fixedDeltaTime = s.time.fixedDeltaTime;
    t.maximumDeltaTime = s.time.maximumDeltaTime;
    engine.random().setState(s.random);
    engine.input().restore(s.input);
    putSettings(engine.settings(), s.settings);
    game::kidsMode = s.kidsMode;
}

std::optional<float> ReplayPlayer::next(engine::Engine& engine) {
    if (played_ >= replay_.frames.size()) return std::nullopt;
    const game::ReplayFrame& f = replay_.frames[played_++];
    for (const engine::InputEvent& e : f.events) engine.input().feed(e);
    return f.unscaledDelta;
}

std::string ReplayPlayer::mismatch() const {
    const game::RunRecorder* recorder = game::RunRecorder::Instance();
    if (!recorder) return "the launch scene holds no RunRecorder to record the re-simulated run";
    const game::ReplayResult& want = replay_.result;
    if (recorder->state() != game::RunRecorder::State::Finished) {
        return "the re-simulated run did not reach the finish in the " + std::to_string(replay_.frames.size()) +
               " recorded frames (recorded: frame " + std::to_string(want.finishFrame) + ")";
    }
    const game::ReplayResult& got = recorder->replay().result;
    std::string out;
    if (got.finishFrame != want.finishFrame)
        out += "finish at frame " + std::to_string(got.finishFrame) + ", recorded " + std::to_string(want.finishFrame) + "; ";
    if (got.finishTime != want.finishTime) {
        char text[96];
        std::snprintf(text, sizeof text, "finish time %.6f s, recorded %.6f s; ", got.finishTime, want.finishTime);
        out += text;
    }
    if (got.position != want.position || got.rotation != want.rotation)
        out += "vehicle at " + poseText(got.position, got.rotation) + ", recorded " + poseText(want.position, want.rotation) + "; ";
    if (!out.empty()) out.resize(out.size() - 2);
    return out;
}

namespace {

// 0 matched, 1 not, 2 the file or the level could not be used.
int replayHeadless(const RunOptions& options, bool verbose) {
    std::string error;
    auto replay = loadReplay(options.replay, options.contentDir, error);
    if (!replay) {
        engine::Log::error("replay refused: " + error);
        return 2;
    }
    engine::EngineOptions engineOptions;
    engineOptions.contentDir = options.contentDir;
    engine::Engine engine(engineOptions);  // no data folder: nothing of the player's is read or written
    ReplayPlayer player(std::move(*replay));
    if (!player.open(engine)) return 2;
    const game::Replay& r = player.replay();
    if (verbose) {
        engine::Log::info("replay: level " + std::to_string(r.level) + " with vehicle " + std::to_string(r.vehicle) +
                          ", " + std::to_string(r.frames.size()) + " frames");
    }
    const auto startWall = std::chrono::steady_clock::now();
    const double startGame = engine.time().time;
    while (const auto dt = player.next(engine)) engine.frame(*dt);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
    const double game = engine.time().time - startGame;
    const std::string wrong = player.mismatch();
    engine.quit();
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "replay %s: level %d vehicle %d, finish at frame %u in %s, %zu frames, game time %.2f s, "
                  "wall time %.3f s, %.0fx real time",
                  wrong.empty() ? "verified" : "differs", r.level, r.vehicle, r.result.finishFrame,
                  game::best::format(game::best::toMilliseconds(r.result.finishTime)).c_str(), player.framesPlayed(),
                  game, wall, wall > 0 ? game / wall : 0.0);
    engine::Log::info(summary);
    if (!wrong.empty()) {
        engine::Log::error("replay differs from its recording: " + wrong);
        return 1;
    }
    return 0;
}

int guarded(const RunOptions& options, bool verbose) {
    try {
        return replayHeadless(options, verbose);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("replay stopped: ") + e.what());
        return 2;
    }
}

}  // namespace

int playReplay(const RunOptions& options) { return guarded(options, true); }
int verifyReplay(const RunOptions& options) { return guarded(options, false); }

}  // namespace app
