/*
 * Enters the run-state object in its instance slot and passes the stored statistics and the camera
 * mode through to PlayerPrefsHandler. The kill totals keep no copy here, while the camera mode
 * also has a member copy.
 */
#include "play/GameStateHandler.h"

#include "data/PlayerPrefsHandler.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void GameStateHandler::reflect(engine::TypeBuilder<GameStateHandler>& b) {
    (void)b;  // run state only: nothing for designers to set
}

void GameStateHandler::awake() { claimInstance(instance, *this); }

int GameStateHandler::TotalEnemiesKills() { return PlayerPrefsHandler::TotalEnemiesKills(); }
void GameStateHandler::TotalEnemiesKills(int v) { PlayerPrefsHandler::TotalEnemiesKills(v); }
int GameStateHandler::TotalAIKills() { return PlayerPrefsHandler::TotalAIKills(); }
void GameStateHandler::TotalAIKills(int v) { PlayerPrefsHandler::TotalAIKills(v); }
int GameStateHandler::TotalTanksKills() { return PlayerPrefsHandler::TotalTanksKills(); }
void GameStateHandler::TotalTanksKills(int v) { PlayerPrefsHandler::TotalTanksKills(v); }
int GameStateHandler::TotalPlansKills() { return PlayerPrefsHandler::TotalPlansKills(); }
void GameStateHandler::TotalPlansKills(int v) { PlayerPrefsHandler::TotalPlansKills(v); }

// The stored value wins: it overwrites the copy on each read, which is why this getter can't be
// const.
bool GameStateHandler::SemiAutoThirdPersonCameraMode() {
    semiAutoThirdPersonCameraMode_ = PlayerPrefsHandler::SemiAutoCameraMode();
    return semiAutoThirdPersonCameraMode_;
}

// Sets both, so the copy matches the new mode without a read in between.
void GameStateHandler::SemiAutoThirdPersonCameraMode(bool v) {
    semiAutoThirdPersonCameraMode_ = v;
    PlayerPrefsHandler::SemiAutoCameraMode(v);
}

}  // namespace game
