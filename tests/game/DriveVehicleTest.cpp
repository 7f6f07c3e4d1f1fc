// The behaviours on the vehicle: course reactions (checkpoint, finish, water) against the real run
// controller, the checkpoint key, and the physics-free mover.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/game/GameTypes.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/UiTestDriver.h"
#include "game/support/RunRoles.h"
#include "play/GameManager.h"
#include "play/LevelInfo.h"
#include "vehicle/CarController.h"
#include "vehicle/CarMovement.h"

using namespace engine;
using namespace game;

namespace {

// Times given in seconds become frame counts through static_cast<int>(seconds / kFrame), which
// truncates, so a count may land one frame short of the exact figure. The checks that depend on
// time keep a margin of several frames for that.
constexpr float kFrame = 1.0f / 60.0f;

// Throws instead of returning null, so a test stops with the path it looked for and callers can
// use the result without a check.
GameObject& at(std::string_view path) {
    GameObject* o = ui::UiTestDriver::find(path);
    if (!o) throw std::runtime_error("no object at " + std::string(path));
    return *o;
}

// The run controller's own test scene (a placed vehicle on a level whose start is at (10, 1, 5) and whose
// one checkpoint is at (40, 1, 5)), with a CarController, a collider and a checkpoint effect on the vehicle.
class DriveCourseTest : public ::testing::Test {
protected:
    // Uses EXPECT_ because the ASSERT_ macros return from the function and cannot be used in a
    // constructor. The level preference is written before RunPlay opens, so that the scene starts
    // with level 1 chosen.
    DriveCourseTest() {
        registerGameTypes();
        Log::setConsole(false);
        EngineOptions options;
        options.contentDir = STUNTS_SOURCE_DIR "/tests/game/fixtures/run";
        engine = std::make_unique<Engine>(options);
        PlayerPrefs::setInt("currentLevel", 1);
        EXPECT_NE(engine->scenes().openScene("RunPlay"), nullptr);
        run = GameManager::Instance();
        // The steps below rely on the run controller already knowing its vehicle, so they wait for
        // vehicleTransform to be filled.
        EXPECT_TRUE(engine->runUntil([&] { return bool(run->vehicleTransform); }, 30, kFrame));

        vehicle = &at("Vehicle");
        // Adds a collider only where the scene's vehicle has none; without one the vehicle could
        // not meet the course triggers.
        if (!vehicle->getComponent<Collider>()) vehicle->addComponent<BoxCollider>().size = {2, 1, 4};
        GameObject* effect = GameObject::create("CheckPointPS", &vehicle->transform());
        effect->setActive(false);  // set up before it wakes
        auto& ps = effect->addComponent<ParticleSystem>();
        // The effect must stay silent until a checkpoint starts it, or the isPlaying checks before
        // and after the drive would prove nothing.
        ps.playOnAwake = false;
        ps.loop = false;
        effect->setActive(true);
        car = vehicle->getComponent<CarController>();
        if (!car) car = &vehicle->addComponent<CarController>();
        car->checkPointPS = &ps;
        // Lets the controller do its first-frame work before a test begins.
        frames(1);
    }

    void frames(int n) { engine->runFrames(n, kFrame); }
    // A course trigger away from the vehicle's path.
    GameObject& trigger(const std::string& tag, Vec3 at) {
        // The tag is what tells the controller which reaction to run; the box is a trigger, so the
        // vehicle passes into it without being pushed back.
        GameObject* o = GameObject::create(tag + "Trigger");
        o->setTag(tag);
        o->transform().setPosition(at);
        auto& box = o->addComponent<BoxCollider>();
        box.size = {6, 4, 6};
        box.isTrigger = true;
        return *o;
    }
    void driveInto(const GameObject& t) {
        // Puts the vehicle on the trigger's centre instead of driving there, then runs one frame
        // so physics can report the contact. Callers check the outcome straight after.
        vehicle->transform().setPosition(t.transform().position());
        frames(1);
    }
    // Needs a Rigidbody on the vehicle, which the scene has to supply, since nothing here adds
    // one.
    [[nodiscard]] float drag() const { return vehicle->getComponent<Rigidbody>()->drag; }
    // One frame down and one frame up. The frame after the release makes the next call a new press
    // and not a longer hold.
    void pressKey(KeyCode k) {
        engine->input().feedKey(k, true);
        frames(1);
        engine->input().feedKey(k, false);
        frames(1);
    }

    // Owns the running scene. The raw pointers below only look into it and are of no use once it
    // is gone.
    std::unique_ptr<Engine> engine;
    GameManager* run = nullptr;
    GameObject* vehicle = nullptr;
    CarController* car = nullptr;
};

// The constructor sets neither field, so matching values show that the controller found both parts
// on its own object.
TEST_F(DriveCourseTest, FirstFrameTakesTheVehiclesOwnParts) {
    EXPECT_EQ(car->m_Transform.get(), &vehicle->transform());
    EXPECT_EQ(car->vehicleController.get(), vehicle->getComponent<platform::VehicleController>());
}

TEST_F(DriveCourseTest, CheckpointWithoutItsTriggerPlaysTheEffectOnly) {
    // Compares which transform is saved, not where it stands, so that even a different one at the
    // same place would count as a change.
    Transform* savedBefore = game::role<game::RunLives>(*run).lastSavedPos.get();
    const GameObject& cp = trigger("CheckPoint", {0, 0, 60});
    EXPECT_FALSE(car->checkPointPS->isPlaying());
    driveInto(cp);
    EXPECT_TRUE(car->checkPointPS->isPlaying());
    EXPECT_EQ(game::role<game::RunLives>(*run).lastSavedPos.get(), savedBefore);
    // Zero drag tells this apart from the finish and the water, which both raise it.
    EXPECT_FLOAT_EQ(drag(), 0);
    EXPECT_FALSE(run->isGameOver);
}

TEST_F(DriveCourseTest, FinishSlowsTheVehicleHidesTheControlsAndCompletes) {
    driveInto(trigger("EndPoint", {0, 0, 60}));
    EXPECT_FLOAT_EQ(drag(), CarController::kFinishDrag);
    EXPECT_FALSE(game::role<game::RunPanels>(*run).gameplayPanel->activeSelf());
    // isGameOver is set on completion as well as on failure, so it says that the run has ended and
    // not how.
    EXPECT_TRUE(run->isGameOver);
}

TEST_F(DriveCourseTest, WaterCostsOneLifeTwoSecondsLater) {
    const GameObject& water = trigger("Water", {0, 0, 60});
    driveInto(water);
    EXPECT_FLOAT_EQ(drag(), CarController::kWaterDrag);
    // Bobbing out and back in is the same plunge.
    vehicle->transform().setPosition({0, 0, 80});
    // Physics needs a frame with the vehicle outside the box; without it the next driveInto would
    // be one long stay and not a second entry.
    frames(1);
    driveInto(water);
    // Three frames have passed since the first touch, so this ends at about 1.85 s, short of the
    // two seconds.
    frames(static_cast<int>(1.8f / kFrame));
    EXPECT_EQ(game::role<game::RunLives>(*run).livesCounter, 3) << "not yet";
    // About 18 more frames bring the time since the first touch to roughly 2.15 s. The life is
    // gone, the drag is back to zero and the vehicle stands at the last saved position.
    frames(static_cast<int>(0.3f / kFrame));
    EXPECT_FLOAT_EQ(drag(), 0);
    EXPECT_EQ(game::role<game::RunLives>(*run).livesCounter, 2);
    EXPECT_EQ(vehicle->transform().position(), game::role<game::RunLives>(*run).lastSavedPos->position());
    // Long enough for a second countdown, had the second entry started one, to take another life.
    frames(static_cast<int>(3 / kFrame));
    EXPECT_EQ(game::role<game::RunLives>(*run).livesCounter, 2) << "one plunge, one life";
}

TEST_F(DriveCourseTest, WaterWithNoLivesLeftFailsTheRun) {
    game::role<game::RunLives>(*run).livesCounter = 0;
    driveInto(trigger("Water", {0, 0, 60}));
    // The run fails after the same two-second wait, so 2.1 s is enough to pass it.
    frames(static_cast<int>(2.1f / kFrame));
    EXPECT_TRUE(run->isGameOver);
}

TEST_F(DriveCourseTest, KeyPJumpsThroughTheCheckpointsAndWraps) {
    // The level comes with one checkpoint. A second is added with the same shape, a parent whose
    // first child holds the pose to jump to.
    Transform& parent = *run->levelInfo->checkPoints;
    GameObject* second = GameObject::create("CP1", &parent);
    GameObject* pose = GameObject::create("Pose", &second->transform());
    pose->transform().setPosition({80, 2, 5});
    pose->transform().setEulerAngles({0, -90, 0});
    const Vec3 first = parent.child(0).child(0).position();

    pressKey(KeyCode::P);
    EXPECT_EQ(vehicle->transform().position(), first);
    // The counter names the checkpoint for the next press: it goes 0, 1 and back to 0 with two
    // checkpoints, so the third press lands on the first again.
    EXPECT_EQ(car->checkPointCounter, 1);
    pressKey(KeyCode::P);
    EXPECT_EQ(vehicle->transform().position(), Vec3(80, 2, 5));
    // A yaw of -90 degrees turns forward from +z to -x, so this shows that the jump takes the
    // rotation too.
    EXPECT_NEAR(vehicle->transform().forward().x, -1, 1e-4f);
    EXPECT_EQ(car->checkPointCounter, 0) << "wrapped after the last one";
    pressKey(KeyCode::P);
    EXPECT_EQ(vehicle->transform().position(), first);
}

class DriveMovementTest : public ::testing::Test {
protected:
    // The engine member is built before this body runs, so the objects made here have an engine to
    // live in. There are five wheels because the mover spins four, and the fifth must be seen to
    // stay still.
    DriveMovementTest() {
        registerGameTypes();
        Log::setConsole(false);
        GameObject* truck = GameObject::create("Truck");
        body = GameObject::create("Body", &truck->transform());
        mover = &truck->addComponent<CarMovement>();
        mover->Speed = 10;
        mover->AccelarationThrust = 2;
        mover->SteerLimitRight = 2.5f;
        mover->Body = &body->transform();
        for (int i = 0; i < 5; ++i) {
            wheels[i] = GameObject::create("Wheel", &truck->transform());
            mover->Wheels.push_back(&wheels[i]->transform());
        }
        // Gets the mover's first frame out of the way before any key is fed.
        engine.frame(kFrame);
    }

    // Leaves the key down on return, so frames run afterwards still count as holding until release
    // is called.
    void hold(KeyCode k, int n) {
        engine.input().feedKey(k, true);
        engine.runFrames(n, kFrame);
    }
    void release(KeyCode k) {
        engine.input().feedKey(k, false);
        engine.frame(kFrame);
    }
    [[nodiscard]] Vec3 position() const { return mover->transform().position(); }
    // Folds the angle into -180 to 180, so a left lean of 15 degrees reads as -15 and not 345.
    [[nodiscard]] float yaw() const { return std::remainder(body->transform().localEulerAngles().y, 360.0f); }

    Engine engine;
    GameObject* body = nullptr;
    GameObject* wheels[5] = {};
    CarMovement* mover = nullptr;
};

TEST_F(DriveMovementTest, HoldingWAcceleratesUpToTheCapAndReleasingCoastsToAStop) {
    hold(KeyCode::W, 3);
    EXPECT_FLOAT_EQ(mover->MySpeed, 6);
    EXPECT_TRUE(mover->IsDriving);
    // The speed rises before the move in each frame: 2, 4 and 6 units a second, each for 1/60 s,
    // give 12/60 = 0.2.
    EXPECT_NEAR(position().z, (2 + 4 + 6) * kFrame, 1e-5f);
    EXPECT_NE(wheels[0]->transform().localRotation(), Quat(1, 0, 0, 0)) << "wheels spin";
    EXPECT_EQ(wheels[4]->transform().localRotation(), Quat(1, 0, 0, 0)) << "only the first four";
    hold(KeyCode::W, 10);
    // The cap is tested before the thrust is added. At 10 the speed still passes and becomes 12,
    // then 12 is over the cap and stays.
    EXPECT_FLOAT_EQ(mover->MySpeed, 12) << "grows while at or under the cap";

    release(KeyCode::W);
    EXPECT_FLOAT_EQ(mover->MySpeed, 11) << "slows from the frame of the release";
    engine.runFrames(5, kFrame);
    EXPECT_FLOAT_EQ(mover->MySpeed, 6);
    hold(KeyCode::W, 1);
    EXPECT_FLOAT_EQ(mover->MySpeed, 8) << "W pauses the slowing";
    // The speed goes 8, 10, 12 and then stays at 12.
    engine.runFrames(3, kFrame);
    EXPECT_FLOAT_EQ(mover->MySpeed, 12) << "still held: back up to the cap, no slowing";
    release(KeyCode::W);
    // The speed falls by 1 a frame, so 11 frames are enough and the rest show that it stops at
    // zero.
    engine.runFrames(20, kFrame);
    EXPECT_FLOAT_EQ(mover->MySpeed, 0);
    EXPECT_FALSE(mover->IsDriving);
    EXPECT_TRUE(mover->stopRoutineFinished());

    // The slowing runs once in the behaviour's life: later releases leave the speed as it is.
    hold(KeyCode::W, 2);
    release(KeyCode::W);
    engine.runFrames(10, kFrame);
    EXPECT_FLOAT_EQ(mover->MySpeed, 4);
}

TEST_F(DriveMovementTest, SDropsTheSpeedWhileNotBelowZero) {
    mover->MySpeed = 2;
    // The test for zero comes before the drop, so the speed goes 2, 1, 0, -1 and the last two
    // frames change nothing.
    hold(KeyCode::S, 5);
    EXPECT_FLOAT_EQ(mover->MySpeed, -1);
}

TEST_F(DriveMovementTest, TurningSlidesAndLeansOnlyWhileDriving) {
    hold(KeyCode::D, 3);
    release(KeyCode::D);
    EXPECT_EQ(position(), Vec3(0)) << "standing still it does not turn";
    EXPECT_FLOAT_EQ(yaw(), 0);
    engine.runFrames(25, kFrame);  // the release's idle routine runs out

    // Only the flag is set and not the speed, which shows that turning depends on IsDriving.
    mover->IsDriving = true;
    hold(KeyCode::D, 5);
    // Five frames of sliding at 5 units a second give 25/60, about 0.417.
    EXPECT_NEAR(position().x, 5 * 5 * kFrame, 1e-4f);
    // The limit may be passed by part of a step: SteerLimitRight is 2.5 and the lean comes to rest
    // at 3.
    EXPECT_NEAR(yaw(), 3, 1e-3f) << "the right lean stops at its limit";
    release(KeyCode::D);
    engine.runFrames(25, kFrame);
    EXPECT_NEAR(yaw(), 0, 1e-3f) << "the idle routine straightens the body";

    hold(KeyCode::A, 20);
    EXPECT_NEAR(yaw(), -15, 1e-3f) << "a left lean lasts 15 frames a press";
    // TempCount counts the leaning frames of this press; 20 frames are held so that the stop at 15
    // shows. The release sets it back to zero, which gives the next press its full lean.
    EXPECT_EQ(mover->TempCount, 15);
    release(KeyCode::A);
    EXPECT_EQ(mover->TempCount, 0);
    engine.runFrames(25, kFrame);
    EXPECT_NEAR(yaw(), 0, 1e-3f);
}

}  // namespace
