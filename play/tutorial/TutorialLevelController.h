#pragma once
// The tutorial level (index 0): controls hidden at the start are revealed one by one as the player drives
// through the tutorial pickups; each step highlights the new button (its "GlowImage" child) and brings it
// in front of the blocker image, which takes the touches meant for the buttons behind it. One hint shows at
// a time; the pause panel and the end of the run hide them (the pause gives them back on resume).

#include <string>
#include <vector>

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class TutorialLevelController : public engine::Behaviour {
public:
    bool hideRightControls = false, hideLeftControls = false, hideRaceBtn = false, hideBrakeBtn = false,
         hideBoostBtn = false, hidePauseBtn = false, hideResetBtn = false;
    engine::Ref<engine::GameObject> raceTapHere, brakeTapHere, rightTapHere, leftTapHere, boostTapHere, resetTapHere;
    engine::Ref<engine::GameObject> continueScreen;
    engine::Ref<engine::GameObject> backPickUp, rightPickUp, leftPickUp, basicTutorialPickUp, boosterToPick;

    static constexpr const char* kGlow = "GlowImage";

    static void reflect(engine::TypeBuilder<TutorialLevelController>& b);

    // The opening dialog, over the course before the player drives.
    void showOpeningDialog();
    void ContinueBtnPressed();
    void EnableBrakeControls();
    void EnableRightControls();
    void EnableLeftControls();
    void BasicTutorialCompleted();
    void EnableBoostControls();
    // The boost step is done (the nitro button, or the nitro key on the desktop, where the on-screen
    // controls are hidden): the blocker goes, the pause button shows, and the boost and race hints go.
    static void EndBoostStep();
    // The first direct child of targetObject named exactly `name`; grandchildren are not searched.
    [[nodiscard]] static engine::Transform* ChildObjectWithName(engine::GameObject* targetObject,
                                                                const std::string& name);

protected:
    void awake() override;
    void update() override;
    void lateUpdate() override;

private:
    void hideFlagged();
    void hideHints();
    [[nodiscard]] std::vector<const engine::Ref<engine::GameObject>*> hintCards();
    bool hidesHeld_ = false;                                     // the hides were applied again after the first frame
    bool ended_ = false;                                         // the run has ended: no hint shows again
    std::vector<engine::Ref<engine::GameObject>> heldForPause_;  // the hints the pause panel hid
};

}  // namespace game
