/*
 * Polls two keys per update and turns them into GameManager calls, judging the level's state by
 * which panels are active.
 */
#include "play/GameplayKeys.h"

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"

namespace game {

void GameplayKeys::reflect(engine::TypeBuilder<GameplayKeys>& b) {
    b.field("pauseKey", &GameplayKeys::pauseKey).field("cameraKey", &GameplayKeys::cameraKey);
}

void GameplayKeys::update() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const engine::GameObject* playing = gm->gameplayPanel.get();
    const engine::GameObject* paused = gm->pausePanel.get();
    const bool inPlay = playing && playing->activeInHierarchy();
    const bool inPause = paused && paused->activeInHierarchy();
    if (engine::Input::getKeyDown(pauseKey)) {
        // Tested first, so with both panels active Esc resumes instead of pausing again.
        if (inPause) {
            gm->Resume();
        } else if (inPlay) {
            gm->Pause();
        }
    }
    // Uses the panel states read before Esc was handled: if both keys go down in one frame of
    // play, Pause() runs and the camera still changes.
    if (inPlay && !inPause && engine::Input::getKeyDown(cameraKey)) gm->ChangeCamera();
}

}  // namespace game
