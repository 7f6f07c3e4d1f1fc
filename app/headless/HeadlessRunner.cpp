/*
 * Picks the kind of windowless run the options ask for and carries out the plain one itself.
 * Course checks, replays, the autopilot and the play-through go to their own functions; what is
 * left makes an engine, prepares it, opens a scene, steps the frames and ends in finishRun. The
 * engine must be prepared before its first scene opens, so that the scene's objects find the
 * platform, the server addresses and the recording target already set.
 */
#include "app/headless/HeadlessRunner.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/headless/AutopilotRun.h"
#include "app/headless/CourseRun.h"
#include "app/headless/LevelStart.h"
#include "app/headless/PlayThrough.h"
#include "app/headless/ReplayRunner.h"
#include "core/ServerDownload.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SettingsStore.h"
#include "menus/Settings.h"
#include "online/RecordsClient.h"
#include "replay/RunRecorder.h"

namespace app {
namespace {

// "--scene menu" names a scene of the content; "--scene path/to/file.json" opens that file.
bool namesFile(const std::string& scene) {
    // A slash alone is enough: "levels/a" is taken as a file without the ending, and "a.json" as
    // one without a slash, while "menu" stays a name.
    return scene.find('/') != std::string::npos || std::filesystem::path(scene).extension() == ".json";
}

}  // namespace

engine::Scene* openFirstScene(engine::SceneManager& scenes, const std::string& scene) {
    if (!scene.empty()) return namesFile(scene) ? scenes.openSceneFile(scene) : scenes.openScene(scene);
    // Consulted only without --scene, so a named scene opens even when the list is empty.
    const auto& build = scenes.buildList();
    if (build.empty()) {
        engine::Log::error("no scene to start: the build list is empty and no --scene was given");
        return nullptr;
    }
    return scenes.openScene(build.front());
}

void startEngine(engine::Engine& engine, const RunOptions& options) {
    engine.application().setPlatform(options.platform);
    using Persistence = engine::SettingsStore::Persistence;
    const Persistence persistence = engine.settings().persistence();
    // The engine's folder: a replay runs without one whatever the options say.
    const std::filesystem::path& dataDir = engine.options().dataDir;
    // The empty folder is tested first. InMemory further down therefore means that a folder was
    // given but could not be used, which is worth a warning.
    if (dataDir.empty()) {
        engine::Log::info("progress is kept in memory for this run only");
    } else if (persistence == Persistence::Saving) {
        engine::Log::info("progress is kept in " + dataDir.string());
    } else if (persistence == Persistence::InMemory) {
        engine::Log::warning("progress cannot be saved in " + dataDir.string() +
                             "; it is kept in memory for this run only");
    }  // read-only or waiting for room: the store has said so once, with its reason
    game::Settings::applyStoredQuality();
    // An empty text means the switch was not given, so the stored address is left alone and a
    // later run without the switch goes on using it.
    if (!options.serverUrl.empty()) {
        engine::PlayerPrefs::setString(game::kServerUrlKey, options.serverUrl);
        engine::Log::info("the maker's server is " + options.serverUrl);
    }
    if (!options.recordsUrl.empty()) {
        engine::PlayerPrefs::setString(game::RecordsClient::kServerUrlKey, options.recordsUrl);
    }
    if (!options.recordsName.empty()) {
        engine::PlayerPrefs::setString(game::RecordsClient::kPlayerNameKey, options.recordsName);
    }
    // Assigned even when empty: the target is static, so a path left by an earlier run in this
    // process is cleared.
    game::RunRecorder::recordTo = options.record.string();
}

namespace {

int runFrames(const RunOptions& options) {
    engine::EngineOptions engineOptions;
    engineOptions.contentDir = options.contentDir;
    engineOptions.dataDir = options.dataDir;
    engine::Engine engine(engineOptions);
    startEngine(engine, options);
    if (!openFirstScene(engine.scenes(), options.scene)) {
        engine::Log::error("headless run stopped: the first scene could not be loaded");
        return 2;
    }
    // A level can only be reached from the launch scene, so --scene rules it out. The frames spent
    // in the menu come on top of options.frames.
    if (options.scene.empty() && options.level >= 0 &&
        !startLevelThroughMenu(engine, LevelStart{options.level, options.vehicle}, options.frameTime)) {
        return 2;
    }
    // Counts only the frames stepped here: 600 at 1/60 s make 10 s. With --frames 0 the scene is
    // opened and none is stepped.
    int frames = 0;
    // The game may quit itself (the menu's exit button).
    while (frames < options.frames && !engine.application().quitRequested()) {
        engine.frame(options.frameTime);
        ++frames;
    }
    // Must come before finishRun, which with exitWhenDone does not return.
    engine.quit();
    char summary[128];
    std::snprintf(summary, sizeof summary, "headless run finished: %d frames, %.2f s of game time", frames,
                  engine.time().time);
    engine::Log::info(summary);
    return finishRun(options, engine, 0);
}

}  // namespace

int finishRun(const RunOptions& options, engine::Engine& engine, int status) {
    // A new best of this run goes to the records server before the process ends; one that cannot be sent
    // now stays queued in the data folder for the next start.
    if (game::RecordsClient* records = game::RecordsClient::Instance()) records->drain(std::chrono::seconds(10));
    if (!options.exitWhenDone) return status;
    // std::_Exit runs no destructors and flushes no streams, so the settings are closed and the
    // output is written out by hand first.
    engine.settings().close();
    std::fflush(nullptr);
    std::_Exit(status);
}

int runHeadless(const RunOptions& options) {
    // Comes first because the parser lets --autopilot stand beside --verify-course; the check then
    // wins.
    if (options.verifyCourse) return verifyCourse(options);
    if (!options.replay.empty()) return options.verifyReplay ? verifyReplay(options) : playReplay(options);
    if (options.autopilot) return runAutopilot(options);
    if (options.playThrough) return runPlayThrough(options);
    try {
        return runFrames(options);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("headless run stopped: ") + e.what());
        return 2;
    }
}

}  // namespace app
