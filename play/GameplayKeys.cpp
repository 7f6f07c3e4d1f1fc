#include "play/GameplayKeys.h"

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"

namespace game {

void GameplayKeys::reflect(engine::TypeBuilder<GameplayKeys>& b) {
    b.field("pauseKey", &GameplayKeys::pauseKey)
        .field("cameraKey", &GameplayKeys::cameraKey)
        .field("pausePadKey", &GameplayKeys::pausePadKey)
        .field("cameraPadKey", &GameplayKeys::cameraPadKey);
}

void GameplayKeys::update() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const engine::GameObject* playing = gm->gameplayPanel.get();
    const engine::GameObject* paused = gm->pausePanel.get();
    const bool inPlay = playing && playing->activeInHierarchy();
    const bool inPause = paused && paused->activeInHierarchy();
    using engine::Input;
    if (Input::getKeyDown(pauseKey) || Input::getKeyDown(pausePadKey)) {
        if (inPause) {
            gm->Resume();
        } else if (inPlay) {
            gm->Pause();
        }
    }
    if (inPlay && !inPause && (Input::getKeyDown(cameraKey) || Input::getKeyDown(cameraPadKey))) gm->ChangeCamera();
}

}  // namespace game
