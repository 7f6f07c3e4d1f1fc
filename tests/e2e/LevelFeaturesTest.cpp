// What the game's content does with health, the opening tours, the tutorial and the action cameras, opened
// in the test process: the tutorial level from its tour through its steps, a shooting level's targets down
// to the last with the kill popup, the bar over the vehicle, and the tours and cameras of every level.
#include "E2eSupport.h"

#include <algorithm>

#include "camera/LookAtActionCameraToTargetedObject.h"
#include "core/GameEvent.h"
#include "engine/content/AssetDatabase.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Find.h"
#include "engine/ui/UiTestDriver.h"
#include "play/GameStateHandler.h"
#include "play/LevelInfo.h"
#include "play/UiObjectsContainer.h"
#include "play/course/OnTriggerReation.h"
#include "play/health/EnemyHealthManager.h"
#include "play/health/PlayerHealthManager.h"
#include "play/tutorial/StartingCutScene.h"
#include "play/tutorial/TutorialLevelController.h"

namespace e2e {
namespace {

using engine::GameObject;
using engine::ui::UiTestDriver;

// The channel is a GameEvent asset found by name in the loaded content, so a level must be open
// before this is called. Raising it lets a test play a tutorial step at once, without driving the
// vehicle to a pickup. The result is used without a null test, so the name must match an asset
// exactly.
void raise(const char* channel) { engine::AssetDatabase::current().get<game::GameEvent>(channel)->Raise(); }

// The controls drawn after the blocker, which alone take touches while it shows.
std::vector<std::string> aboveBlocker(const game::UiObjectsContainer& ui) {
    engine::Transform* parent = ui.blockerImage->transform().parent();
    std::vector<std::string> names;
    // Starts one past the blocker, so the blocker itself is not listed and the result is empty
    // when it is the last sibling. Names come back in sibling order, which the vectors in the
    // tests have to follow.
    for (int i = ui.blockerImage->transform().siblingIndex() + 1; i < parent->childCount(); ++i) {
        if (parent->child(i).gameObject().activeSelf()) names.push_back(parent->child(i).gameObject().name());
    }
    return names;
}

// The tutorial's hint cards that show, by name.
std::vector<std::string> hintsShown(const game::TutorialLevelController& t) {
    std::vector<std::string> names;
    // The order of this list is the order of the result, whatever the order in the scene. A test
    // that expects two hints at once must name them in this order, and a hint missing here could
    // stay on screen unnoticed.
    for (const auto* h : {&t.raceTapHere, &t.brakeTapHere, &t.rightTapHere, &t.leftTapHere, &t.boostTapHere,
                          &t.resetTapHere, &t.continueScreen}) {
        // Both the hint's own flag and its parents' count, so a hint under a switched-off parent
        // is left out too.
        if ((*h)->activeInHierarchy()) names.push_back((*h)->name());
    }
    return names;
}

// Works on a hidden hint as well, which lets the desktop test read all six prompts before their
// steps come. The hint needs a direct way to a child called Text that carries a Text component.
std::string hintText(const engine::Ref<GameObject>& hint) {
    return hint->transform().find("Text")->gameObject().getComponent<engine::ui::Text>()->text;
}

class LevelFeatures : public GameplayScene {
protected:
    // Level 0 on the desktop, run until its opening dialog shows.
    game::TutorialLevelController& tutorialAtItsDialog() {
        play(0, 0);
        auto* tutorial = engine::findObjectOfType<game::TutorialLevelController>();
        // A throw, because GoogleTest's ASSERT macros return without a value and cannot be used in
        // a function that returns a reference. GoogleTest catches the exception and reports it as
        // this test's failure. The EXPECT below is there for the same reason: after a timeout it
        // records the failure and still returns the tutorial.
        if (!tutorial) throw std::runtime_error("no TutorialLevelController on level 0");
        EXPECT_TRUE(until([&] { return tutorial->continueScreen->activeInHierarchy(); }, 10)) << "no dialog";
        return *tutorial;
    }
};

// As a phone, where the on-screen controls show.
TEST_F(LevelFeatures, TheTutorialOpensWithItsTourAndRevealsTheControlsOneByOne) {
    game::GameManager& g = play(0, 0, engine::Platform::Android);
    auto* tutorial = engine::findObjectOfType<game::TutorialLevelController>();
    ASSERT_NE(tutorial, nullptr);
    game::UiObjectsContainer& ui = *game::UiObjectsContainer::Instance();
    // The tour is still playing here, and GO is the one control of the seven already switched on.
    // The steps below bring back brake, right and left, and the end of the boost step brings back
    // pause.
    EXPECT_TRUE(ui.raceBtn->gameObject().activeSelf());
    for (auto* b : {&ui.brakeBtn, &ui.leftBtn, &ui.rightBtn, &ui.nosBtn, &ui.pauseBtn, &ui.resetBtn})
        EXPECT_FALSE((*b)->gameObject().activeSelf());
    ASSERT_TRUE(g.levelInfo->cutSceneCamera->gameObject().activeSelf()) << "the tour plays";
    EXPECT_FALSE(tutorial->continueScreen->activeSelf());
    EXPECT_TRUE(until([&] { return tutorial->continueScreen->activeSelf(); }, 8)) << "shown by SkipCutScene";
    EXPECT_FALSE(g.levelInfo->cutSceneCamera->gameObject().activeSelf());
    EXPECT_EQ(hintsShown(*tutorial), std::vector<std::string>{"ContinueScreen"}) << "the dialog alone";
    EXPECT_FALSE(tutorial->rightPickUp->activeSelf()) << "later pickups wait for their steps";
    EXPECT_EQ(hintText(tutorial->raceTapHere), "Hold GO to drive") << "a phone's words";

    UiTestDriver driver(engine());
    EXPECT_TRUE(driver.clickPath("Level0(Clone)/TutorialController/Hints/ContinueScreen/Continue").reachedTarget());
    EXPECT_EQ(hintsShown(*tutorial), std::vector<std::string>{"RaceTapHere"}) << "the first step's hint";

    // Each raise stands for a pickup reached on the road. No frames run between a raise and its
    // checks, so the controller has to swap the hint and switch on the new control inside the
    // raise itself.
    raise("TutorialBackPicked");
    EXPECT_EQ(hintsShown(*tutorial), std::vector<std::string>{"BrakeTapHere"});
    EXPECT_TRUE(ui.brakeBtn->gameObject().activeSelf());
    EXPECT_TRUE(tutorial->rightPickUp->activeSelf());
    raise("TutorialRightPicked");
    EXPECT_EQ(hintsShown(*tutorial), std::vector<std::string>{"RightTapHere"});
    EXPECT_TRUE(ui.rightBtn->gameObject().activeSelf());
    raise("TutorialLeftPicked");
    EXPECT_EQ(hintsShown(*tutorial), std::vector<std::string>{"LeftTapHere"});
    EXPECT_TRUE(ui.leftBtn->gameObject().activeSelf());
    // Switched on by hand so that the next two checks can look at the drawing order. Race, Brake
    // and Left lie above the blocker during the left step; Right is active since the step before,
    // yet it is missing from the list because it lies below.
    ui.blockerImage->setActive(true);
    EXPECT_EQ(aboveBlocker(ui), (std::vector<std::string>{"Race", "Brake", "Left"}));
    // Behind the blocker the right button takes no touch.
    EXPECT_FALSE(driver.clickPath("Canvas/Gameplay/Controls/Right").reachedTarget());
    raise("TutorialBasicPicked");
    // The blocker was put up by the test a few lines above, so finding it off shows that the end
    // of the basic steps clears it.
    EXPECT_FALSE(ui.blockerImage->activeSelf());
    EXPECT_TRUE(tutorial->boosterToPick->activeSelf());
    raise("BoostPicked");
    EXPECT_TRUE(tutorial->boostTapHere->activeSelf());
    // The boost step narrows the touches to a single control: Nitro has moved above the blocker,
    // and the three controls listed earlier are no longer there.
    EXPECT_EQ(aboveBlocker(ui), std::vector<std::string>{"Nitro"});
    EXPECT_TRUE(driver.clickPath("Canvas/Gameplay/Controls/Nitro").reachedTarget()) << "the highlighted button";
    EXPECT_FALSE(ui.blockerImage->activeSelf());
    EXPECT_FALSE(tutorial->boostTapHere->activeSelf());
    EXPECT_TRUE(ui.pauseBtn->gameObject().activeSelf());
}

// The desktop hides the on-screen controls; its prompts name the keys, and the nitro key ends the boost step.
TEST_F(LevelFeatures, OnTheDesktopTheTutorialNamesTheKeysAndTheNitroKeyEndsTheBoostStep) {
    play(0, 0);
    auto* tutorial = engine::findObjectOfType<game::TutorialLevelController>();
    ASSERT_NE(tutorial, nullptr);
    const std::pair<const engine::Ref<GameObject>*, const char*> words[] = {
        {&tutorial->raceTapHere, "Hold W or Up to drive"},
        {&tutorial->brakeTapHere, "S or Down brakes, then reverses"},
        {&tutorial->rightTapHere, "D or Right steers right"},
        {&tutorial->leftTapHere, "A or Left steers left"},
        {&tutorial->boostTapHere, "Press N for a boost"},
        {&tutorial->resetTapHere, "RETURN: back to the last checkpoint"}};
    for (const auto& [hint, text] : words) EXPECT_EQ(hintText(*hint), text) << "the desktop names the keys";
    // The dialog is not dismissed and the back, right and left steps are skipped. The boost step
    // needs just these two channels, raised in this order.
    raise("TutorialBasicPicked");
    raise("BoostPicked");
    ASSERT_TRUE(tutorial->boostTapHere->activeSelf());
    // The key stays down for two frames so that an update sees it before the release. The step
    // must end through the input system here, as there is no on-screen button to click.
    engine().input().feedKey(engine::KeyCode::N, true);
    frames(2);
    engine().input().feedKey(engine::KeyCode::N, false);
    EXPECT_FALSE(tutorial->boostTapHere->activeSelf());
    EXPECT_TRUE(game::UiObjectsContainer::Instance()->pauseBtn->gameObject().activeSelf());
}

// Esc during the opening dialog: the pause panel stands alone and its buttons take clicks; resuming brings
// the dialog back.
TEST_F(LevelFeatures, PausingOverTheTutorialsDialogShowsThePausePanelAloneAndItsButtonsWork) {
    game::TutorialLevelController& tutorial = tutorialAtItsDialog();
    // Press and release each get a frame of their own, so the game sees one complete key stroke.
    // Fed again without a release between, the key would count as still held.
    engine().input().feedKey(engine::KeyCode::Escape, true);
    frames(1);
    engine().input().feedKey(engine::KeyCode::Escape, false);
    frames(1);
    ASSERT_TRUE(UiTestDriver::find("Canvas/Pause")->activeInHierarchy());
    EXPECT_EQ(hintsShown(tutorial), std::vector<std::string>{}) << "drawn over PAUSED";
    UiTestDriver driver(engine());
    EXPECT_TRUE(driver.clickPath("Canvas/Pause/Resume").reachedTarget());
    frames(1);
    EXPECT_EQ(hintsShown(tutorial), std::vector<std::string>{"ContinueScreen"}) << "the dialog comes back";
}

TEST_F(LevelFeatures, HomeCanBeClickedOnThePauseOverTheTutorialsDialog) {
    tutorialAtItsDialog();
    engine().input().feedKey(engine::KeyCode::Escape, true);
    frames(1);
    engine().input().feedKey(engine::KeyCode::Escape, false);
    frames(1);
    UiTestDriver driver(engine());
    driver.clickPath("Canvas/Pause/Home");  // its scene goes with the click, so the result's handles are empty
    // The scene change takes effect as a frame ends, so the active scene's name is read after one
    // has run.
    frames(1);
    EXPECT_EQ(engine().scenes().activeScene().name(), "menu");
}

// No hint is left standing at the finish, where the end panels and the rate prompt come.
TEST_F(LevelFeatures, TheTutorialsHintsGoAtTheFinish) {
    game::TutorialLevelController& tutorial = tutorialAtItsDialog();
    // Calls the Continue button's handler directly to get past the dialog, since the click itself
    // is covered by the phone test. The two raises then leave the tutorial in the middle of a
    // step, with a hint on screen for the finish to remove.
    tutorial.ContinueBtnPressed();
    raise("TutorialBackPicked");
    raise("TutorialRightPicked");
    ASSERT_EQ(hintsShown(tutorial), std::vector<std::string>{"RightTapHere"});
    // The hints are checked straight after this call with no frame in between, so they have to go
    // within MissionComplete and not in a later update.
    game::GameManager::Instance()->MissionComplete();
    EXPECT_EQ(hintsShown(tutorial), std::vector<std::string>{});
    raise("TutorialLeftPicked");  // a step driven through after the finish shows nothing either
    // The end panel comes some time after the finish, so the hints are checked once more when it
    // is up: nothing on the way there may have brought one back.
    ASSERT_TRUE(until([] { return UiTestDriver::find("Canvas/Complete")->activeInHierarchy(); }, 12));
    EXPECT_EQ(hintsShown(tutorial), std::vector<std::string>{});
}

TEST_F(LevelFeatures, ShotTargetsFallAndCountDownToZeroWithThePopup) {
    game::GameManager& g = play(2, 0);
    game::GameStateHandler& state = *game::GameStateHandler::Instance();
    ASSERT_EQ(state.EnemiesToKill(), 4);
    raise("ShootingStart");
    std::vector<game::EnemyHealthManager*> targets = engine::findObjectsOfType<game::EnemyHealthManager>();
    ASSERT_EQ(targets.size(), 4u);
    GameObject& popup = *UiTestDriver::find("Canvas/Gameplay/KillPopup");
    int shown = 0;
    for (game::EnemyHealthManager* t : targets) {
        while (!t->isDead) t->ApplyDamage(platform::DamageRecord{10, g.vehicleObj.get()});
        // The bool adds 0 or 1, so the total reaches 4 when the popup was up right after each of
        // the four kills. The count beside it is compared with the handler's own number at the
        // same moment, before a frame runs.
        shown += popup.activeSelf();
        EXPECT_EQ(UiTestDriver::find("Canvas/Gameplay/KillPopup/Count")->getComponent<engine::ui::Text>()->text,
                  std::to_string(state.EnemiesKilled()));
        frames(10);
    }
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(state.EnemiesToKill(), 0);
    EXPECT_EQ(UiTestDriver::find("Canvas/Gameplay/Targets/ToKill")->getComponent<engine::ui::Text>()->text, "0");
    EXPECT_TRUE(until([&] { return !popup.activeSelf(); }, 2)) << "the popup switches itself off";
}

TEST_F(LevelFeatures, TheVehicleCarriesItsHealthBar) {
    game::GameManager& g = play(3, 12);
    auto* health = g.vehicleObj->getComponent<game::PlayerHealthManager>();
    ASSERT_NE(health, nullptr);
    ASSERT_TRUE(health->healthCanvasInstance);
    // The bar must be a child of the vehicle itself, or it would stay behind when the vehicle
    // moves.
    EXPECT_EQ(health->healthCanvasInstance->transform().parent(), &g.vehicleObj->transform());
    GameObject& bar = health->healthCanvasInstance->transform().find("Canvas")->gameObject();
    frames(70);
    EXPECT_FALSE(bar.activeSelf());
    health->ApplyDamage(50, 1);
    EXPECT_TRUE(bar.activeSelf()) << "shown by the vehicle's damage channel";
    // A fill of 0.75 after one hit of 50 means that 50 is a quarter of full health: 1 - 50 / 200 =
    // 0.75. Changing the vehicle's health in the content changes this number.
    EXPECT_FLOAT_EQ(health->healthFillerBar->fillAmount, 0.75f);
    frames(70);
    EXPECT_FALSE(bar.activeSelf());
}

TEST_F(LevelFeatures, ToursHaveFiveShotsAndEveryFlightHasItsActionCamera) {
    for (int level = 0; level < 20; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        game::GameManager& g = play(level, 0);
        if (g.levelInfo->doesDependOnCutScene) {
            auto* tour = g.levelInfo->cutSceneCamera->getComponent<game::StartingCutScene>();
            // A failed ASSERT leaves the whole test, so the levels after this one go unchecked in
            // that run. The EXPECTs let the loop go on, and the trace above puts the level's
            // number into each failure.
            ASSERT_NE(tour, nullptr);
            EXPECT_EQ(tour->StartCutSceneCameras.size(), 5u);
            EXPECT_EQ(tour->PanelsStartCutScene.size(), 5u);
        }
        const auto cameras = engine::findObjectsOfType<game::LookAtActionCameraToTargetedObject>(true);
        const auto triggers = engine::findObjectsOfType<game::OnTriggerReation>(true);
        // Two actions start a flight, one with a target position and one with a rotation as well.
        // The result is cast because count_if returns a signed number while size() is unsigned.
        const auto flights = static_cast<size_t>(std::count_if(triggers.begin(), triggers.end(), [](auto* t) {
            return t->action == game::OnTriggerReation::Action::AssignTargetPosition ||
                   t->action == game::OnTriggerReation::Action::AssignTargetPositionAndRotation;
        }));
        // Compares totals alone: it notices a flight without a camera or a camera too many, but
        // not which trigger belongs to which camera.
        EXPECT_EQ(cameras.size(), flights);
    }
}

}  // namespace
}  // namespace e2e
