// The opening tour and the tutorial's steps on the run scene: seven seconds of shots ending in SkipCutScene,
// a tour started over by enabling it again, a short tour that still hands over; the tutorial's hides, shows
// and reorderings step by step, and the highlight found among the direct children only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "fixtures/run/RunScene.h"
#include "play/UiObjectsContainer.h"
#include "play/tutorial/StartingCutScene.h"
#include "play/tutorial/TutorialEventCallers.h"
#include "play/tutorial/TutorialLevelController.h"
#include "vehicle/InputManager.h"

using namespace engine;
using namespace game;

namespace {

// Runs the opening tour and the tutorial in simulated time and reads the outcome from which
// objects are active. The first fixture builds a tour from numbered shots and panels, starts it by
// activation and watches for the gameplay panel that marks the handover. The second builds a row
// of controls with a blocker among them, calls the tutorial's steps directly and checks hints,
// highlights and the order of the row. In both, components are set up while inactive, because
// activation starts their work.
class CutSceneTest : public runtest::RunScene {
protected:
    GameManager* g = nullptr;
    // Filled by tour in the order the shots are created, so an index here is the shot's number.
    // The lists are not cleared, so a test builds one tour.
    std::vector<GameObject*> cameras, panels;

    void SetUp() override {
        g = &open();
        // The run is ready for these tests once the manager has its vehicle. The gameplay panel is
        // hidden after that, so that its return can be taken as the sign of the handover.
        until([&] { return bool(g->vehicleTransform); }, 10);
        game::role<game::RunPanels>(*g).gameplayPanel->setActive(false);
    }

    // Returns the tour inactive, and the caller starts it by activating its object. The two counts
    // are separate so that a test can build lists of unequal length.
    StartingCutScene& tour(int cameraCount, int panelCount) {
        GameObject& o = *GameObject::create("CutScene");
        o.setActive(false);
        auto& t = o.addComponent<StartingCutScene>();
        for (int k = 0; k < cameraCount; ++k) {
            // Shots and panels are created active, so the tour itself has to hide those whose turn
            // it is not.
            cameras.push_back(GameObject::create("Shot" + std::to_string(k), &o.transform()));
            t.StartCutSceneCameras.emplace_back(cameras.back());
        }
        for (int k = 0; k < panelCount; ++k) {
            panels.push_back(GameObject::create("Panel" + std::to_string(k), &o.transform()));
            t.PanelsStartCutScene.emplace_back(panels.back());
        }
        return t;
    }

    // Gives the index of the active camera, or -1 if there is none. It also fails the test if a
    // second camera is active, or if the active one lacks its own panel.
    [[nodiscard]] int shownShot() const {
        int shot = -1;
        for (size_t k = 0; k < cameras.size(); ++k) {
            if (cameras[k]->activeSelf()) {
                EXPECT_EQ(shot, -1) << "two shots at once";
                shot = static_cast<int>(k);
                EXPECT_TRUE(k < panels.size() && panels[k]->activeSelf()) << "shot " << k << " without its panel";
            }
        }
        return shot;
    }
};

TEST_F(CutSceneTest, TheTourTakesSevenSecondsAndHandsOver) {
    StartingCutScene& t = tour(5, 5);
    t.gameObject().setActive(true);
    const int expected[] = {0, 1, 2, 3, 4};
    for (int k = 0; k < 5; ++k) {
        // The checks fall at 0.75, 2.25, 3.75, 5.25 and 6.75 s. The first four shots last 1.5 s
        // each, so these times are in the middle of them, and the last check is inside the final
        // shot, from 6 to 7 s.
        seconds(k == 0 ? 0.75f : 1.5f);
        EXPECT_EQ(shownShot(), expected[k]) << "at shot " << k;
    }
    seconds(0.2f);  // 6.95 s in: shot 4 lasts 1 s
    EXPECT_FALSE(game::role<game::RunPanels>(*g).gameplayPanel->activeSelf());
    // This reaches 7.05 s, just past the end; the check before it was just short of the end.
    seconds(0.1f);
    EXPECT_TRUE(game::role<game::RunPanels>(*g).gameplayPanel->activeSelf()) << "SkipCutScene after 7 s";
    EXPECT_FALSE(t.gameObject().activeSelf());
}

TEST_F(CutSceneTest, EnablingTheTourAgainStartsItOver) {
    StartingCutScene& t = tour(5, 5);
    t.gameObject().setActive(true);
    // Shot 2 runs from 3 to 4.5 s, so it is on screen at 3.2 s.
    seconds(3.2f);
    EXPECT_EQ(shownShot(), 2);
    t.gameObject().setActive(false);
    t.gameObject().setActive(true);
    seconds(0.1f);
    EXPECT_EQ(shownShot(), 0);
    // The new run is now 6.8 s old. The first run would have ended 3.8 s after the restart, so a
    // panel still hidden here shows that its schedule was dropped.
    seconds(6.7f);
    EXPECT_FALSE(game::role<game::RunPanels>(*g).gameplayPanel->activeSelf()) << "seven seconds from the new start";
    // At 7.1 s after the restart the handover has to be done.
    seconds(0.3f);
    EXPECT_TRUE(game::role<game::RunPanels>(*g).gameplayPanel->activeSelf());
}

TEST_F(CutSceneTest, AShortTourIsAContentErrorAndStillHandsOver) {
    Log::setCapture(true);
    StartingCutScene& t = tour(3, 5);
    t.gameObject().setActive(true);
    // Five seconds is less than a full tour, so the handover comes early when there are fewer
    // cameras than panels. The error has to name both counts.
    seconds(5);
    EXPECT_TRUE(Log::contains("3 cameras and 5 panels", LogLevel::Error));
    EXPECT_TRUE(game::role<game::RunPanels>(*g).gameplayPanel->activeSelf());
}

class TutorialTest : public runtest::RunScene {
protected:
    GameObject* controls = nullptr;
    GameObject *race = nullptr, *brake = nullptr, *left = nullptr, *right = nullptr, *nos = nullptr, *blocker = nullptr,
               *pause = nullptr, *reset = nullptr;
    TutorialLevelController* tutorial = nullptr;
    std::vector<GameObject*> glows;

    // Makes a button in the row, stores it in the given UI slot and gives it a hidden highlight.
    // Because slot is a reference, the UI container itself is filled.
    GameObject& control(const std::string& name, Ref<ui::Button>& slot) {
        GameObject& b = *GameObject::create(name, &controls->transform());
        slot = &b.addComponent<ui::Button>();
        GameObject& glow = *GameObject::create(TutorialLevelController::kGlow, &b.transform());
        // The name lets a highlight be found under its button, and the tag lets the highlights be
        // found together; the tests rely on both.
        glow.setTag(TutorialLevelController::kGlow);
        glow.setActive(false);
        glows.push_back(&glow);
        return b;
    }

    void SetUp() override {
        // Opens level zero, the level on which the nitro button ends the boost step.
        open(0);
        UiObjectsContainer& ui = *UiObjectsContainer::Instance();
        controls = GameObject::create("Controls");
        // The order of creation is the order in the row: Left, Right, Race, Brake, Nitro, Blocker,
        // Pause, Reset. Pause and Reset therefore start above the blocker, and the steps have to
        // move them below it.
        left = &control("Left", ui.leftBtn);
        right = &control("Right", ui.rightBtn);
        race = &control("Race", ui.raceBtn);
        brake = &control("Brake", ui.brakeBtn);
        nos = &control("Nitro", ui.nosBtn);
        blocker = GameObject::create("Blocker", &controls->transform());
        blocker->setActive(false);
        ui.blockerImage = blocker;
        pause = &control("Pause", ui.pauseBtn);
        reset = &control("Reset", ui.resetBtn);

        GameObject& level = *GameObject::create("Tutorial");
        level.setActive(false);
        tutorial = &level.addComponent<TutorialLevelController>();
        // Race has no such flag here, so it is the one button left showing when the tutorial
        // wakes.
        tutorial->hideRightControls = tutorial->hideLeftControls = tutorial->hideBrakeBtn = true;
        tutorial->hideBoostBtn = tutorial->hidePauseBtn = tutorial->hideResetBtn = true;
        for (auto* slot : {&tutorial->raceTapHere, &tutorial->brakeTapHere, &tutorial->rightTapHere,
                           &tutorial->leftTapHere, &tutorial->boostTapHere, &tutorial->resetTapHere,
                           &tutorial->continueScreen, &tutorial->backPickUp, &tutorial->rightPickUp,
                           &tutorial->leftPickUp, &tutorial->basicTutorialPickUp, &tutorial->boosterToPick}) {
            GameObject& o = *GameObject::create("Hint", &level.transform());
            o.setActive(false);
            *slot = &o;
        }
        // The brake step is expected to hide this pick-up, so it has to be visible beforehand; the
        // other pick-ups start hidden and are shown by the steps.
        tutorial->backPickUp->setActive(true);
        // Waking the tutorial hides the flagged buttons and lights the first highlight, so the
        // controls, flags and hints must be in place before this.
        level.setActive(true);
    }

    [[nodiscard]] std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (int i = 0; i < controls->transform().childCount(); ++i)
            names.push_back(controls->transform().child(i).gameObject().name());
        return names;
    }
    [[nodiscard]] static bool glowing(GameObject* button) {
        // The result is used without a null check, so this is meant for buttons made by control,
        // which gives them a highlight.
        return TutorialLevelController::ChildObjectWithName(button, TutorialLevelController::kGlow)
            ->gameObject()
            .activeSelf();
    }
    // The controls drawn above the blocker (and so the only ones that take a touch while it shows).
    [[nodiscard]] std::vector<std::string> aboveBlocker() const {
        std::vector<std::string> names = order();
        auto at = std::find(names.begin(), names.end(), "Blocker");
        // Relies on the blocker being in the row, which SetUp ensures; without it, the range would
        // start past the end.
        return {at + 1, names.end()};
    }
};

TEST_F(TutorialTest, OnCreationTheFlaggedButtonsHideAndGoIsHighlighted) {
    EXPECT_TRUE(race->activeSelf());
    for (GameObject* b : {left, right, brake, nos, pause, reset}) EXPECT_FALSE(b->activeSelf()) << b->name();
    EXPECT_TRUE(glowing(race));
}

// One card at a time: the opening dialog alone, then the drive hint once it is closed.
TEST_F(TutorialTest, SkipCutSceneShowsTheOpeningDialogAloneThenTheFirstHint) {
    GameManager::Instance()->SkipCutScene();
    const auto shown = [&] {
        std::vector<std::string> names;
        for (auto* hint :
             {&tutorial->raceTapHere, &tutorial->brakeTapHere, &tutorial->rightTapHere, &tutorial->leftTapHere,
              &tutorial->boostTapHere, &tutorial->resetTapHere, &tutorial->continueScreen}) {
            if ((*hint)->activeSelf()) names.push_back((*hint)->name());
        }
        return names;
    };
    const std::string dialog = tutorial->continueScreen->name(), drive = tutorial->raceTapHere->name();
    EXPECT_EQ(shown(), std::vector<std::string>{dialog});
    tutorial->ContinueBtnPressed();
    EXPECT_EQ(shown(), std::vector<std::string>{drive});
}

// The steps run in sequence on one scene, so each starts from the order and the visible hints that
// the previous one left.
TEST_F(TutorialTest, EachStepShowsHidesAndReordersItsControls) {
    tutorial->EnableBrakeControls();
    EXPECT_TRUE(brake->activeSelf());
    EXPECT_TRUE(glowing(brake));
    EXPECT_TRUE(tutorial->brakeTapHere->activeSelf());
    EXPECT_FALSE(tutorial->raceTapHere->activeSelf());
    // Pause and Reset started after the blocker and are gone from this list, so the step moved the
    // blocker past them and then put Brake on top.
    EXPECT_EQ(aboveBlocker(), std::vector<std::string>{"Brake"});
    EXPECT_FALSE(tutorial->backPickUp->activeSelf());
    EXPECT_TRUE(tutorial->rightPickUp->activeSelf());

    tutorial->EnableRightControls();
    EXPECT_TRUE(right->activeSelf());
    EXPECT_TRUE(glowing(right));
    EXPECT_FALSE(tutorial->brakeTapHere->activeSelf());
    EXPECT_TRUE(tutorial->rightTapHere->activeSelf());
    // Race and Brake are now above the blocker as well, so the player can drive while learning to
    // steer.
    EXPECT_EQ(aboveBlocker(), (std::vector<std::string>{"Race", "Brake", "Right"}));
    EXPECT_FALSE(tutorial->rightPickUp->activeSelf());
    EXPECT_TRUE(tutorial->leftPickUp->activeSelf());

    tutorial->EnableLeftControls();
    EXPECT_TRUE(left->activeSelf());
    EXPECT_TRUE(glowing(left));
    // Left takes the place of Right, which goes back below the blocker although it was raised in
    // the step before.
    EXPECT_EQ(aboveBlocker(), (std::vector<std::string>{"Race", "Brake", "Left"}));
    EXPECT_FALSE(tutorial->leftPickUp->activeSelf());
    EXPECT_TRUE(tutorial->basicTutorialPickUp->activeSelf());

    // The blocker is shown by hand, so the check that it goes away does not depend on what the
    // earlier steps did with it.
    blocker->setActive(true);
    tutorial->BasicTutorialCompleted();
    EXPECT_FALSE(blocker->activeSelf());
    for (GameObject* glow : glows) EXPECT_FALSE(glow->activeSelf()) << "every highlight goes by its tag";
    for (auto* hint :
         {&tutorial->rightTapHere, &tutorial->brakeTapHere, &tutorial->leftTapHere, &tutorial->basicTutorialPickUp})
        EXPECT_FALSE((*hint)->activeSelf());
    EXPECT_TRUE(tutorial->boosterToPick->activeSelf());

    tutorial->EnableBoostControls();
    EXPECT_TRUE(nos->activeSelf());
    EXPECT_TRUE(glowing(nos));
    EXPECT_TRUE(blocker->activeSelf());
    // Race, Brake and Left were above the blocker before this step; now Nitro alone is.
    EXPECT_EQ(aboveBlocker(), std::vector<std::string>{"Nitro"});
    EXPECT_TRUE(tutorial->boostTapHere->activeSelf());
}

TEST_F(TutorialTest, TheNitroButtonEndsTheBoostStepOnLevelZero) {
    tutorial->EnableBoostControls();
    // The drive hint is switched on by hand, since the boost step does not need it, to show that
    // the button press hides it too.
    tutorial->raceTapHere->setActive(true);
    // The press goes through the input manager as it would in play, and not through the tutorial,
    // so the link between the two is tested as well.
    InputManager::Instance()->IsNitrodown();
    EXPECT_FALSE(blocker->activeSelf());
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_FALSE(tutorial->boostTapHere->activeSelf());
    EXPECT_FALSE(tutorial->raceTapHere->activeSelf());
}

TEST_F(TutorialTest, TheHighlightIsTheFirstDirectChildOfItsName) {
    GameObject& button = *GameObject::create("Button");
    GameObject& holder = *GameObject::create("Holder", &button.transform());
    GameObject::create(TutorialLevelController::kGlow, &holder.transform());  // a grandchild: not searched
    // The literal has to equal kGlow, the name the children were created with, or this null result
    // would say nothing about the depth of the search.
    EXPECT_EQ(TutorialLevelController::ChildObjectWithName(&button, "GlowImage"), nullptr);
    GameObject& first = *GameObject::create(TutorialLevelController::kGlow, &button.transform());
    // A second child of the same name comes later in the child order, so the lookup must stop at
    // the earlier one.
    GameObject::create(TutorialLevelController::kGlow, &button.transform());
    EXPECT_EQ(TutorialLevelController::ChildObjectWithName(&button, "GlowImage"), &first.transform());
    EXPECT_EQ(TutorialLevelController::ChildObjectWithName(&button, "glowimage"), nullptr) << "exact names only";
    EXPECT_EQ(TutorialLevelController::ChildObjectWithName(nullptr, "GlowImage"), nullptr);
}

}  // namespace
