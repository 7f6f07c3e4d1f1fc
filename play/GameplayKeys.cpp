/*
 * Polls the key and pad bindings on each update and turns a press into the same calls on RunPanels
 * and RunLives that the on-screen buttons make. The panel state is sampled once at the top, so a
 * pause or resume made here does not alter the checks further down in the same call.
 */
#include "play/GameplayKeys.h"

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/RunLives.h"
#include "play/RunPanels.h"
#include "play/UiObjectsContainer.h"
#include "vehicle/InputManager.h"

namespace game {

void GameplayKeys::reflect(engine::TypeBuilder<GameplayKeys>& b) {
    b.field("pauseKey", &GameplayKeys::pauseKey)
        .field("cameraKey", &GameplayKeys::cameraKey)
        .field("pausePadKey", &GameplayKeys::pausePadKey)
        .field("cameraPadKey", &GameplayKeys::cameraPadKey)
        .field("resetKey", &GameplayKeys::resetKey)
        .field("resetPadKey", &GameplayKeys::resetPadKey);
}

void GameplayKeys::update() {
    RunPanels* panels = RunPanels::Instance();
    if (!panels) return;
    const bool inPlay = panels->playing();
    const bool inPause = panels->paused();
    using engine::Input;
    // Key and pad are joined with an or, so pressing both in one frame still toggles once.
    if (Input::getKeyDown(pauseKey) || Input::getKeyDown(pausePadKey)) {
        if (inPause) {
            panels->Resume();
        } else if (inPlay) {
            panels->Pause();
        }
    }
    if (inPlay && !inPause && (Input::getKeyDown(cameraKey) || Input::getKeyDown(cameraPadKey))) panels->ChangeCamera();
    if (inPlay && !inPause && (Input::getKeyDown(resetKey) || Input::getKeyDown(resetPadKey)) &&
        InputManager::playerDrives()) {
        const UiObjectsContainer* ui = UiObjectsContainer::Instance();
        const bool resetShown = ui && ui->resetBtn && ui->resetBtn->gameObject().activeInHierarchy();
        // Reason 0 marks the reset as voluntary: with no lives left ResetCar then returns without
        // failing the run.
        if (RunLives* lives = RunLives::Instance(); lives && resetShown) lives->ResetCar(0);
    }
}

}  // namespace game
