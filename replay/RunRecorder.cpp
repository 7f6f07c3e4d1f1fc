#include "replay/RunRecorder.h"

#include <cmath>

#include "core/KidsMode.h"
#include "data/RunSession.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/content/Template.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/SettingsStore.h"
#include "play/GameManager.h"
#include "replay/BestTimes.h"
#include "replay/Versions.h"

namespace game {

void RunRecorder::reflect(engine::TypeBuilder<RunRecorder>& b) { b.field("poseInterval", &RunRecorder::poseInterval); }

void RunRecorder::awake() {
    if (!claimInstance(instance, *this)) return;
    claimed_ = true;
    engine::dontDestroyOnLoad(gameObject());
    if (!(poseInterval > 0.001f)) poseInterval = 0.05f;
    if (const std::filesystem::path dir = best::keptDataDir(); !dir.empty()) {
        if (const int n = best::removeStaleTemporaries(dir); n > 0)
            engine::Log::info("replay: removed " + std::to_string(n) +
                              " temporary files left by an interrupted write in " + (dir / "replays").string());
    }
    engine::Engine& e = engine::Engine::current();
    inputListener_ = e.input().addFrameListener(
        [this](float dt, const std::vector<engine::InputEvent>& applied) { frameInput(dt, applied); });
    sceneListener_ = e.scenes().addSceneOpeningListener([this](const std::string& name, engine::LoadSceneMode mode) {
        if (mode != engine::LoadSceneMode::Single) return;
        if (state_ == State::Armed || state_ == State::Recording) drop("the gameplay scene was left");
        if (name == kGameplayScene) begin();
    });
    RunEvents& events = e.service<RunSessions>().events();
    connections_.push_back(events.connect<LevelStarted>([this](const LevelStarted& ev) { started(ev); }));
    connections_.push_back(events.connect<ControlGiven>([this](const ControlGiven&) { startClock(); }));
    connections_.push_back(events.connect<LevelCompleted>([this](const LevelCompleted&) { finished(); }));
    connections_.push_back(events.connect<LevelFailed>([this](const LevelFailed&) { drop("the level failed"); }));
}

// The listeners and connections capture `this`, so they must go before the object does. At
// shutdown the engine may already be gone, hence tryCurrent().
void RunRecorder::onDestroy() {
    if (!claimed_) return;
    if (engine::Engine* e = engine::Engine::tryCurrent()) {
        e->input().removeFrameListener(inputListener_);
        e->scenes().removeSceneOpeningListener(sceneListener_);
    }
    connections_.clear();
}

// What the run starts from, taken before any object of "GamePlay" wakes.
void RunRecorder::begin() {
    engine::Engine& e = engine::Engine::current();
    replay_ = Replay{};
    replay_.programVersion = programVersion();
    replay_.poseInterval = poseInterval;
    ReplayStart& s = replay_.start;
    s.time = e.time();
    s.random = e.random().state();
    s.input = e.input().state();
    s.settings = e.settings().entries();
    // The state is Idle after this, so the coming LevelStarted and the frames' input are ignored.
    if (s.settings.size() > Replay::kMaxSettings) {
        drop("too many stored settings to replay");
        return;
    }
    s.kidsMode = kidsMode;
    s.platform = static_cast<int>(e.application().platform());
    state_ = State::Armed;
}

void RunRecorder::started(const LevelStarted& ev) {
    if (state_ != State::Armed) return;
    replay_.level = ev.level;
    replay_.vehicle = ev.vehicle;
    replay_.mode = ev.mode;
    // A course is opened as a level: the header names it, so the file proves that course alone.
    replay_.course = GameManager::courseLevel ? GameManager::courseLevel->rootName() : std::string();
    std::string error;
    const auto content = playedContentVersion(ev.level, ev.vehicle, error);
    if (!content) {
        engine::Log::warning("replay: the run is not recorded: " + error);
        state_ = State::Idle;
        return;
    }
    replay_.contentVersion = *content;
    startTime_ = engine::Time::timeAsDouble();
    clockRunning_ = false;
    nextSample_ = 0;
    state_ = State::Recording;
}

// The clock counts game time, so it stands still while the game is paused.
void RunRecorder::startClock() {
    if (state_ != State::Recording || clockRunning_) return;
    startTime_ = engine::Time::timeAsDouble();
    clockRunning_ = true;
    // The frame says where in the recorded input the clock began, for anyone checking the time against it.
    engine::Log::info("run clock: started on level " + std::to_string(replay_.level) + " at recorded frame " +
                      std::to_string(replay_.frames.size()));
}

double RunRecorder::runSeconds() const {
    if (state_ == State::Finished) return replay_.result.finishTime;
    if (state_ != State::Recording || !clockRunning_) return 0;
    return engine::Time::timeAsDouble() - startTime_;
}

// Frames from before LevelStarted are kept as well, because playback begins at the scene's opening
// and needs each of them.
void RunRecorder::frameInput(float unscaledDelta, const std::vector<engine::InputEvent>& applied) {
    if (state_ != State::Armed && state_ != State::Recording) return;
    if (replay_.frames.size() >= Replay::kMaxFrames || applied.size() > Replay::kMaxEventsPerFrame) {
        drop("the run is longer than a replay may be");
        return;
    }
    replay_.frames.push_back({unscaledDelta, applied});
}

// After the frame's physics: the pose as the last step left it, stamped with that step's time.
void RunRecorder::update() {
    if (state_ != State::Recording || !clockRunning_) return;
    const auto t = static_cast<float>(engine::Engine::current().time().fixedTime - startTime_);
    if (t < nextSample_) return;
    PoseSample p;
    p.time = t;
    if (!vehiclePose(p.position, p.rotation)) return;
    p.rotation = glm::normalize(p.rotation);
    if (replay_.poses.size() >= Replay::kMaxPoses) {
        drop("the run is longer than a replay may be");
        return;
    }
    replay_.poses.push_back(p);
    while (nextSample_ <= t) nextSample_ += poseInterval;
}

bool RunRecorder::vehiclePose(engine::Vec3& position, engine::Quat& rotation) const {
    GameManager* g = GameManager::Instance();
    if (!g || !g->vehicleObj) return false;
    const engine::Transform& t = g->vehicleObj->transform();
    position = t.position();
    rotation = t.rotation();
    return true;
}

void RunRecorder::finished() {
    if (state_ != State::Recording) return;
    ReplayResult& r = replay_.result;
    r.finished = true;
    // The finish is raised inside a physics step, whose time this is.
    r.finishFrame = static_cast<std::uint32_t>(replay_.frames.size());
    // A finish before control (content that places the finish at the start) counts from the start.
    r.finishTime = engine::Time::timeAsDouble() - startTime_;
    if (!vehiclePose(r.position, r.rotation)) {
        drop("the vehicle is gone at the finish");
        return;
    }
    // The track ends where the run does, so the ghost finishes too.
    replay_.poses.push_back({static_cast<float>(r.finishTime), r.position, glm::normalize(r.rotation)});
    state_ = State::Finished;
    keep();
}

// Logged only for a run that was being recorded; one dropped while Armed goes quietly.
// shrink_to_fit() asks for the frames' memory back, which can be large after a long run.
void RunRecorder::drop(const char* why) {
    if (state_ == State::Recording)
        engine::Log::info(std::string("replay: the run of level ") + std::to_string(replay_.level) +
                          " is not kept: " + why);
    state_ = State::Idle;
    replay_.frames.clear();
    replay_.frames.shrink_to_fit();
    replay_.poses.clear();
}

void RunRecorder::keep() {
    const int level = replay_.level, vehicle = replay_.vehicle;
    const int ms = best::toMilliseconds(replay_.result.finishTime);
    FinishedRun run{level, vehicle, ms, best::milliseconds(level, vehicle), false};
    if (!keepsRuns) {
        lastFinished = run;
        return;
    }
    // A course's run is no level's best: only its own file (the author's replay) is written.
    const bool course = GameManager::courseLevel != nullptr;
    run.newBest = !course && (!run.previousBest || ms < *run.previousBest);
    std::string error;
    if (!recordTo.get().empty()) {
        if (writeReplayFile(recordTo.get(), replay_, error)) {
            engine::Log::info("replay: the run is written to " + recordTo.get());
        } else {
            engine::Log::error("replay: " + error);
        }
    }
    if (run.newBest) {
        // The replay first: a crash between the two leaves the new run's file under the old time, never the
        // new time over the old run's file. A file that cannot be written still leaves the time kept (logged).
        const std::filesystem::path dir = best::keptDataDir();
        if (!dir.empty()) {
            const auto file = best::replayFile(dir, level, vehicle);
            if (writeReplayFile(file, replay_, error)) {
                engine::Log::info("replay: new best " + best::format(ms) + " for level " + std::to_string(level) +
                                  " with vehicle " + std::to_string(vehicle) + ", kept in " + file.string());
                if (bestKept.get()) bestKept.get()(replay_);
            } else {
                engine::Log::error("replay: the best run is not kept: " + error);
            }
        }
        best::store(level, vehicle, ms);
    }
    lastFinished = run;
}

}  // namespace game
