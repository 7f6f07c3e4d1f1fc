/*
 * Turns the run events into progression events for the analytics client. The handlers connected in
 * awake share two pieces of state: endReported_ lets only the first end of a run through, and
 * pendingFailLevel_ holds a failure that is still waiting to be sent. The public report methods
 * send directly and look at neither.
 */
#include "services/GameAnalyticsController.h"

#include <exception>
#include <string>

#include "data/RunSession.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "platform/analytics/AnalyticsClient.h"

namespace game {
namespace {

using platform::AnalyticsClient;
using platform::ProgressionStatus;

// Level 3 reported with mode 0 and environment 0 goes out as "ModeNo0", "EnvironmentNo0",
// "LevelNo3".
void progression(ProgressionStatus status, int modeNo, int environmentNo, int levelNo) {
    AnalyticsClient::newProgressionEvent(status, "ModeNo" + std::to_string(modeNo),
                                         "EnvironmentNo" + std::to_string(environmentNo),
                                         "LevelNo" + std::to_string(levelNo));
}

// The run controller reports mode 0 and environment 0 whatever was played.
constexpr int kReportedMode = 0;
constexpr int kReportedEnvironment = 0;

}  // namespace

void GameAnalyticsController::reflect(engine::TypeBuilder<GameAnalyticsController>& b) {
    b.op("ShowCustomEvent", &GameAnalyticsController::ShowCustomEvent);
}

void GameAnalyticsController::awake() {
    // A duplicate must return before it connects below, or each run event would be reported twice.
    if (!claimInstance(instance, *this)) return;
    transform().setParent(nullptr);
    engine::dontDestroyOnLoad(gameObject());
    RunEvents& events = runSessions().events();
    events.connect<LevelStarted>(*this, [this](const LevelStarted& e) { onLevelStarted(e); });
    events.connect<LevelCompleted>(*this, [this](const LevelCompleted& e) { onLevelCompleted(e); });
    events.connect<LevelFailed>(*this, [this](const LevelFailed& e) { onLevelFailed(e); });
    events.connect<LevelLeft>(*this, [this](const LevelLeft&) { sendPendingFail(); });
}

void GameAnalyticsController::LevelStartEvent(int modeNo, int environmentNo, int levelNo) {
    progression(ProgressionStatus::Start, modeNo, environmentNo, levelNo);
}
void GameAnalyticsController::LevelCompleteEvent(int modeNo, int environmentNo, int levelNo) {
    progression(ProgressionStatus::Complete, modeNo, environmentNo, levelNo);
}
void GameAnalyticsController::LevelFailEvent(int modeNo, int environmentNo, int levelNo) {
    progression(ProgressionStatus::Fail, modeNo, environmentNo, levelNo);
}

void GameAnalyticsController::UnlockOneWeaponOrVehicleOrPlayer(int completedLevelCount, int currentCoins,
                                                               int playerNo) {
    try {
        AnalyticsClient::newDesignEvent(
            "playerpurchaselevel:" + std::to_string(completedLevelCount) + ":coins:" + std::to_string(currentCoins),
            playerNo);
    } catch (const std::exception& e) {
        engine::Log::error(e.what());
        // The bare throw passes on the same exception with its derived type; anything not derived
        // from std::exception goes through unlogged.
        throw;
    }
}

void GameAnalyticsController::ShowCustomEvent() { AnalyticsClient::newDesignEvent("world1:kill:robot:laser", 0); }

void GameAnalyticsController::onLevelStarted(const LevelStarted& e) {
    // Sent before the new start, so the last run's failure is reported ahead of it.
    sendPendingFail();
    endReported_ = false;
    LevelStartEvent(kReportedMode, kReportedEnvironment, e.level);
}

// The run controller reports the finish and again when the completion panel shows; one run is one
// completion, so only the finish is reported.
void GameAnalyticsController::onLevelCompleted(const LevelCompleted& e) {
    // The flag is shared with onLevelFailed, so a completion that follows a failure in the same
    // run is dropped too.
    if (endReported_) return;
    endReported_ = true;
    LevelCompleteEvent(kReportedMode, kReportedEnvironment, e.level);
}

void GameAnalyticsController::onLevelFailed(const LevelFailed& e) {
    if (endReported_) return;
    endReported_ = true;
    sendPendingFail();
    pendingFailLevel_ = e.level;
    failReport_ = startRoutine(reportFailLater());
}

engine::Routine<> GameAnalyticsController::reportFailLater() {
    co_await engine::WaitForSeconds(kFailReportDelay);
    // Not sendPendingFail, which would stop the very routine that is running here.
    reportPendingFail();
}

// Sooner than the routine would: the routine is stopped first, so the report goes once.
void GameAnalyticsController::sendPendingFail() {
    failReport_.stop();
    reportPendingFail();
}

void GameAnalyticsController::reportPendingFail() {
    if (!pendingFailLevel_) return;
    const int level = *pendingFailLevel_;
    // Emptied before sending, so a second call finds nothing. If level 4 fails and the player
    // leaves 0.4 s later, LevelLeft sends the failure and the next LevelStarted has none to send.
    pendingFailLevel_.reset();
    LevelFailEvent(kReportedMode, kReportedEnvironment, level);
}

}  // namespace game
