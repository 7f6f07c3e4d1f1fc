/*
 * Checks that a recorded run may be played here, drives the engine through it again and reports
 * where the second run differs. A replay that passes loadReplay goes into a ReplayPlayer. Its open
 * must succeed before next is called, because opening the gameplay scene is what triggers
 * restoreStart through a scene listener. After that, next supplies one recorded frame per call.
 * Once those frames have been simulated, mismatch compares the recording with the copy RunRecorder
 * made of the new run.
 */
#include "replay/ReplayPlayer.h"

#include <algorithm>
#include <cstdio>

#include "core/KidsMode.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/SettingsStore.h"
#include "platform/ads/AdPresenter.h"
#include "replay/GhostVehicle.h"
#include "replay/RunRecorder.h"
#include "replay/Versions.h"

namespace game {

namespace {

void putSettings(engine::SettingsStore& store,
                 const std::vector<std::pair<std::string, engine::SettingsStore::StoredValue>>& settings) {
    // Cleared first, so a key the recording lacks is missing from the store too, instead of
    // keeping a value written since.
    store.deleteAll();
    for (const auto& [key, value] : settings) {
        // The held type picks the setter, so an integer 1 does not come back as a float. The last
        // branch takes the value to be a string, and std::get throws if it is not.
        if (const auto* i = std::get_if<std::int32_t>(&value))
            store.setInt(key, *i);
        else if (const auto* f = std::get_if<float>(&value))
            store.setFloat(key, *f);
        else
            store.setString(key, std::get<std::string>(value));
    }
}

// The level, vehicle and mode of a run.
struct ReplayedRun {
    int level = 0;
    int vehicle = 0;
    int mode = 0;
    bool operator==(const ReplayedRun&) const = default;
};

ReplayedRun headerRun(const Replay& r) { return {r.level, r.vehicle, r.mode}; }

std::string describe(const ReplayedRun& run) {
    return "level " + std::to_string(run.level) + " with vehicle " + std::to_string(run.vehicle) + " in mode " +
           std::to_string(run.mode);
}

std::string poseText(engine::Vec3 p, engine::Quat q) {
    char text[160];
    // The rotation prints with w first. One step of the stored rotation is about 0.00003, so six
    // decimals are enough to show it.
    std::snprintf(text, sizeof text, "(%.6f, %.6f, %.6f) rotation (%.6f, %.6f, %.6f, %.6f)", p.x, p.y, p.z, q.w, q.x,
                  q.y, q.z);
    return text;
}

// Bit for bit at the file's precision: the same program on the same content rounds the same, so any
// difference is a changed file or a changed simulation.
std::string trackMismatch(const std::vector<PoseSample>& got, const std::vector<PoseSample>& want) {
    // Only the shared part is compared here, and the first difference ends the search. A
    // difference in length is reported only when that whole part agrees.
    const size_t common = std::min(got.size(), want.size());
    for (size_t i = 0; i < common; ++i) {
        const PoseSample &g = got[i], &w = want[i];
        // Time and position must be equal exactly. The rotation goes through storedRotation on
        // both sides, because the new track holds full floats while the one read from a file is
        // already rounded.
        if (g.time == w.time && g.position == w.position && storedRotation(g.rotation) == storedRotation(w.rotation))
            continue;
        char when[96];
        std::snprintf(when, sizeof when, "pose %zu (run time %.3f s, recorded %.3f s): ", i, g.time, w.time);
        return when + std::string("vehicle at ") + poseText(g.position, g.rotation) + ", recorded " +
               poseText(w.position, w.rotation);
    }
    // With 200 samples against 198 recorded, and the first 198 equal, the text names pose 198,
    // counted from zero: the first one without a partner.
    if (got.size() == want.size()) return {};
    return "the pose track has " + std::to_string(got.size()) + " samples, recorded " + std::to_string(want.size()) +
           " (the first differing is pose " + std::to_string(common) + ")";
}

}  // namespace

std::optional<Replay> loadReplay(const std::filesystem::path& file, const std::filesystem::path& contentDir,
                                 std::string& error, const std::string& course) {
    auto replay = readReplayFile(file, error);
    if (!replay) return std::nullopt;
    if (!replay->course.empty() && replay->course != course) {
        error = file.string() + " is a run of course " + replay->course +
                (course.empty() ? ": --verify-course checks it with its course file" : ", not of " + course);
        return std::nullopt;
    }
    if (replay->programVersion != programVersion()) {
        error = file.string() + " was recorded by " + replay->programVersion + "; this is " + programVersion() +
                ", which may play it differently";
        return std::nullopt;
    }
    std::string why;
    // Worked out afresh from the content folder for the level and vehicle in the header. No value
    // means the pair cannot be played at all, which is reported apart from a version that merely
    // differs.
    const auto content = contentVersion(contentDir, replay->level, replay->vehicle, why);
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
    // mismatch compares against the recorded finish, so a replay without one is refused here.
    if (!replay->result.finished) {
        error = file.string() + " holds no run that reached the finish";
        return std::nullopt;
    }
    return replay;
}

ReplayPlayer::~ReplayPlayer() {
    // The listener captures this player, so it must not outlive it. The stored pointer is only
    // compared until it proves to be the current engine, since the engine may have gone first.
    if (engine_ && engine::Engine::tryCurrent() == engine_)
        engine_->scenes().removeSceneOpeningListener(openingListener_);
}

bool ReplayPlayer::open(engine::Engine& engine) {
    engine_ = &engine;
    // A replay keeps nothing, races no ghost and shows no ad (one would stand in front of the run, and the
    // recording holds no input to close it).
    RunRecorder::keepsRuns = false;
    GhostVehicle::allowed = false;
    engine.service<platform::AdPresenter>().setAdsShown(false);
    const ReplayStart& start = replay_.start;
    engine.application().setPlatform(static_cast<engine::Platform>(start.platform));
    // The recorded progress from the start, so the menu finds the level unlocked and the vehicle bought.
    putSettings(engine.settings(), start.settings);
    // The run the start opens is the one the header names, or the file proves nothing it claims.
    const ReplayedRun opened{PlayerPrefsHandler::CurrentLevel(), PlayerPrefsHandler::CurrentVehicle(),
                             PlayerPrefsHandler::CurrentMode()};
    // If the settings select level 4 and the header says 5, the replay is refused here, before any
    // scene opens.
    if (opened != headerRun(replay_)) {
        engine::Log::error("replay refused: its start opens " + describe(opened) + ", its header says " +
                           describe(headerRun(replay_)));
        return false;
    }
    // Heard before the recorder's: it notes down the start once it is put back.
    openingListener_ =
        engine.scenes().addSceneOpeningListener([this, &engine](const std::string& name, engine::LoadSceneMode mode) {
            // The flag makes this happen once: if the gameplay scene is opened again later, the
            // clock and random state are not set back. Additive loads are ignored.
            if (!restored_ && name == kGameplayScene && mode == engine::LoadSceneMode::Single) restoreStart(engine);
        });
    engine::SceneManager& scenes = engine.scenes();
    const auto& build = scenes.buildList();
    if (build.empty() || !scenes.openScene(build.front())) {
        engine::Log::error("replay: the launch scene could not be opened");
        return false;
    }
    // At once, before the launch scene's loading screen starts loading the menu: what the menu would have
    // stored comes with the recorded settings.
    if (!scenes.openScene(kGameplayScene) || !restored_) {
        // Reached also when the scene opened but the listener did not run, as the run would then
        // begin from the launch scene's state and not the recorded one.
        engine::Log::error("replay: \"GamePlay\" could not be opened from the replay's start");
        return false;
    }
    return true;
}

// Runs inside the opening of the gameplay scene. The settings are written a second time because
// the launch scene, opened after the first time, may have changed them.
void ReplayPlayer::restoreStart(engine::Engine& engine) {
    restored_ = true;
    const ReplayStart& s = replay_.start;
    engine::TimeState& t = engine.time();
    t.time = s.time.time;
    t.unscaledTime = s.time.unscaledTime;
    t.fixedTime = s.time.fixedTime;
    t.frameCount = s.time.frameCount;
    t.timeScale = s.time.timeScale;
    t.fixedDeltaTime = s.time.fixedDeltaTime;
    t.maximumDeltaTime = s.time.maximumDeltaTime;
    engine.random().setState(s.random);
    // The recorded frames hold only events applied after this moment, so input already in effect
    // has to come from the saved state.
    engine.input().restore(s.input);
    putSettings(engine.settings(), s.settings);
    kidsMode = s.kidsMode;
}

std::optional<float> ReplayPlayer::next(engine::Engine& engine) {
    // With 300 recorded frames, calls 1 to 300 each return a time and every later call returns
    // nullopt without moving the counter.
    if (played_ >= replay_.frames.size()) return std::nullopt;
    const ReplayFrame& f = replay_.frames[played_++];
    // The events are queued before the time is returned, so the caller has to run one engine frame
    // with that time after each call. A frame without events still counts.
    for (const engine::InputEvent& e : f.events) engine.input().feed(e);
    return f.unscaledDelta;
}

std::string ReplayPlayer::mismatch() const {
    const RunRecorder* recorder = RunRecorder::Instance();
    if (!recorder) return "the launch scene holds no RunRecorder to record the re-simulated run";
    const ReplayResult& want = replay_.result;
    // The recorder reaches Finished even with keepsRuns off. In any other state its result holds
    // no finish to compare, so this returns at once.
    if (recorder->state() != RunRecorder::State::Finished) {
        return "the re-simulated run did not reach the finish in the " + std::to_string(replay_.frames.size()) +
               " recorded frames (recorded: frame " + std::to_string(want.finishFrame) + ")";
    }
    const Replay& again = recorder->replay();
    const ReplayedRun ran{again.level, again.vehicle, again.mode};
    if (ran != headerRun(replay_))
        return "the re-simulated run is " + describe(ran) + ", the header says " + describe(headerRun(replay_));
    const ReplayResult& got = again.result;
    std::string out;
    if (got.finishFrame != want.finishFrame)
        out += "finish at frame " + std::to_string(got.finishFrame) + ", recorded " + std::to_string(want.finishFrame) +
               "; ";
    // Compared as exact doubles but printed to six decimals: 61.2345671 and 61.2345674 differ, yet
    // both print as 61.234567.
    if (got.finishTime != want.finishTime) {
        char text[96];
        std::snprintf(text, sizeof text, "finish time %.6f s, recorded %.6f s; ", got.finishTime, want.finishTime);
        out += text;
    }
    if (got.position != want.position || got.rotation != want.rotation)
        out += "vehicle at " + poseText(got.position, got.rotation) + ", recorded " +
               poseText(want.position, want.rotation) + "; ";
    if (const std::string track = trackMismatch(again.poses, replay_.poses); !track.empty()) out += track + "; ";
    // Each part ends in "; ", so the last two characters are cut. The empty check keeps the size
    // from wrapping below zero.
    if (!out.empty()) out.resize(out.size() - 2);
    return out;
}

}  // namespace game
