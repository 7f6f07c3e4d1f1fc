// The vehicle's balance, forced placement, wheel visuals and small effects, on a real vehicle on real physics
// (built from template text, so every designer field goes through content loading).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/game/GameTypes.h"
#include "core/GameEvent.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "platform/vehicle/RigidbodyPause.h"
#include "platform/vehicle/VehicleController.h"
#include "play/GameObjectsContainer.h"
#include "play/pickups/AirScoreCounter.h"
#include "vehicle/InputManager.h"
#include "vehicle/stability/AdForceDownward.h"
#include "vehicle/stability/CarBalance.h"
#include "vehicle/stability/CarForceFullPositionAssigner.h"
#include "vehicle/stability/PlayerCarAdvanceFeatures.h"
#include "vehicle/stability/WheelPositionReseter.h"
#include "vehicle/stability/WheelRotate.h"

using namespace engine;
using namespace game;

namespace {

constexpr float kStabilityStep = 0.02f;  // one frame is one physics step, so step counts are exact
// Height of the vehicle's origin over the ground when it rests on its wheels. The underside of the
// body box, 0.2 below the origin, is then 0.45 above the ground.
constexpr float kRideHeight = 0.65f;

// 1200 kg on four wheels (0.36 m, 0.3 m travel), with the vehicle's stability behaviours. The wheel
// models sit under "Wheels", not under their colliders.
const char* kVehicle = R"({
  "types": ["Rigidbody", "BoxCollider", "WheelCollider", "VehicleController", "RigidbodyPause", "CarBalance",
            "CarForceFullPositionAssigner", "WheelRotate", "MeshRenderer"],
  "objects": [ { "name": "Car", "tag": "Player",
    "components": [
      { "type": "Rigidbody", "fields": { "mass": 1200, "angularDrag": 0.1, "centerOfMass": [0, -0.3, 0] } },
      { "type": "VehicleController" },
      { "type": "RigidbodyPause" },
      { "type": "CarBalance", "fields": { "doNormilization": true, "speed": 5, "defaultAngularDrag": 2,
                                          "groundedEvent": "VehicleLanded" } },
      { "type": "CarForceFullPositionAssigner" } ],
    "children": [
      { "name": "Body", "tag": "Player", "position": [0, 0.15, 0],
        "components": [ { "type": "BoxCollider", "fields": { "size": [1.8, 0.7, 4.2] } } ] },
      { "name": "WheelFL", "position": [-0.8, -0.1, 1.35],
        "components": [ { "type": "WheelCollider", "fields": { "radius": 0.36, "suspensionDistance": 0.3 } } ] },
      { "name": "WheelFR", "position": [0.8, -0.1, 1.35],
        "components": [ { "type": "WheelCollider", "fields": { "radius": 0.36, "suspensionDistance": 0.3 } } ] },
      { "name": "WheelBL", "position": [-0.8, -0.1, -1.35],
        "components": [ { "type": "WheelCollider", "fields": { "radius": 0.36, "suspensionDistance": 0.3 } } ] },
      { "name": "WheelBR", "position": [0.8, -0.1, -1.35],
        "components": [ { "type": "WheelCollider", "fields": { "radius": 0.36, "suspensionDistance": 0.3 } } ] },
      { "name": "Wheels",
        "components": [ { "type": "WheelRotate", "fields": {
            "wheelFL": "Car/WheelFL", "wheelFR": "Car/WheelFR", "wheelBL": "Car/WheelBL", "wheelBR": "Car/WheelBR",
            "wheelFLTrans": "Car/Wheels/ModelFL", "wheelFRTrans": "Car/Wheels/ModelFR",
            "wheelBLTrans": "Car/Wheels/ModelBL", "wheelBRTrans": "Car/Wheels/ModelBR" } } ],
        "children": [
          { "name": "ModelFL", "components": [ { "type": "MeshRenderer", "fields": { "mesh": 2 } } ] },
          { "name": "ModelFR", "components": [ { "type": "MeshRenderer", "fields": { "mesh": 2 } } ] },
          { "name": "ModelBL", "components": [ { "type": "MeshRenderer", "fields": { "mesh": 2 } } ] },
          { "name": "ModelBR", "components": [ { "type": "MeshRenderer", "fields": { "mesh": 2 } } ] } ] } ] } ] })";

// Owns one engine per test and the helpers that build a world in it. Most helpers work on `car_`,
// so a test first calls one of the functions that load the vehicle, and does so again after each
// `freshWorld`.
class StabilityTest : public ::testing::Test {
protected:
    // Capture is switched on and emptied before the engine is built, so a test's log checks see
    // this engine's messages from its start and none from an earlier test.
    StabilityTest() {
        registerGameTypes();
        Log::setConsole(false);
        Log::setCapture(true);
        Log::clearCaptured();
        engine_ = std::make_unique<Engine>(EngineOptions{});
    }
    ~StabilityTest() override {
        engine_.reset();
        Log::setCapture(false);
    }

    // A new, empty world (one engine exists at a time): each case of a table starts with one.
    void freshWorld() {
        // The explicit reset matters: assigning alone would build the second engine while the
        // first still existed. Objects of the old world are gone afterwards, so `car_` and
        // references taken earlier must not be used until they are set again. `raises_` and the
        // captured log are left as they were.
        engine_.reset();
        engine_ = std::make_unique<Engine>(EngineOptions{});
    }
    void steps(int n) { engine_->runFrames(n, kStabilityStep); }
    // Rounds to the nearest step. A quotient such as 0.3 / 0.02 can come out just below 15 in
    // floats, and cutting it off would lose a step.
    void seconds(float s) { steps(static_cast<int>(std::lround(s / kStabilityStep))); }

    // Parses the text, builds its objects and hands the first root to the active scene, which owns
    // it from then on. Bad text fails the test with the loader's message, then throws, because
    // there is no object to return a reference to.
    GameObject& load(const std::string& text) {
        std::string error;
        auto doc = ContentDocument::parse(text, "templates/test.json", error);
        std::vector<std::unique_ptr<GameObject>> roots;
        if (doc) (void)doc->build(roots, error);
        EXPECT_EQ(error, "");
        if (roots.empty()) throw std::runtime_error("template did not build: " + error);
        return engine_->scenes().activeScene().attach(std::move(roots.front()));
    }

    void ground() {
        GameObject* g = GameObject::create("Ground");
        // A slab 2 thick centred at -1, so its top is exactly y = 0 and heights in the tests are
        // heights above ground.
        g->transform().setPosition(Vec3(0, -1, 0));
        g->addComponent<BoxCollider>().size = Vec3(4000, 2, 4000);
    }

    // The vehicle on flat ground, settled on its wheels.
    GameObject& settledCar() {
        ground();
        car_ = &load(kVehicle);
        // Starts 0.05 above the resting height, so the wheels take up the load in a short drop;
        // 1.5 seconds (75 steps) let the springs come to rest.
        car_->transform().setPosition(Vec3(0, kRideHeight + 0.05f, 0));
        seconds(1.5f);
        return *car_;
    }
    // The vehicle with nothing below it, held still until `release`.
    GameObject& floatingCar(Vec3 at, Vec3 euler = Vec3(0)) {
        // Loads and places only; no step runs here. A caller can still set component fields before
        // the first frame sees them.
        car_ = &load(kVehicle);
        car_->transform().setPositionAndRotation(at, math::fromEuler(euler));
        return *car_;
    }

    // The forced-placement vehicle: its balance would also turn it while the paused wheels read airborne.
    GameObject& placedCar() {
        settledCar();
        // Switched off only after settling, so the landing itself runs with the template's
        // settings.
        balance().doNormilization = false;
        return *car_;
    }

    // These accessors look the component up on `car_` at each call, so they stay right after a new
    // world has loaded a new vehicle. They do not check for null: a vehicle must have been loaded.
    [[nodiscard]] CarBalance& balance() const { return *car_->getComponent<CarBalance>(); }
    [[nodiscard]] CarForceFullPositionAssigner& assigner() const {
        return *car_->getComponent<CarForceFullPositionAssigner>();
    }
    [[nodiscard]] Rigidbody& body() const { return *car_->getComponent<Rigidbody>(); }
    [[nodiscard]] bool paused() const { return car_->getComponent<platform::RigidbodyPause>()->pause; }
    [[nodiscard]] bool anyWheelGrounded() const {
        // The wheels are asked directly, which gives the physical state at once, while
        // CarBalance's own flag can lag behind it by a check interval.
        for (WheelCollider* w : car_->getComponentsInChildren<WheelCollider>()) {
            if (w->isGrounded()) return true;
        }
        return false;
    }

    // Counts raises of a channel through a real listener.
    int& countRaises(const std::string& channel) {
        GameObject* o = GameObject::create(channel + "Listener");
        // The object stays inactive until the channel and response are set, so the listener is
        // first enabled with its channel in place.
        o->setActive(false);
        auto& l = o->addComponent<GameEventListener>();
        // Fetched by name from the asset database: "VehicleLanded" is the name the template gives
        // as the vehicle's `groundedEvent`.
        l.gameEvent = AssetDatabase::current().get<GameEvent>(channel);
        l.response.addListener([this] { ++raises_; });
        o->setActive(true);
        // The returned reference is the fixture's own counter. It keeps its value over
        // `freshWorld`, so a test that loops over worlds sets it to zero itself.
        return raises_;
    }

    // The registry with the gameplay scene's air-score counter.
    AirScoreCounter& airScore() {
        GameObject* o = GameObject::create("AirScore");
        auto& counter = o->addComponent<AirScoreCounter>();
        // The counter is published through the registry's `airScoreCounterInstance`; the caller
        // gets the same counter to start it or set its reading.
        GameObject::create("Registry")->addComponent<GameObjectsContainer>().airScoreCounterInstance = &counter;
        return counter;
    }

    InputManager& input() {
        GameObject* o = GameObject::create("Input");
        return o->addComponent<InputManager>();
    }

    // A bare object with only a transform, standing for the place a forced move or turn heads to.
    GameObject& target(Vec3 at, Vec3 euler = Vec3(0)) {
        GameObject* t = GameObject::create("Target");
        t->transform().setPositionAndRotation(at, math::fromEuler(euler));
        return *t;
    }

    std::unique_ptr<Engine> engine_;
    // Not owned: the vehicle belongs to the scene and dies with the engine.
    GameObject* car_ = nullptr;
    int raises_ = 0;
};

// ---- CarBalance: ground checks and landing ----

TEST_F(StabilityTest, FirstFrameTakesEveryWheelAndTheRotation) {
    floatingCar(Vec3(0, 20, 0), Vec3(0, 30, 0));
    balance().doNormilization = false;  // or the first airborne step sets the goal attitude
    steps(1);
    // The template lists no wheels for CarBalance; the four are found during the first frame.
    EXPECT_EQ(balance().wheelColliders.size(), 4u);
    EXPECT_LT(math::angle(balance().startingCarRotation, math::fromEuler(Vec3(0, 30, 0))), 1.0f);
}

TEST_F(StabilityTest, GroundedStateHoldsUntilTheNextCheck) {
    settledCar();
    // Grounded to begin with, so the flag's later change can only come from a check made in the
    // air.
    ASSERT_TRUE(balance().isGrounded);
    EXPECT_EQ(balance().groundedCounter, 1);
    // A check has just run; then the vehicle leaves the ground.
    balance().waitTime = CarBalance::kCheckInterval;
    car_->transform().setPosition(car_->transform().position() + Vec3(0, 10, 0));
    // Seven steps must pass without a check and the eighth must bring one, so the interval lies
    // above 0.14 and at most 0.16 seconds.
    steps(7);  // 0.14 s: still inside the interval
    EXPECT_FALSE(anyWheelGrounded());
    EXPECT_TRUE(balance().isGrounded);
    EXPECT_FLOAT_EQ(body().angularDrag, 2) << "still handled as grounded";
    steps(1);  // 0.16 s: the check sees it airborne
    EXPECT_FALSE(balance().isGrounded);
    EXPECT_EQ(balance().groundedCounter, 0);
    // In the air the drag rises to 20; on the ground it is the 2 from the template's
    // `defaultAngularDrag`.
    EXPECT_FLOAT_EQ(body().angularDrag, 20);
}

TEST_F(StabilityTest, LandingRaisesTheEventOnlyAfterALongCountedJump) {
    struct Case {
        bool counting;
        float timeInAir;
        int raises;
    };
    // The limit is one second and includes it: 0.9 raises nothing, 1.0 raises once. A long jump
    // also counts once, and a long reading with counting off raises nothing.
    const Case cases[] = {{true, 0.9f, 0}, {true, 1.0f, 1}, {true, 2.5f, 1}, {false, 2.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "counting " << c.counting << ", in air " << c.timeInAir);
        freshWorld();
        // The counter outlives the world, so without this the raises of one case would be added to
        // the next.
        raises_ = 0;
        int& raised = countRaises("VehicleLanded");
        AirScoreCounter& counter = airScore();
        counter.setEnabled(false);  // held at the reading under test
        floatingCar(Vec3(0, 3, 0));
        // An airborne spell comes first, long enough for a ground check to notice it. From a
        // height of 3 the vehicle is still well above y = 0 when the ground appears beneath it.
        seconds(0.3f);
        ASSERT_FALSE(balance().isGrounded);
        counter.DoCount = c.counting;
        counter.timeInAir = c.timeInAir;
        ground();
        seconds(1.5f);  // falls, lands, settles
        ASSERT_TRUE(balance().isGrounded);
        EXPECT_EQ(raised, c.raises);
        // The flag must agree with the listener: set after a landing that raised the event, clear
        // after one that did not.
        EXPECT_EQ(balance().groundedEventCalled, c.raises == 1);
    }
}

TEST_F(StabilityTest, LandingEventReArmsOnlyAfterAnAirborneStep) {
    int& raised = countRaises("VehicleLanded");
    AirScoreCounter& counter = airScore();
    // Settles before counting starts, so the drop onto the wheels raises nothing.
    settledCar();
    counter.StartAirScoreCounter();  // never stopped here, so it keeps counting
    // The reading is now about 0.9, just short of the limit; the next 0.3 seconds take it to about
    // 1.2.
    seconds(0.9f);
    EXPECT_EQ(raised, 0);
    seconds(0.3f);
    EXPECT_EQ(raised, 1) << "the count passed a second while grounded";
    seconds(2);
    EXPECT_EQ(raised, 1) << "once per landing";

    // A drop from 2 units up gives the airborne checks that re-arm the event. The count is far
    // past a second by now, so touching down raises it again.
    car_->transform().setPosition(car_->transform().position() + Vec3(0, 2, 0));
    seconds(2);
    EXPECT_EQ(raised, 2) << "the next landing";
}

// ---- CarBalance: attitude correction in the air ----

TEST_F(StabilityTest, AirborneCorrectionTurnsTowardTheLandingAttitudeOnlyWhenOn) {
    // Both runs use the same throw, so the difference between them comes from the correction
    // alone.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "normalisation on" : "normalisation off");
        freshWorld();
        settledCar();
        balance().doNormilization = on;
        // Thrown high, rolled 30 degrees, heading 45.
        car_->transform().setPositionAndRotation(Vec3(0, 30, 0), math::fromEuler(Vec3(0, 45, 30)));
        // A second of falling from 30 leaves the vehicle well above the ground, so no landing
        // disturbs the attitude.
        seconds(1);
        EXPECT_FALSE(balance().isGrounded);
        const Transform& t = car_->transform();
        if (on) {
            EXPECT_FLOAT_EQ(body().angularDrag, 20);
            // A positive pitch turns the nose down, hence the minus sign. For 20 degrees nose up
            // the forward vector's height is sin 20, about 0.34.
            const float pitchSin = std::sin(-CarBalance::kLandingPitch * math::kDeg2Rad);
            EXPECT_NEAR(t.forward().y, pitchSin, 0.01f) << "nose 20 degrees up";
            EXPECT_NEAR(t.right().y, 0, 0.01f) << "no roll";
            EXPECT_NEAR(t.eulerAngles().y, 45, 5) << "heading kept";
            // In the air `startingCarRotation` holds the attitude being turned toward, not the one
            // the vehicle started with.
            EXPECT_LT(math::angle(t.rotation(), balance().startingCarRotation), 1.0f) << "at its goal";
        } else {
            EXPECT_FLOAT_EQ(body().angularDrag, 2) << "the ground value stays";
            EXPECT_LT(math::angle(car_->transform().rotation(), math::fromEuler(Vec3(0, 45, 30))), 1.0f)
                << "left to the physics (no spin, no torque in free fall)";
        }
    }
}

// ---- CarForceFullPositionAssigner ----

TEST_F(StabilityTest, ForcedMoveEndsAfterOneSecondOnlyWithAutoEnd) {
    for (bool autoEnd : {true, false}) {
        SCOPED_TRACE(autoEnd ? "doDisableAuto" : "without doDisableAuto");
        freshWorld();
        placedCar();
        GameObject& t = target(Vec3(0, 15, 30));
        assigner().doDisableAuto = autoEnd;
        // Each step covers 2% of the distance left (the blend factor is the 0.02 second frame
        // time). Of about 33 units, 0.98 to the power 50, or some 36%, remain after one second:
        // about 12 units, hence the check for more than 5.
        assigner().AssignPositionForceFully(t.transform());
        steps(2);
        EXPECT_TRUE(paused());
        EXPECT_TRUE(body().isKinematic) << "held still meanwhile";
        // With the two steps above this makes 47 steps, or 0.94 seconds, just short of the auto
        // end; the next 0.2 seconds pass it.
        seconds(0.9f);
        EXPECT_TRUE(assigner().assignPositionFlag);
        seconds(0.2f);
        const float left = glm::distance(car_->transform().position(), t.transform().position());
        EXPECT_GT(left, 5) << "a second of blending is far from the target";
        EXPECT_EQ(assigner().assignPositionFlag, !autoEnd);
        EXPECT_EQ(paused(), !autoEnd);
        // The run with auto end is over here; what follows is the arrival without a time limit.
        if (autoEnd) continue;

        seconds(2);
        EXPECT_TRUE(assigner().assignPositionFlag) << "however long it takes";
        // Covering 33 units down to the arrival distance at 2% a step takes a little over 200
        // steps, so 600 is a generous limit that still ends the test if the flight never arrives.
        EXPECT_TRUE(engine_->runUntil([&] { return !assigner().assignPositionFlag; }, 600, kStabilityStep));
        EXPECT_LT(glm::distance(car_->transform().position(), t.transform().position()),
                  CarForceFullPositionAssigner::kArriveDistance + 0.01f);
        EXPECT_FALSE(paused()) << "arrival lifts the pause";
    }
}

TEST_F(StabilityTest, ForcedTurnBlendsTheRotationAndNeverLiftsThePause) {
    placedCar();
    GameObject& t = target(Vec3(0, 10, 40), Vec3(0, 90, 0));
    // `doDisableAuto` is not set here or in the template, so this test relies on its default being
    // on.
    assigner().AssignRotationForceFully(t.transform());
    steps(1);
    const float start = math::angle(car_->transform().rotation(), t.transform().rotation());
    seconds(0.5f);
    EXPECT_TRUE(assigner().assignRotationFlag);
    EXPECT_TRUE(paused());
    EXPECT_LT(math::angle(car_->transform().rotation(), t.transform().rotation()), start - 20);
    // Brings the turn to 56 steps, or 1.12 seconds, past the one-second end.
    seconds(0.6f);
    EXPECT_FALSE(assigner().assignRotationFlag) << "auto end after a second";
    EXPECT_TRUE(paused()) << "only the end of a move lifts the pause";
    // The turn has ended but the pause holds, so neither the blend nor the physics may move the
    // vehicle from this attitude.
    const Quat held = car_->transform().rotation();
    seconds(0.5f);
    EXPECT_LT(math::angle(car_->transform().rotation(), held), 0.1f);  // float noise of the angle only

    // With no move to end, this call is what lifts the pause. One step later the body must be back
    // under physics.
    assigner().DisableForceFullAction();
    steps(1);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(body().isKinematic);
}

TEST_F(StabilityTest, ForcedTurnWithoutAutoEndStopsNearTheTargetPosition) {
    placedCar();
    // The target stands where the vehicle is: the turn ends at once, the pause it set stays.
    GameObject& t = target(car_->transform().position(), Vec3(0, 90, 0));
    assigner().doDisableAuto = false;
    assigner().AssignRotationForceFully(t.transform());
    steps(1);
    // The end is decided by distance, not by angle: nearly all of the 90 degrees are still to go,
    // yet one step ends the turn.
    EXPECT_FALSE(assigner().assignRotationFlag);
    EXPECT_TRUE(paused());
}

TEST_F(StabilityTest, AMoveAndTurnWithoutAutoEndLetsTheVehicleGoOnArrival) {
    // The course's straighten-up flight: turn and move toward one target, no time limit. The move stops
    // 0.5 units short, so a turn that waited for 0.2 units would hold the paused vehicle for good.
    placedCar();
    GameObject& t = target(Vec3(0, 15, 30), Vec3(0, 90, 0));
    assigner().doDisableAuto = false;
    // Both actions share the target and the pause. The turn must not outlive the move, and the
    // pause must be gone once both have ended.
    assigner().AssignRotationForceFully(t.transform());
    assigner().AssignPositionForceFully(t.transform());
    EXPECT_TRUE(engine_->runUntil([&] { return !assigner().assignPositionFlag; }, 900, kStabilityStep));
    // Leaves time after the move's end for the turn to stop and for the pause to come off the
    // body.
    steps(2);
    EXPECT_FALSE(assigner().assignRotationFlag) << "the turn ends with the move";
    EXPECT_FALSE(paused());
    EXPECT_FALSE(body().isKinematic);
}

TEST_F(StabilityTest, SteeringNudgesTheVehicleSidewaysByAFixedStepPerFrame) {
    struct Case {
        float yaw;
        float steer;
        Vec3 shift;
    };
    // Only the sign of the steering counts: 0.3 shifts by the full 5 units, as 1 does. The shift
    // is along the vehicle's own right, which at a yaw of 90 degrees points to -z.
    const Case cases[] = {
        {0, 1, {5, 0, 0}},
        {0, -1, {-5, 0, 0}},
        {0, 0, {0, 0, 0}},
        {90, 0.3f, {0, 0, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << ", steer " << c.steer);
        freshWorld();
        InputManager& in = input();
        floatingCar(Vec3(0, 20, 0), Vec3(0, c.yaw, 0));
        balance().doNormilization = false;
        // A target straight above: the blend moves only the height.
        GameObject& t = target(Vec3(0, 60, 0));
        steps(1);
        assigner().AssignPositionForceFully(t.transform());
        steps(1);  // paused from here on, so gravity plays no part
        // Set only after the flight has begun, so the first nudge falls into the one step that is
        // measured.
        in.steer = c.steer;
        const Vec3 before = car_->transform().position();
        steps(1);
        const Vec3 moved = car_->transform().position() - before;
        // Exactly 5 is expected, so the nudge is neither scaled by the frame time nor shrunk by
        // the 2% blend toward the target.
        EXPECT_NEAR(moved.x, c.shift.x, 1e-3f);
        EXPECT_NEAR(moved.z, c.shift.z, 1e-3f);
        // From a height near 20 the blend toward 60 lifts the vehicle by about 40 * 0.02 = 0.8 in
        // this step.
        EXPECT_NEAR(moved.y, (60 - before.y) * kStabilityStep, 1e-3f) << "blend factor is the frame time";
    }
}

TEST_F(StabilityTest, AnEarlierAutoEndDoesNotCutALaterFlightShort) {
    placedCar();
    GameObject& t = target(Vec3(0, 15, 30));
    assigner().AssignPositionForceFully(t.transform());
    seconds(0.5f);
    // The first flight's time limit would fall half a second into the second flight. After 1.5
    // seconds in all, some 7 units are still left, so arrival cannot be what ends it either.
    assigner().doDisableAuto = false;
    assigner().AssignPositionForceFully(t.transform());
    seconds(1);
    EXPECT_TRUE(assigner().assignPositionFlag);
    EXPECT_TRUE(paused());
}

TEST_F(StabilityTest, ALostTargetEndsTheFlightAndFreesTheVehicle) {
    placedCar();
    GameObject& t = target(Vec3(0, 15, 30));
    assigner().doDisableAuto = false;
    assigner().AssignPositionForceFully(t.transform());
    assigner().AssignRotationForceFully(t.transform());
    steps(3);
    ASSERT_TRUE(paused());
    // Both a move and a turn are under way when their target goes, with no time limit to end them.
    // The reference `t` must not be used after this.
    destroy(&t);
    steps(3);
    EXPECT_FALSE(assigner().assignPositionFlag);
    EXPECT_FALSE(assigner().assignRotationFlag);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(Log::contains("", LogLevel::Error));
}

// ---- Wheels ----

TEST_F(StabilityTest, WheelModelsFollowTheirCollidersPoses) {
    settledCar();
    auto& v = *car_->getComponent<platform::VehicleController>();
    // Full throttle and half steering are set again before every step, for 60 steps or 1.2
    // seconds, so the wheels roll, steer and load their springs while the models follow.
    for (int i = 0; i < 60; ++i) {
        v.throttleInput = 1;
        v.steerInput = 0.5f;
        steps(1);
    }
    const char* pairs[][2] = {{"WheelFL", "Wheels/ModelFL"},
                              {"WheelFR", "Wheels/ModelFR"},
                              {"WheelBL", "Wheels/ModelBL"},
                              {"WheelBR", "Wheels/ModelBR"}};
    for (const auto& [collider, model] : pairs) {
        SCOPED_TRACE(collider);
        Vec3 p;
        Quat q;
        // The expected pose comes from the collider itself, so the comparison holds wherever the
        // vehicle has driven.
        car_->transform().find(collider)->gameObject().getComponent<WheelCollider>()->getWorldPose(p, q);
        const Transform& m = *car_->transform().find(model);
        EXPECT_LT(glm::distance(m.position(), p), 1e-3f);
        EXPECT_LT(math::angle(m.rotation(), q), 0.1f);
    }
    // The front axle starts at z = 1.35, so passing 3 shows that the vehicle really drove;
    // matching poses at a standstill would prove less.
    EXPECT_GT(car_->transform().find("Wheels/ModelFL")->position().z, 3) << "they went along";
}

TEST_F(StabilityTest, WheelRotateReturnsToItsPlaceWhenEnabledAgain) {
    floatingCar(Vec3(0, 20, 0));
    Transform& holder = *car_->transform().find("Wheels");
    holder.setLocalPosition(Vec3(0, 3, 0));
    // No frame runs between moving the holder and the check, so the return must happen in the act
    // of enabling. The template gives "Wheels" no position, so its place is the local origin.
    holder.gameObject().getComponent<WheelRotate>()->setEnabled(false);
    holder.gameObject().getComponent<WheelRotate>()->setEnabled(true);
    EXPECT_EQ(holder.localPosition(), Vec3(0));
}

// Fits a wheel model's mesh bounds to one of the vehicle's wheel colliders. The model is a root
// object of its own, so the fit has to work without a parent link between the two.
class WheelRadiusTest : public StabilityTest {
protected:
    // A wheel collider on the vehicle and a separate model fitted to it.
    WheelPositionReseter& fitted(const std::vector<Vec3>& meshScales) {
        floatingCar(Vec3(0, 20, 0));
        collider_ = car_->transform().find("WheelFL")->gameObject().getComponent<WheelCollider>();
        GameObject* model = GameObject::create("TyreModel");
        model->transform().setPosition(Vec3(3, 21, 1));
        // The first scale goes on the model itself and each further one on a child, which also
        // inherits the model's scale. An empty list leaves a model without any mesh.
        for (size_t i = 0; i < meshScales.size(); ++i) {
            GameObject* mesh = i == 0 ? model : GameObject::create("Part", &model->transform());
            mesh->transform().setLocalScale(meshScales[i]);
            mesh->addComponent<MeshRenderer>().mesh = PrimitiveMesh::Cylinder;
        }
        auto& r = model->addComponent<WheelPositionReseter>();
        // Set before any frame runs, so a caller can still replace it, for example with null,
        // ahead of the first fit.
        r.wheelCollider = collider_;
        model_ = model;
        return r;
    }

    // Both point into the current world and are set again by each call of `fitted`.
    WheelCollider* collider_ = nullptr;
    GameObject* model_ = nullptr;
};

// Must match the logged text word for word, including the object's name at the front, because it
// is searched for as a piece of the captured message.
const std::string kNotRound =
    "TyreModel: The Wheel mesh might not be a correct wheel. The calculated radius is different along "
    "forward "
    "and vertical axis.";

TEST_F(WheelRadiusTest, RadiusIsTheHalfHeightAndAMisshapenWheelWarns) {
    struct Case {
        std::vector<Vec3> scales;
        float radius;
        bool warns;
    };
    // Scale 0.8 gives radius 0.4, so the height alone sets the radius and the depth is only
    // compared with it. Half of 0.818 is 0.409 and passes; half of 0.822 is 0.411 and warns, so
    // the tolerance lies around 0.01. In the last case the child is 0.5 * 1.8 = 0.9 high, hence
    // 0.45.
    const Case cases[] = {
        {{{0.3f, 0.8f, 0.8f}}, 0.4f, false},
        {{{0.3f, 0.8f, 0.818f}}, 0.4f, false},  // 0.009 apart
        {{{0.3f, 0.8f, 0.822f}}, 0.4f, true},   // 0.011 apart
        {{{0.3f, 0.6f, 1.0f}}, 0.3f, true},
        // Further meshes grow the bounds: the largest part decides.
        {{{0.3f, 0.5f, 0.5f}, {0.4f, 1.8f, 1.8f}}, 0.45f, false},  // the part inherits the model's scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first scale " << c.scales[0].y << " x " << c.scales[0].z << ", meshes "
                                        << c.scales.size());
        freshWorld();
        // A new world does not empty the captured log, so a warning from the case before would
        // otherwise count here.
        Log::clearCaptured();
        fitted(c.scales);
        // Three fits, so a warning repeated on every frame would show in the count.
        steps(3);
        EXPECT_NEAR(collider_->radius, c.radius, 1e-4f);
        EXPECT_EQ(Log::contains(kNotRound, LogLevel::Warning), c.warns);
        EXPECT_LE(Log::count(kNotRound), 1u) << "said once, not every frame";
    }
}

TEST_F(WheelRadiusTest, AMeshAddedSwitchedOffOrRemovedLaterChangesTheRadius) {
    fitted({{0.3f, 0.5f, 0.5f}});
    steps(1);
    // Half of 0.5. This is the radius to come back to whenever the larger part below does not
    // count.
    EXPECT_NEAR(collider_->radius, 0.25f, 1e-4f);
    GameObject* tyre = GameObject::create("Tyre", &model_->transform());
    // Under the model's scale of 0.5 this part is 0.9 high, so while it counts the radius is 0.45.
    tyre->transform().setLocalScale(Vec3(0.4f, 1.8f, 1.8f));
    tyre->addComponent<MeshRenderer>().mesh = PrimitiveMesh::Cylinder;
    steps(1);
    EXPECT_NEAR(collider_->radius, 0.45f, 1e-4f) << "the new mesh counts";
    tyre->setActive(false);
    steps(1);
    EXPECT_NEAR(collider_->radius, 0.25f, 1e-4f) << "an inactive mesh does not";
    tyre->setActive(true);
    steps(1);
    EXPECT_NEAR(collider_->radius, 0.45f, 1e-4f);
    destroy(tyre);
    // One step more than the other changes get, so the destroyed part is gone before the fit that
    // is checked.
    steps(2);
    EXPECT_NEAR(collider_->radius, 0.25f, 1e-4f) << "a destroyed mesh is gone from the fit";
}

TEST_F(WheelRadiusTest, ColliderSitsHalfItsTravelAboveTheModelWithItsRotation) {
    fitted({{0.3f, 0.72f, 0.72f}});
    model_->transform().setRotation(math::fromEuler(Vec3(0, 0, 90)));  // up is now -x
    steps(1);
    // With a travel of 0.3 the offset is 0.15 along the model's own up axis, so from x = 3 the
    // collider belongs at x = 2.85. An offset along the world's up would miss this.
    const Vec3 expected = model_->transform().position() + Vec3(-1, 0, 0) * (collider_->suspensionDistance * 0.5f);
    EXPECT_LT(glm::distance(collider_->transform().position(), expected), 1e-4f);
    EXPECT_LT(math::angle(collider_->transform().rotation(), model_->transform().rotation()), 0.1f);
}

TEST_F(WheelRadiusTest, WithoutMeshesTheRadiusStaysAndAWarningSaysWhy) {
    fitted({});
    steps(3);
    // The radius from the template: with nothing to measure, the collider must keep the value it
    // was given.
    EXPECT_FLOAT_EQ(collider_->radius, 0.36f);
    const std::string text =
        "TyreModel: Couldn't calculate radius. There are no meshes in the Wheel transform or its children";
    EXPECT_TRUE(Log::contains(text, LogLevel::Warning));
    EXPECT_EQ(Log::count(text), 1u);
}

TEST_F(WheelRadiusTest, WithoutAColliderAnErrorNamesTheModel) {
    // The model keeps its mesh and loses only its collider, so the error is about the missing
    // collider and not about the fit.
    fitted({{0.3f, 0.72f, 0.72f}}).wheelCollider = nullptr;
    steps(3);
    EXPECT_TRUE(Log::contains("TyreModel: A WheelCollider is required", LogLevel::Error));
    EXPECT_FLOAT_EQ(collider_->radius, 0.36f);
}

// ---- Effects ----

TEST_F(StabilityTest, EnablingThrowsTheBodyWithOneVerticalImpulse) {
    struct Case {
        float speed;
        float mass;
        float upward;
    };
    // The velocity gained is -speed / mass: -(-500) / 2 = 250 upward, and -100 / 4 = -25, which is
    // downward. A positive speed therefore pushes down.
    const Case cases[] = {{-500, 2, 250}, {100, 4, -25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        freshWorld();
        GameObject* o = GameObject::create("Drum");
        o->setActive(false);  // set up before it wakes
        o->transform().setPosition(Vec3(0, 100, 0));
        o->addComponent<SphereCollider>();
        Rigidbody& rb = o->addComponent<Rigidbody>();
        rb.mass = c.mass;
        // Without gravity the impulse is the only thing that changes the vertical speed, so the
        // result can be compared exactly.
        rb.useGravity = false;
        auto& push = o->addComponent<AdForceDownward>();
        push.speed = c.speed;
        // Waking the object enables the component, with mass and speed already set, and that gives
        // the impulse.
        o->setActive(true);
        steps(1);
        // The test never sets `rb`; the component finds the body on its own object.
        EXPECT_EQ(push.rb.get(), &rb);
        EXPECT_NEAR(rb.velocity().y, c.upward, 1e-2f);
        // Enabling again adds a second, equal impulse to the speed the body already has, so the
        // first case goes from 250 to 500.
        push.setEnabled(false);
        push.setEnabled(true);
        steps(1);
        EXPECT_NEAR(rb.velocity().y, 2 * c.upward, 1e-2f) << "again on every enable";
    }
}

TEST_F(StabilityTest, ImpulseWithoutABodyDoesNothing) {
    GameObject* o = GameObject::create("Prop");
    // The object is active, so adding the component enables it at once; that is why the call
    // itself is checked for exceptions.
    EXPECT_NO_THROW(o->addComponent<AdForceDownward>());
    steps(1);
    EXPECT_FALSE(Log::contains("", LogLevel::Error));
}

TEST_F(StabilityTest, StarterEffectsShowForEightSecondsAndTheBoosterOnRequest) {
    // A plain object, not the template's vehicle: `car_` stays null here, so the fixture's
    // accessors must not be used.
    GameObject* car = GameObject::create("Car");
    GameObject* starter = GameObject::create("Starter", &car->transform());
    GameObject* booster = GameObject::create("Booster", &car->transform());
    // Both effects start switched off, so seeing the starter on after one step shows that the
    // component turned it on.
    starter->setActive(false);
    booster->setActive(false);
    auto& f = car->addComponent<PlayerCarAdvanceFeatures>();
    f.starterEffectsToEnable = starter;
    f.boosterEffectToEnable = booster;
    steps(1);
    EXPECT_TRUE(starter->activeSelf());
    // One step plus 395 make 7.92 seconds, just inside the eight; ten more steps reach 8.12.
    seconds(7.9f);
    EXPECT_TRUE(starter->activeSelf());
    seconds(0.2f);
    EXPECT_FALSE(starter->activeSelf());

    // Reached by name, as the boost channel's listener does.
    EXPECT_TRUE(sendMessage(*car, "EnableBooster"));
    EXPECT_TRUE(booster->activeSelf());
    EXPECT_TRUE(sendMessage(*car, "DisableBooster"));
    EXPECT_FALSE(booster->activeSelf());
}

}  // namespace
