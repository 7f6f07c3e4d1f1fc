// The vehicle component on flat ground and over ramps: pedals, steering, handbrake, reset, rest, wheels in
// the air, and the robustness sweep over speeds and ramp angles.
#include "PhysicsTestSupport.h"

#include <algorithm>
#include <cmath>

namespace physics_test {
namespace {

using platform::VehicleController;

// Each test puts a vehicle on the ground, holds its pedals for some seconds with drive(), whose
// arguments after the time are throttle, steering, brake and handbrake, and then reads speed, pose
// and wheels. settledVehicle() is used without a ground() call, while vehicle() follows one and is
// given time to settle on its springs. Tests that compare runs call freshWorld() first and keep
// plain numbers from the earlier run, not references into it.
class VehicleTest : public PhysicsTest {
protected:
    // The rear wheels are told by a negative local z, as the vehicle faces +z. Returns the larger
    // skid of them, or 0 if there is none.
    static float rearSkid(const VehicleController& v) {
        float skid = 0;
        for (WheelCollider* w : v.wheels()) {
            if (w->transform().localPosition().z < 0) skid = std::max(skid, w->skid());
        }
        return skid;
    }
    // The count matters: all_of is true for an empty range, so a vehicle without wheels would pass
    // both ways. Passing false asks for every wheel in the air, which is not the opposite of
    // passing true: with two wheels down both calls return false.
    static bool all(const VehicleController& v, bool grounded) {
        auto wheels = v.wheels();
        return wheels.size() == 4 &&
               std::all_of(wheels.begin(), wheels.end(), [&](WheelCollider* w) { return w->isGrounded() == grounded; });
    }
};

TEST_F(VehicleTest, ThrottleAcceleratesBrakeStopsAndNegativeThrottleReverses) {
    auto& v = settledVehicle();
    Transform& t = v.transform();
    drive(v, 3, 1);
    EXPECT_GT(v.speed(), 12);
    EXPECT_GT(t.position().z, 15) << "forward is +z";
    EXPECT_NEAR(t.position().x, 0, 0.05f) << "and straight";

    const float fast = v.speed();
    drive(v, 1, 0, 0, 1);
    EXPECT_LT(v.speed(), fast - 8) << "slows";
    // Three seconds of braking in all; the brake must hold the car at zero and not push it into
    // reverse.
    drive(v, 2, 0, 0, 1);
    EXPECT_NEAR(v.speed(), 0, 0.05f) << "stops";

    const float stoppedAt = t.position().z;
    // speed() is signed along the vehicle's forward, so reversing reads negative, and the limit is
    // checked with 0.5 m/s to spare.
    drive(v, 4, -1);
    EXPECT_LT(v.speed(), -8);
    EXPECT_GT(v.speed(), -v.maxReverseSpeed - 0.5f) << "reverse is limited";
    EXPECT_LT(t.position().z, stoppedAt - 10);
}

TEST_F(VehicleTest, TemplateTuningSetsTheTopSpeed) {
    for (float top : {20.0f, 30.0f}) {
        freshWorld();
        ground();
        std::string text = kVehicleTemplate;
        // This must match the template's text to the space. If it does not, find returns npos and
        // replace throws std::out_of_range.
        const std::string field = "\"maxSpeed\": 40";
        text.replace(text.find(field), field.size(), "\"maxSpeed\": " + std::to_string(top));
        GameObject* car = load(text).front();
        // The car is put at ride height before its first step, so the run starts on its wheels.
        car->transform().setPosition(Vec3(0, kRideHeight, 0));
        auto& v = *car->getComponent<VehicleController>();
        drive(v, 14, 1);
        EXPECT_NEAR(v.speed(), top, 1.5f) << top;
    }
}

TEST_F(VehicleTest, DownforcePressesHarderWithSpeed) {
    // Returns the mean compression of the four wheels at about 30 m/s, where 0 is a wheel hanging
    // free.
    auto cruise = [&](float downforce) {
        freshWorld();
        auto& v = settledVehicle();
        v.downforce = downforce;
        // The limit equals the starting speed, so full throttle holds the car there and downforce
        // is the one thing that differs between the runs.
        v.maxSpeed = 30;
        v.rigidbody()->setVelocity(Vec3(0, 0, 30));
        drive(v, 2, 1);
        float compression = 0;
        for (WheelCollider* w : v.wheels()) compression += w->compression() / 4;
        return compression;
    };
    const float none = cruise(0);
    const float standard = cruise(50);
    const float strong = cruise(400);
    EXPECT_LT(none, standard);
    EXPECT_LT(standard + 0.05f, strong);
}

TEST_F(VehicleTest, SteeringTurnsTheWayOfItsSign) {
    for (float steer : {1.0f, -1.0f}) {
        freshWorld();
        auto& v = settledVehicle();
        drive(v, 3, 0.5f, steer);
        const Vec3 forward = v.transform().forward();
        // Multiplying by the sign lets one bound serve both ways: a left turn's -0.7 becomes 0.7.
        // Above 0.5 the heading is more than 30 degrees off +z.
        EXPECT_GT(forward.x * steer, 0.5f) << "heading swings toward +x for a right turn: " << steer;
        EXPECT_GT(v.transform().position().x * steer, 2) << steer;
        EXPECT_NEAR(v.transform().up().y, 1, 0.01f) << "and stays on its wheels";
    }
}

TEST_F(VehicleTest, HandbrakeMakesTheRearSlide) {
    struct Result {
        float skid;
        float turned;
        float speed;
    };
    auto run = [&](float handbrake) {
        freshWorld();
        auto& v = settledVehicle();
        drive(v, 3, 1);
        // Taken after the run-up, so the turn counts from the moment the handbrake can act.
        const float yaw = v.transform().eulerAngles().y;
        float skid = 0;
        // Half a second driven one step at a time, because skid is a momentary value and its peak
        // could fall between longer runs.
        for (int i = 0; i < 25; ++i) {
            drive(v, kStep, 0, 0.3f, 0, handbrake);
            skid = std::max(skid, rearSkid(v));
        }
        // Yaw wraps at a full turn, so a plain subtraction could be off by 360 degrees.
        return Result{skid, math::deltaAngle(yaw, v.transform().eulerAngles().y), v.speed()};
    };
    const Result grip = run(0);
    const Result slide = run(1);
    EXPECT_LT(grip.skid, 0.2f);
    EXPECT_GT(slide.skid, 0.5f);
    EXPECT_GT(slide.turned, grip.turned + 10) << "the tail comes round";
    EXPECT_LT(slide.speed, grip.speed - 2) << "and it scrubs off speed";
}

TEST_F(VehicleTest, HandbrakeAloneLocksTheRearWheelsWhileTheFrontOnesTurn) {
    auto& v = settledVehicle();
    drive(v, 3, 1);
    ASSERT_GT(v.speed(), 5);
    drive(v, 5 * kStep, 0, 0, 0, 1);  // only the handbrake, still at speed
    ASSERT_GT(v.speed(), 3);
    // Speed over radius is rad/s, and 60 / 2 pi makes it rpm. For example, 10 m/s on a 0.35 m
    // wheel is 28.6 rad/s or about 273 rpm.
    const float rolling = v.speed() / v.wheels().front()->radius * 60 / (2 * math::kPi);  // rpm of a free wheel
    for (WheelCollider* w : v.wheels()) {
        SCOPED_TRACE(w->gameObject().name());
        Vec3 position;
        Quat before, after;
        w->getWorldPose(position, before);
        // Every pass drives one more step, so the car slows a little from wheel to wheel while
        // rolling stays as measured before the loop; the 20% tolerance covers that.
        drive(v, kStep, 0, 0, 0, 1);
        w->getWorldPose(position, after);
        const float spun = math::angle(before, after);
        if (w->transform().localPosition().z < 0) {
            EXPECT_EQ(w->rpm(), 0) << "a locked wheel does not turn";
            // The pose is in world space, so the body's own small tilt shows up in it even when
            // the wheel is locked.
            EXPECT_LT(spun, 0.5f);
        } else {
            EXPECT_NEAR(w->rpm(), rolling, 0.2f * rolling) << "a free wheel rolls with the car";
            // At 273 rpm one step would turn a wheel by about 33 degrees; 5 is a low bar that a
            // locked wheel cannot reach.
            EXPECT_GT(spun, 5);
        }
    }
}

TEST_F(VehicleTest, ResetStandsItUprightOnItsHeadingHigherAndStill) {
    auto& v = settledVehicle();
    Transform& t = v.transform();
    drive(v, 1, 1, 0.5f);
    // Knocked over: rolled on its side, nose up, heading 30 degrees right of +z.
    t.setRotation(math::fromEuler(Vec3(-20, 30, 100)));
    v.rigidbody()->setAngularVelocity(Vec3(1, 2, 3));
    // A copy, because t refers to the live transform that the reset is about to change.
    const Vec3 before = t.position();
    v.resetVehicle();
    // Checked before any step: the reset must write the pose and clear both velocities at once. Of
    // the old attitude the 30 degree yaw alone survives; the pitch of -20 and the roll of 100 are
    // dropped.
    EXPECT_NEAR(t.position().y, before.y + VehicleController::kResetLift, 1e-4f);
    EXPECT_NEAR(t.position().x, before.x, 1e-4f);
    EXPECT_NEAR(t.up().y, 1, 1e-5f);
    EXPECT_NEAR(t.eulerAngles().y, 30, 0.01f);
    EXPECT_EQ(v.rigidbody()->velocity(), Vec3(0));
    EXPECT_EQ(v.rigidbody()->angularVelocity(), Vec3(0));

    runSeconds(2.5f);
    EXPECT_TRUE(all(v, true)) << "drops back onto its wheels";
    EXPECT_NEAR(t.up().y, 1, 0.01f);
    EXPECT_NEAR(t.eulerAngles().y, 30, 1);
}

TEST_F(VehicleTest, AtRestItStaysWithinACentimetreForTenSeconds) {
    auto& v = settledVehicle();
    const Vec3 rest = v.transform().position();
    const Quat attitude = v.transform().rotation();
    // A creep of just 1 mm/s would use up the whole centimetre in this time.
    runSeconds(10);
    EXPECT_LT(glm::length(v.transform().position() - rest), 0.01f);
    EXPECT_LT(math::angle(v.transform().rotation(), attitude), 0.1f);
    EXPECT_LT(glm::length(v.rigidbody()->velocity()), 0.01f) << "reads as still, too";
}

TEST_F(VehicleTest, WheelsLeaveTheGroundOffARampAndFollowTheSuspensionBack) {
    ground();
    // The ramp runs from z 30 to 42 and rises 12 * tan(20) = 4.4 m, which the car takes at about
    // 25 m/s.
    ramp(Vec3(0, 0, 30), 20, 12, false);
    auto& v = vehicle(Vec3(0, kRideHeight, 0));
    runSeconds(0.5f);
    v.rigidbody()->setVelocity(Vec3(0, 0, 25));
    bool flew = false, landed = false;
    float hardest = 0;
    // At most 250 steps, 5 s, so a car that never lands ends the loop and fails the assertion
    // below.
    for (int i = 0; i < 250 && !landed; ++i) {
        drive(v, kStep, 0.3f);
        // Checked once, on the first step with all wheels off, so the suspension must already be
        // fully extended when contact is lost.
        if (!flew && all(v, false)) {
            flew = true;
            for (WheelCollider* w : v.wheels()) {
                // Hanging at full length below the top of its suspension.
                Vec3 p;
                Quat q;
                w->getWorldPose(p, q);
                const Vec3 top = w->transform().position();
                EXPECT_NEAR(glm::length(top - p), w->suspensionDistance, 0.01f);
                EXPECT_EQ(w->compression(), 0);
            }
        }
        if (flew) {
            // Gathered from take-off on, since the wheels may touch down one after another and the
            // first to land can take the hardest load before landed turns true.
            for (WheelCollider* w : v.wheels()) hardest = std::max(hardest, w->compression());
            landed = all(v, true);
        }
    }
    EXPECT_TRUE(flew) << "every wheel off the ground at once";
    ASSERT_TRUE(landed) << "and every one back on it";
    EXPECT_GT(v.transform().position().z, 50) << "after a real jump";
    runSeconds(0.5f);
    EXPECT_GT(hardest, 0.6f) << "the landing compresses the springs";
    EXPECT_NEAR(v.transform().up().y, 1, 0.05f);
}

// Nothing ends below a ramp or the ground, from a crawl up to the fastest top speed, over solid and thin
// ramps.
TEST_F(VehicleTest, NeverEndsBelowARampOrTheGround) {
    const float length = 12, foot = 30;
    for (bool thin : {false, true}) {
        for (float speed : {10.0f, 25.0f, 40.0f, 55.0f, VehicleController::kFastestTopSpeed}) {
            for (float angle : {10.0f, 20.0f, 30.0f}) {
                freshWorld();
                ground();
                ramp(Vec3(0, 0, foot), angle, length, thin);
                auto& v = vehicle(Vec3(0, kRideHeight, 0));
                // The limit is raised above the starting speeds, so the throttle keeps pushing the
                // car and does not let it slow to a lower top speed.
                v.maxSpeed = VehicleController::kFastestTopSpeed;
                runSeconds(0.3f);
                v.rigidbody()->setVelocity(Vec3(0, 0, speed));
                float worst = 1e9f;
                for (int i = 0; i < 400; ++i) {
                    drive(v, kStep, 1);
                    const Vec3 p = v.transform().position();
                    // The ramp counts within 4 m of its centre line and between its foot and its
                    // end; elsewhere the floor is the ground at 0. Six metres up a 20 degree ramp
                    // it is 6 * tan(20) = 2.18.
                    float floor = 0;  // what the vehicle's origin must stay above
                    if (std::abs(p.x) < 4 && p.z > foot && p.z < foot + length) {
                        floor = (p.z - foot) * std::tan(angle * math::kDeg2Rad);
                    }
                    // The smallest clearance over all 400 steps, so a dip through the surface
                    // fails even if the car comes back up.
                    worst = std::min(worst, p.y - floor);
                }
                const std::string which =
                    (thin ? "plank " : "wedge ") + std::to_string(speed) + " m/s " + std::to_string(angle) + " deg";
                EXPECT_GT(worst, 0.05f) << which;
                EXPECT_GT(v.transform().position().y, 0.1f) << which;
            }
        }
    }
}

TEST_F(VehicleTest, FastBodiesStopAtAThinWall) {
    // In one 0.02 s step 150 m/s covers 3 m and 300 m/s covers 6 m, both far more than the wall's
    // 0.1 m, so checking positions at the ends of steps would miss it.
    struct Case {
        bool car;
        float speed;
    } cases[] = {{true, VehicleController::kFastestTopSpeed}, {true, 150}, {false, 300}};
    for (const Case& c : cases) {
        freshWorld();
        ground();
        box("Wall", Vec3(0, 2, 30), Vec3(20, 4, 0.1f));
        Transform* mover;
        if (c.car) {
            auto& v = vehicle(Vec3(0, kRideHeight, 0));
            // Set directly because the loop below uses runSteps; the car keeps pressing on the
            // wall after it hits.
            v.throttleInput = 1;
            mover = &v.transform();
            runSeconds(0.3f);
            v.rigidbody()->setVelocity(Vec3(0, 0, c.speed));
        } else {
            GameObject& b = box("Ball", Vec3(0, 1, 0), Vec3(0.3f), true);
            mover = &b.transform();
            b.getComponent<Rigidbody>()->setVelocity(Vec3(0, 0, c.speed));
        }
        float farthest = -1e9f;
        for (int i = 0; i < 100; ++i) {
            runSteps(1);
            // The farthest point is kept, not the last, so a body that passes through and bounces
            // back still fails.
            farthest = std::max(farthest, mover->position().z);
        }
        EXPECT_LT(farthest, 30) << (c.car ? "car " : "box ") << c.speed;
    }
}

}  // namespace
}  // namespace physics_test
