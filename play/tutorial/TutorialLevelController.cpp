/*
 * Moves the player through the tutorial in steps called by the names registered in reflect. The
 * brake, right and left steps swap the hint card, reveal and highlight a button, and replace their
 * own pickup with the next one; the basic part then closes and the boost step opens. What can be
 * touched is decided by sibling order: the blocker is moved to the end, then the buttons that must
 * stay usable are moved after it. The buttons belong to the shared UiObjectsContainer, while
 * ended_ shuts off the steps from the brake on once the run has finished or failed.
 */
#include "play/tutorial/TutorialLevelController.h"

#include "core/Required.h"
#include "core/RunEvents.h"
#include "data/RunSession.h"
#include "engine/base/Application.h"
#include "engine/frame/Engine.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/ui/Button.h"
#include "play/GameManager.h"
#include "play/RunPanels.h"
#include "play/UiObjectsContainer.h"
#include "vehicle/nitro/VehicleNitro1.h"

namespace game {

namespace {

UiObjectsContainer& ui() { return required(UiObjectsContainer::Instance(), "UiObjectsContainer"); }

engine::GameObject& objectOf(const engine::Ref<engine::ui::Button>& button, const char* what) {
    return required(button.get(), what).gameObject();
}

void show(const engine::Ref<engine::GameObject>& o, bool active) {
    required(o.get(), "tutorial object").setActive(active);
}

void highlight(engine::GameObject& button) {
    // The glow is optional: a button without such a child is left as it is.
    if (engine::Transform* glow = TutorialLevelController::ChildObjectWithName(&button, TutorialLevelController::kGlow))
        glow->gameObject().setActive(true);
}

// Being last among its siblings puts an object in front, so with several calls in a row the latest
// one ends on top.
void toFront(engine::GameObject& o) { o.transform().setAsLastSibling(); }

}  // namespace

void TutorialLevelController::reflect(engine::TypeBuilder<TutorialLevelController>& b) {
    using T = TutorialLevelController;
    // The op entries make the steps callable by name; EndBoostStep is not among them and is called
    // directly, as update does.
    b.field("hideRightControls", &T::hideRightControls)
        .field("hideLeftControls", &T::hideLeftControls)
        .field("hideRaceBtn", &T::hideRaceBtn)
        .field("hideBrakeBtn", &T::hideBrakeBtn)
        .field("hideBoostBtn", &T::hideBoostBtn)
        .field("hidePauseBtn", &T::hidePauseBtn)
        .field("hideResetBtn", &T::hideResetBtn)
        .field("raceTapHere", &T::raceTapHere)
        .field("brakeTapHere", &T::brakeTapHere)
        .field("rightTapHere", &T::rightTapHere)
        .field("leftTapHere", &T::leftTapHere)
        .field("boostTapHere", &T::boostTapHere)
        .field("resetTapHere", &T::resetTapHere)
        .field("continueScreen", &T::continueScreen)
        .field("backPickUp", &T::backPickUp)
        .field("rightPickUp", &T::rightPickUp)
        .field("leftPickUp", &T::leftPickUp)
        .field("basicTutorialPickUp", &T::basicTutorialPickUp)
        .field("boosterToPick", &T::boosterToPick)
        .op("ContinueBtnPressed", &T::ContinueBtnPressed)
        .op("EnableBrakeControls", &T::EnableBrakeControls)
        .op("EnableRightControls", &T::EnableRightControls)
        .op("EnableLeftControls", &T::EnableLeftControls)
        .op("BasicTutorialCompleted", &T::BasicTutorialCompleted)
        .op("EnableBoostControls", &T::EnableBoostControls);
}

engine::Transform* TutorialLevelController::ChildObjectWithName(engine::GameObject* targetObject,
                                                                const std::string& name) {
    // A null target gives the same answer as a missing child, so callers have one result to test.
    if (!targetObject) return nullptr;
    engine::Transform& t = targetObject->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        if (t.child(i).gameObject().name() == name) return &t.child(i);
    }
    return nullptr;
}

void TutorialLevelController::awake() {
    hideFlagged();
    // No later step highlights the race button, so its glow is switched on here, even when
    // hideRaceBtn has just hidden the button itself.
    highlight(objectOf(ui().raceBtn, "raceBtn"));
    // At the finish or a failure the hints go: they would stand over the end panels and the rate prompt.
    RunEvents& events = runSessions().events();
    events.connect<LevelCompleted>(*this, [this](const LevelCompleted&) { hideHints(); });
    events.connect<LevelFailed>(*this, [this](const LevelFailed&) { hideHints(); });
}

// Returns the addresses of the members, so callers pick out one card by comparing pointers. A card
// added here is at once covered by the opening dialog, the first step, the pause and the end of
// the run.
std::vector<const engine::Ref<engine::GameObject>*> TutorialLevelController::hintCards() {
    return {&raceTapHere, &brakeTapHere, &rightTapHere, &leftTapHere, &boostTapHere, &resetTapHere, &continueScreen};
}

void TutorialLevelController::hideHints() {
    ended_ = true;
    // If the run ends while cards are held for a pause, forgetting them keeps lateUpdate from
    // showing them again on resume.
    heldForPause_.clear();
    for (const auto* o : hintCards()) {
        if (*o) (*o)->setActive(false);
    }
}

// Only continueScreen matches its own address, so it goes on and the other six cards go off. All
// seven must be assigned, because show requires its object.
void TutorialLevelController::showOpeningDialog() {
    // The dialog alone: the hints come one at a time, each with its step.
    for (const auto* o : hintCards()) show(*o, o == &continueScreen);
}

// Static, so a caller needs no controller at hand. The blocker and the pause button are required,
// but the hints are touched only if a controller is found in the scene.
void TutorialLevelController::EndBoostStep() {
    UiObjectsContainer& u = ui();
    required(u.blockerImage.get(), "blockerImage").setActive(false);
    objectOf(u.pauseBtn, "pauseBtn").setActive(true);
    if (TutorialLevelController* tutorial = engine::findObjectOfType<TutorialLevelController>()) {
        if (tutorial->boostTapHere) tutorial->boostTapHere->setActive(false);
        if (tutorial->raceTapHere) tutorial->raceTapHere->setActive(false);
    }
}

void TutorialLevelController::update() {
    // On the desktop the nitro key does what the nitro button does on a phone.
    if (!boostTapHere || !boostTapHere->activeSelf()) return;
    if (engine::Engine::current().application().platform() != engine::Platform::Desktop) return;
    // The active boost card marks the step as open. EndBoostStep hides that card, so the key ends
    // the step once, and a card hidden by the pause does not react to it.
    const VehicleNitro1* nitro = engine::findObjectOfType<VehicleNitro1>();
    if (VehicleNitro1::pressed(nitro)) EndBoostStep();
}

void TutorialLevelController::lateUpdate() {
    // The pause panel stands under the hints' canvas: they step aside while it shows, so that it can be
    // read and clicked, and come back as they were.
    const RunPanels* panels = RunPanels::Instance();
    const bool paused = panels && panels->paused();
    // An empty list means nothing is held yet, so paused frames keep scanning until a card is
    // found; from then on the list stays as it is until resume.
    if (paused && heldForPause_.empty() && !ended_) {
        for (const auto* o : hintCards()) {
            if (*o && (*o)->activeSelf()) {
                // Only cards that were active are recorded: if just brakeTapHere was showing,
                // resume brings back that one and not the other six.
                heldForPause_.emplace_back(o->get());
                (*o)->setActive(false);
            }
        }
    } else if (!paused && !heldForPause_.empty()) {
        for (const auto& o : heldForPause_) {
            if (o) o->setActive(true);
        }
        // Emptying the list lets the next pause take its own record.
        heldForPause_.clear();
    }
    // Runs once only: repeating the hides on later frames would take away buttons that the steps
    // have since revealed.
    if (hidesHeld_) return;
    // The steering switch shows its buttons on its first frame, after this hid them; hidden again here,
    // at the end of that frame, they wait for their steps.
    hidesHeld_ = true;
    hideFlagged();
}

void TutorialLevelController::hideFlagged() {
    UiObjectsContainer& u = ui();
    // Pairs each flag with the container's reference to its button. A false flag leaves the button
    // in whatever state it has, and the button need only be assigned when its flag is set.
    const std::pair<bool, const engine::Ref<engine::ui::Button>*> hides[] = {
        {hideRightControls, &u.rightBtn}, {hideLeftControls, &u.leftBtn}, {hideBoostBtn, &u.nosBtn},
        {hideRaceBtn, &u.raceBtn},        {hideBrakeBtn, &u.brakeBtn},    {hidePauseBtn, &u.pauseBtn},
        {hideResetBtn, &u.resetBtn}};
    for (const auto& [hide, button] : hides) {
        if (hide) objectOf(*button, "tutorial button").setActive(false);
    }
}

void TutorialLevelController::ContinueBtnPressed() {
    // The first step's hint: drive.
    for (const auto* o : hintCards()) show(*o, o == &raceTapHere);
    // Without a GameManager the hint still changes, but control is not handed over.
    if (GameManager* g = GameManager::Instance()) g->GiveControl();
}

void TutorialLevelController::EnableBrakeControls() {
    if (ended_) return;  // the run is over: no step after the finish
    UiObjectsContainer& u = ui();
    // Looked up before anything changes, so the check for a missing button comes ahead of the
    // step's first effect.
    engine::GameObject& brake = objectOf(u.brakeBtn, "brakeBtn");
    show(raceTapHere, false);
    show(brakeTapHere, true);
    brake.setActive(true);
    highlight(brake);
    // The order matters: the blocker goes last, then the brake goes after it. The race button is
    // not moved, so among siblings it is now behind the blocker and the brake is the one to press.
    toFront(required(u.blockerImage.get(), "blockerImage"));
    toFront(brake);
    show(backPickUp, false);
    show(rightPickUp, true);
}

void TutorialLevelController::EnableRightControls() {
    if (ended_) return;  // the run is over: no step after the finish
    UiObjectsContainer& u = ui();
    engine::GameObject& right = objectOf(u.rightBtn, "rightBtn");
    show(brakeTapHere, false);
    show(rightTapHere, true);
    // Ends in the order blocker, race, brake, right, which gives the player driving and braking
    // back together with the new button.
    toFront(required(u.blockerImage.get(), "blockerImage"));
    toFront(objectOf(u.raceBtn, "raceBtn"));
    toFront(objectOf(u.brakeBtn, "brakeBtn"));
    right.setActive(true);
    highlight(right);
    toFront(right);
    show(rightPickUp, false);
    show(leftPickUp, true);
}

void TutorialLevelController::EnableLeftControls() {
    if (ended_) return;  // the run is over: no step after the finish
    UiObjectsContainer& u = ui();
    engine::GameObject& left = objectOf(u.leftBtn, "leftBtn");
    show(rightTapHere, false);
    show(leftTapHere, true);
    // Ends in the order blocker, race, brake, left. The right button is not moved, so it falls
    // behind the blocker and only left steering is open in this step.
    toFront(required(u.blockerImage.get(), "blockerImage"));
    toFront(objectOf(u.raceBtn, "raceBtn"));
    toFront(objectOf(u.brakeBtn, "brakeBtn"));
    left.setActive(true);
    highlight(left);
    toFront(left);
    show(leftPickUp, false);
    show(basicTutorialPickUp, true);
}

void TutorialLevelController::BasicTutorialCompleted() {
    if (ended_) return;  // the run is over: no step after the finish
    // With the blocker inactive the sibling order no longer matters, and the buttons shown so far
    // can all be touched.
    show(ui().blockerImage, false);
    for (const auto* o : {&rightTapHere, &brakeTapHere, &leftTapHere, &basicTutorialPickUp}) show(*o, false);
    // Here kGlow is used as a tag, while highlight looks for it as a child's name, so a glow
    // object needs both to be switched on and off again.
    for (engine::GameObject* glow : engine::findGameObjectsWithTag(kGlow)) glow->setActive(false);
    show(boosterToPick, true);
}

void TutorialLevelController::EnableBoostControls() {
    if (ended_) return;  // the run is over: no step after the finish
    UiObjectsContainer& u = ui();
    engine::GameObject& nos = objectOf(u.nosBtn, "nosBtn");
    engine::GameObject& blocker = required(u.blockerImage.get(), "blockerImage");
    nos.setActive(true);
    highlight(nos);
    // BasicTutorialCompleted switched the blocker off, so it has to be activated again as well as
    // reordered. Only the nitro button is then moved in front of it; driving, braking and steering
    // stay behind until EndBoostStep removes the blocker.
    blocker.setActive(true);
    toFront(blocker);
    toFront(nos);
    show(boostTapHere, true);
}

}  // namespace game
