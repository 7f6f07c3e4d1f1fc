#include "play/GameplayKeys.h"

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/RunPanels.h"

namespace game {

void GameplayKeys::reflect(engine::TypeBuilder<GameplayKeys>& b) {
    b.field("pauseKey", &GameplayKeys::pauseKey)
        .field("cameraKey", &GameplayKeys::cameraKey)
        .field("pausePadKey", &GameplayKeys::pausePadKey)
        .field("cameraPadKey", &GameplayKeys::cameraPadKey);
}

void GameplayKeys::update() {
    RunPanels* panels = RunPanels::Instance();
    if (!panels) return;
    const bool inPlay = panels->playing();
    const bool inPause = panels->paused();
    using engine::Input;
    if (Input::getKeyDown(pauseKey) || Input::getKeyDown(pausePadKey)) {
        if (inPause) {
            panels->Resume();
        } else if (inPlay) {
            panels->Pause();
        }
    }
    if (inPlay && !inPause && (Input::getKeyDown(cameraKey) || Input::getKeyDown(cameraPadKey))) panels->ChangeCamera();
}

}  // namespace game
