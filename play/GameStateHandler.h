#pragma once
// The run's counters and flags, present once in the gameplay scene. Properties are pairs: `EnemiesToKill()`
// reads, `EnemiesToKill(value)` writes. The Total* and camera-mode properties go to the stored settings.

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class GameStateHandler : public engine::Behaviour {
public:
    static inline InstanceSlot<GameStateHandler> instance{};
    [[nodiscard]] static GameStateHandler* Instance() { return instanceOf(instance); }

    static void reflect(engine::TypeBuilder<GameStateHandler>& b);

    [[nodiscard]] int EnemiesToKill() const noexcept { return enemiesToKill_; }
    void EnemiesToKill(int v) noexcept { enemiesToKill_ = v; }
    [[nodiscard]] int EnemiesKilled() const noexcept { return enemiesKilled_; }
    void EnemiesKilled(int v) noexcept { enemiesKilled_ = v; }
    [[nodiscard]] bool IsInSlowMotionEffect() const noexcept { return isInSlowMotionEffect_; }
    void IsInSlowMotionEffect(bool v) noexcept { isInSlowMotionEffect_ = v; }
    // Holds the time scale at 0 against the slow-motion recovery (set while the game is paused).
    [[nodiscard]] bool IsTimeScalePaused() const noexcept { return isTimeScalePaused_; }
    void IsTimeScalePaused(bool v) noexcept { isTimeScalePaused_ = v; }
    [[nodiscard]] bool IsInActionMode() const noexcept { return isInActionMode_; }
    void IsInActionMode(bool v) noexcept { isInActionMode_ = v; }

    // Counters and flags of game modes this game does not have; nothing reads them.
    int EnemiesInstantiatedYet = 0, CompanionsInstantiatedYet = 0, PointsToReach = 0, CurrentSessionEnemiesKills = 0,
        TanksToKill = 0, TanksToKillAIMultiplayer = 0, TanksKilledByPlayer = 0, TanksKilledByOther = 0, PlansToKill = 0,
        AiPlayersToKill = 0, TargetsToDestroy = 0, CurrentSessionAIKills = 0, CurrentSessionTanksKills = 0,
        CurrentSessionPlansKills = 0;
    bool IsGamePaused = false, IsGameFailed = false, IsGameWin = false, IsCutSceneActive = false,
         IsLockTargetEnabled = false, IsGameStarted = false;
    float TimeLeft = 0;

    // Stored statistics, read and written at each use.
    [[nodiscard]] static int TotalEnemiesKills();
    static void TotalEnemiesKills(int v);
    [[nodiscard]] static int TotalAIKills();
    static void TotalAIKills(int v);
    [[nodiscard]] static int TotalTanksKills();
    static void TotalTanksKills(int v);
    [[nodiscard]] static int TotalPlansKills();
    static void TotalPlansKills(int v);
    // Reads the stored mode and keeps a copy.
    [[nodiscard]] bool SemiAutoThirdPersonCameraMode();
    void SemiAutoThirdPersonCameraMode(bool v);

protected:
    void awake() override;

private:
    int enemiesToKill_ = 0;
    int enemiesKilled_ = 0;
    bool isInSlowMotionEffect_ = false;
    bool isTimeScalePaused_ = false;
    bool isInActionMode_ = false;
    bool semiAutoThirdPersonCameraMode_ = false;
};

}  // namespace game
