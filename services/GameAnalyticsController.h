#pragma once
// The one reporting behaviour: level starts, completions and failures become progression events, heard
// from the run events (the run controller does not know this behaviour). Process-wide; a later duplicate
// destroys its own object.
//
//   LevelStarted   -> start    at once
//   LevelCompleted -> complete at once, one report a run
//   LevelFailed    -> fail     1 s of game time later, as the failure panel comes; sent at once instead
//                              when the player leaves or a new run starts before then, so none is lost

#include <optional>

#include "core/RunEvents.h"
#include "core/SceneInstance.h"
#include "engine/frame/Routine.h"
#include "services/IDFAConsentStatusController.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class GameAnalyticsController : public IDFAConsentStatusController {
public:
    static constexpr float kFailReportDelay = 1.0f;

    static inline InstanceSlot<GameAnalyticsController> instance{};
    [[nodiscard]] static GameAnalyticsController* Instance() { return instanceOf(instance); }

    static void reflect(engine::TypeBuilder<GameAnalyticsController>& b);

    void LevelStartEvent(int modeNo, int environmentNo, int levelNo);
    void LevelCompleteEvent(int modeNo, int environmentNo, int levelNo);
    void LevelFailEvent(int modeNo, int environmentNo, int levelNo);
    // Design event "playerpurchaselevel:<count>:coins:<coins>" worth playerNo; a client failure is logged
    // and thrown on.
    void UnlockOneWeaponOrVehicleOrPlayer(int completedLevelCount, int currentCoins, int playerNo);
    // Design event "world1:kill:robot:laser" worth 0.
    void ShowCustomEvent();

protected:
    void awake() override;

private:
    void onLevelStarted(const LevelStarted& e);
    void onLevelCompleted(const LevelCompleted& e);
    void onLevelFailed(const LevelFailed& e);
    void sendPendingFail();
    void reportPendingFail();
    engine::Routine<> reportFailLater();

    std::optional<int> pendingFailLevel_;
    engine::RoutineHandle failReport_;
    bool endReported_ = false;  // this run's completion or failure has been reported
};

}  // namespace game
