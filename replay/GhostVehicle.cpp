/*
 * Races a recorded run against the player by moving a tinted copy of the vehicle along the run's
 * pose track. A level start drops the former ghost, picks a replay file, checks that it fits the
 * present program, content, level and vehicle, and builds the copy. The start of control sets the
 * clock going, and from then on the late update places the copy at the pose for the run time.
 * Without a model the late update does nothing, so a level start that returns early simply has no
 * ghost.
 */
#include "replay/GhostVehicle.h"

#include "data/RunSession.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/storage/PlayerPrefs.h"
#include "play/GameManager.h"
#include "replay/BestTimes.h"
#include "replay/Versions.h"

namespace game {

void GhostVehicle::reflect(engine::TypeBuilder<GhostVehicle>& b) {
    b.field("alpha", &GhostVehicle::alpha).field("tint", &GhostVehicle::tint);
}

bool GhostVehicle::enabledBySetting() { return engine::PlayerPrefs::getInt(kSettingKey, 1) != 0; }

void GhostVehicle::awake() {
    RunEvents& events = runSessions().events();
    events.connect<LevelStarted>(*this, [this](const LevelStarted& e) { levelStarted(e); });
    events.connect<ControlGiven>(*this, [this](const ControlGiven&) {
        startTime_ = engine::Time::timeAsDouble();
        clockRunning_ = true;
    });
    // Woken after the run controller in the same scene: the level has just started, in this very moment.
    GameManager* g = GameManager::Instance();
    // The event for this level went out before the connection above was made, so its values are
    // put together here, from the testing numbers when testing mode is on.
    if (g && g->vehicleObj) {
        levelStarted({g->isTestingMode ? g->levelNoForTesting : g->currentLevel,
                      g->isTestingMode ? g->vehicleNoTesting : g->currentVehicle, g->currentMode});
    }
}

// The run clock's: the ghost waits at its first pose until the player has control.
float GhostVehicle::runTime() const {
    if (!clockRunning_) return 0;
    // A difference below 0 does no harm, as poseAt answers a time before the track with the first
    // pose.
    return static_cast<float>(engine::Engine::current().time().fixedTime - startTime_);
}

void GhostVehicle::levelStarted(const LevelStarted& e) {
    // Cleared ahead of the early returns below, so the last level's ghost cannot stay on in a
    // level that gets none.
    if (model_) engine::destroy(model_.get());
    model_ = nullptr;
    track_.clear();
    clockRunning_ = false;
    if (!allowed || !enabledBySetting()) return;
    const std::filesystem::path dir = engine::Engine::current().options().dataDir;
    if (dir.empty()) return;
    std::error_code ec;
    const auto record = best::recordReplayFile(dir, e.level, e.vehicle);
    // With the setting at 1 but no record file kept, the player's best run is used. The error code
    // keeps exists from throwing.
    const bool ofRecord = engine::PlayerPrefs::getInt(kGhostOfKey, 0) == 1 && std::filesystem::exists(record, ec);
    const auto file = ofRecord ? record : best::replayFile(dir, e.level, e.vehicle);
    if (!std::filesystem::exists(file, ec)) return;
    std::string error;
    const auto replay = readReplayFile(file, error);
    if (!replay) {
        engine::Log::warning("ghost: " + error);
        return;
    }
    const auto content = playedContentVersion(e.level, e.vehicle, error);
    // The file name alone does not prove what is inside, so the level and vehicle are compared as
    // well. Content whose version cannot be told counts as different.
    if (replay->programVersion != programVersion() || !content || replay->contentVersion != *content ||
        replay->level != e.level || replay->vehicle != e.vehicle) {
        engine::Log::info("ghost: the best run of level " + std::to_string(e.level) +
                          " was recorded on another version of the game or the level; no ghost");
        return;
    }
    if (replay->poses.empty()) return;
    GameManager* g = GameManager::Instance();
    if (!g || !g->vehicleObj) return;
    // The track must be in place before the lateUpdate call below, which reads it through poseAt.
    track_ = replay->poses;
    startTime_ = engine::Time::timeAsDouble();
    build(*g->vehicleObj);
    engine::Log::info(std::string("ghost: racing ") + (ofRecord ? "the record run" : "the best run") + " of level " +
                      std::to_string(e.level) + " with vehicle " + std::to_string(e.vehicle) + " (" +
                      best::format(best::toMilliseconds(replay->result.finishTime)) + ")");
    // Puts the copy at its first pose at once, instead of leaving it where it was created until
    // the next late update.
    lateUpdate();
}

void GhostVehicle::build(const engine::GameObject& vehicle) {
    engine::GameObject* root = engine::GameObject::create("Ghost");
    // The vehicle's own pose is not copied to the root, since lateUpdate sets the root's position
    // and rotation from the track.
    copyLooks(vehicle.transform(), root->transform());
    model_ = root;
}

// The same tree of parts at the same local poses, with only their meshes, tinted and see-through.
void GhostVehicle::copyLooks(const engine::Transform& from, engine::Transform& to) {
    if (const auto* mesh = from.gameObject().getComponent<engine::MeshRenderer>()) {
        auto& copy = to.gameObject().addComponent<engine::MeshRenderer>();
        copy.mesh = mesh->mesh;
        // Half its own colour, half the ghost's, so it reads as a ghost on any course.
        const engine::Color c = mesh->effectiveColor();
        // A part with red 0.25 and the default tint's 0.75 comes out at 0.5. Alpha is the ghost's
        // alone, whatever the part had.
        copy.color = {(c.r + tint.r) / 2, (c.g + tint.g) / 2, (c.b + tint.b) / 2, alpha};
    }
    for (int i = 0; i < from.childCount(); ++i) {
        const engine::Transform& part = from.child(i);
        // Skips the part with all that hangs below it. An active part without a mesh still gets an
        // object, because its children's local poses are relative to it.
        if (!part.gameObject().activeSelf()) continue;
        engine::GameObject* child = engine::GameObject::create(part.gameObject().name(), &to);
        child->transform().setLocalPosition(part.localPosition());
        child->transform().setLocalRotation(part.localRotation());
        child->transform().setLocalScale(part.localScale());
        copyLooks(part, child->transform());
    }
}

void GhostVehicle::lateUpdate() {
    if (!model_) return;
    const auto pose = poseAt(runTime());
    if (!pose) return;
    model_->transform().setPositionAndRotation(pose->position, pose->rotation);
}

}  // namespace game
