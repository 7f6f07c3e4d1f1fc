// The action camera on the run scene: detached and in action mode while on, its timer started over by a
// second call, a target that goes ending it, the approach that stops within reach of the target, and the
// parent it returns under after being switched off from outside. The billboard canvas faces the camera.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "camera/LookAtActionCameraToTargetedObject.h"
#include "camera/LookAtCamera_Canvas.h"
#include "engine/render/Camera.h"
#include "fixtures/run/RunScene.h"
#include "platform/camera/LookAtConstraint.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"

using namespace engine;
using namespace game;

namespace {

class ActionCameraTest : public runtest::RunScene {
protected:
    GameManager* g = nullptr;
    GameObject* holder = nullptr;
    GameObject* target = nullptr;
    LookAtActionCameraToTargetedObject* cam = nullptr;

    void SetUp() override {
        g = &open();
        until([&] { return bool(g->vehicleTransform); }, 10);
        target = GameObject::create("Target");
        target->transform().setPosition({0, 0, 100});
        GameObjectsContainer::Instance()->targetForActionCamera = target;
        holder = GameObject::create("Stunt");
        holder->transform().setPosition({0, 0, 40});
        GameObject& o = *GameObject::create("ActionCamera", &holder->transform());
        o.setActive(false);
        o.transform().setLocalPosition({10, 5, 0});
        o.addComponent<Camera>();
        cam = &o.addComponent<LookAtActionCameraToTargetedObject>();
    }
    // Switches the camera on and lifts the slow motion it asks for, so that the frames count game time.
    void switchOn() {
        cam->gameObject().setActive(true);
        Time::setTimeScale(1);
    }
    [[nodiscard]] bool actionMode() const { return GameStateHandler::Instance()->IsInActionMode(); }
};

TEST_F(ActionCameraTest, OnItLeavesItsParentAndHoldsActionMode) {
    cam->gameObject().setActive(true);
    EXPECT_TRUE(actionMode());
    EXPECT_EQ(cam->transform().parent(), nullptr);
    EXPECT_EQ(cam->initialParent.get(), &holder->transform());
    EXPECT_LT(Time::timeScale(), 1) << "slow motion";
    const Vec3 look = glm::normalize(target->transform().position() - cam->transform().position());
    EXPECT_GT(glm::dot(cam->transform().forward(), look), 0.999f);
}

TEST_F(ActionCameraTest, ASecondTimerCallKeepsItOnForItsTimeAfterThatCall) {
    switchOn();
    cam->CheckForCoroutineStack();
    seconds(2);
    cam->CheckForCoroutineStack();
    seconds(2.9f);
    EXPECT_TRUE(cam->gameObject().activeSelf()) << "4.9 s after the first call";
    seconds(0.2f);
    EXPECT_FALSE(cam->gameObject().activeSelf());
    EXPECT_FALSE(actionMode());
    EXPECT_EQ(cam->transform().parent(), &holder->transform()) << "back under its parent";
}

TEST_F(ActionCameraTest, ATargetThatGoesEndsActionModeInTheNextFrame) {
    switchOn();
    frames(2);
    destroy(target);
    frames(1);  // the target goes at the end of this frame
    frames(1);
    EXPECT_FALSE(actionMode());
    EXPECT_FALSE(cam->gameObject().activeSelf());
    EXPECT_EQ(cam->transform().parent(), &holder->transform());
}

// The approach aims beside and above the target, so from afar it ends there, not at the target; from
// within reach it does not move at all.
TEST_F(ActionCameraTest, TheApproachAimsBesideTheTargetAndStopsWithinReach) {
    cam->actionCameraTime = 100;
    switchOn();
    const Vec3 goal = target->transform().position();
    seconds(20);
    const Vec3 aim = goal + LookAtActionCameraToTargetedObject::kApproachOffset;
    EXPECT_LT(glm::distance(cam->transform().position(), aim), 0.5f);
    EXPECT_GT(glm::distance(cam->transform().position(), goal), cam->distanceWithTarget);

    cam->transform().setPosition(goal + Vec3(0, 3, -4));  // 5 units away
    frames(30);
    EXPECT_EQ(cam->transform().position(), goal + Vec3(0, 3, -4));
    const Vec3 look = glm::normalize(goal - cam->transform().position());
    EXPECT_GT(glm::dot(cam->transform().forward(), look), 0.99f) << "it still turns to the target";
}

TEST_F(ActionCameraTest, SwitchedOffFromOutsideItReturnsUnderItsParentWhenEnabledAgain) {
    switchOn();
    seconds(0.5f);
    cam->gameObject().setActive(false);  // detached, and off without its timer
    EXPECT_FALSE(actionMode());
    switchOn();
    EXPECT_EQ(cam->initialParent.get(), &holder->transform());
    cam->CheckForCoroutineStack();
    seconds(3.1f);
    EXPECT_EQ(cam->transform().parent(), &holder->transform());
    switchOn();  // starts again from where it sits under its parent
    EXPECT_LT(glm::distance(cam->transform().position(), holder->transform().position() + Vec3(10, 5, 0)), 1e-4f);
}

TEST_F(ActionCameraTest, AssignPlayerPointsItsConstraintAtTheVehicle) {
    GameObject& o = *GameObject::create("PlayerCam");
    o.setActive(false);
    auto& constraint = o.addComponent<platform::LookAtConstraint>();
    o.addComponent<AssignPlayerToActionCamera>();
    o.setActive(true);
    ASSERT_FALSE(constraint.sources.empty());
    EXPECT_EQ(constraint.getSource(0).sourceTransform.get(), &g->vehicleObj->transform());
    EXPECT_FLOAT_EQ(constraint.getSource(0).weight, 1);
}

TEST_F(ActionCameraTest, TheBillboardTurnsItsFaceToTheGameplayCamera) {
    GameObject& panel = *GameObject::create("HealthBar");
    panel.transform().setPosition({5, 2, 30});
    panel.addComponent<LookAtCamera_Canvas>();
    frames(1);
    const Vec3 toPanel = glm::normalize(panel.transform().position() -
                                        GameObjectsContainer::Instance()->playerMainCamera->transform().position());
    EXPECT_GT(glm::dot(panel.transform().forward(), toPanel), 0.999f) << "its back away from the camera";
}

}  // namespace
