// How the thirteen vehicle templates drive, measured in small worlds with only their physics parts (the
// Rigidbody, the body's box, the wheels and the vehicle component, cut from content/templates/VehicleN.json):
// jumps against the projectile, cornering grip, pulling away, a steering tap at speed, parking on a slope, a
// heavy landing, braking and barrier hits. docs/physics.md keeps the figures these print beside the targets.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

using platform::VehicleController;

// Templates are numbered from 0, so indexes run from 0 to 12 and also pick the row in kTargets.
constexpr int kVehicles = 13;
constexpr float kG = 9.81f;
// 100 km/h in m/s, about 27.78.
constexpr float kKmh100 = 100 / 3.6f;

// The template's root with its physics components, the body collider and the wheels; nothing else.
std::string cutTemplate(int index) {
    // Returns the reduced template as JSON text for load(). The path starts at the source folder,
    // so the tests measure the templates the game uses and need no copies.
    const std::string file =
        std::string(STUNTS_SOURCE_DIR) + "/content/templates/Vehicle" + std::to_string(index) + ".json";
    std::ifstream in(file);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
    // failed open the parse below throws and ends the test.
    EXPECT_TRUE(in) << file;
    const nlohmann::json doc = nlohmann::json::parse(in);
    nlohmann::json root = doc["objects"][0];
    nlohmann::json comps = nlohmann::json::array();
    for (const auto& c : root["components"]) {
        if (c["type"] == "Rigidbody" || c["type"] == "VehicleController") comps.push_back(c);
    }
    nlohmann::json children = nlohmann::json::array();
    // Taken by copy, because the child is cut down before it is kept.
    for (nlohmann::json c : root["children"]) {
        const std::string name = c["name"];
        // rfind from position 0 finds the text only at the start, so every name beginning with
        // Wheel passes, while Body has to match whole.
        if (name != "Body" && name.rfind("Wheel", 0) != 0) continue;
        c.erase("children");
        nlohmann::json kept = nlohmann::json::array();
        // The default array covers a child that has no components entry.
        for (const auto& k : c.value("components", nlohmann::json::array())) {
            if (k["type"] == "BoxCollider" || k["type"] == "WheelCollider") kept.push_back(k);
        }
        // A child left without a collider has no part in the physics and is dropped.
        if (kept.empty()) continue;
        c["components"] = kept;
        children.push_back(c);
    }
    root["components"] = comps;
    root["children"] = children;
    // The template's own position is cleared; place() sets the real one after loading.
    root["position"] = {0, 0, 0};
    nlohmann::json out;
    out["types"] = {"Rigidbody", "BoxCollider", "WheelCollider", "VehicleController"};
    out["objects"] = {root};
    return out.dump();
}

class DrivingFeelTest : public PhysicsTest {
protected:
    // The cut keeps a single root, so front() is the car. It is moved right after loading, before
    // a step has run.
    VehicleController& place(int index, Vec3 position, Quat rotation = Quat(1, 0, 0, 0)) {
        GameObject* car = load(cutTemplate(index)).front();
        car->transform().setPositionAndRotation(position, rotation);
        return *car->getComponent<VehicleController>();
    }

    // A fresh world with flat ground and vehicle `index` settled on it at the origin, heading +z.
    VehicleController& settled(int index) {
        // A world for each vehicle keeps the ramps, walls and cars of earlier cases out of the
        // measurement. The car is set down from a small height and given 100 steps to come to rest
        // on its suspension.
        freshWorld();
        ground();
        auto& v = place(index, Vec3(0, 1.2f, 0));
        runSeconds(2);
        return v;
    }

    // One step holding `speed` with the throttle (and the brake above it), the steering as given.
    static void hold(VehicleController& v, float speed, float steer) {
        // Proportional control on the speed error: 0.5 m/s too slow gives 0.4 throttle, and 1.25
        // m/s or more gives full. 1 m/s too fast gives 0.3 brake. The clamps keep one pedal at
        // zero while the other is used. Only the inputs are set here, so the caller runs the step
        // and calls again before the next.
        const float error = speed - v.speed();
        v.throttleInput = std::clamp(error * 0.8f, 0.0f, 1.0f);
        v.brakeInput = std::clamp(-error * 0.3f, 0.0f, 1.0f);
        v.steerInput = steer;
    }

    // Vehicle at `speed` straight ahead, its suspension settled at that speed.
    VehicleController& cruising(int index, float speed) {
        // The speed is given at once instead of driven up to, then held for 50 steps, one second,
        // so that the squat from the sudden start has time to fade. The velocity is along world z
        // because settled() leaves the car heading that way.
        auto& v = settled(index);
        v.rigidbody()->setVelocity(Vec3(0, 0, speed));
        for (int i = 0; i < 50; ++i) {
            hold(v, speed, 0);
            runSteps(1);
        }
        return v;
    }
};

// The lowest point of the body's box, world height.
float lowestCorner(const VehicleController& v) {
    const Transform* bodyT = v.transform().find("Body");
    // Without a body the result is far above any ground, so a caller's touch test rests on the
    // wheels alone.
    if (!bodyT) return 1e9f;
    const auto* box = bodyT->gameObject().getComponent<BoxCollider>();
    const Vec3 half = box->size * 0.5f;
    float lowest = 1e9f;
    // The three bits of k pick the sign on each axis: k = 5, binary 101, is +x, -y, +z. All eight
    // are tried because a pitched or rolled body can have any of them lowest.
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner(k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y, k & 4 ? half.z : -half.z);
        lowest = std::min(lowest, bodyT->transformPoint(box->center + corner).y);
    }
    return lowest;
}

// Each vehicle's targets: cornering grip (g) at full lock and its 0-100 km/h band (s).
struct Targets {
    // The name is used in printed and failure text. The grip budget is not in the table: the
    // corner test reads it from the vehicle's own cornerGrip.
    const char* name;
    float zeroTo100Low, zeroTo100High;
};
// Rows follow the template numbers, so a new vehicle needs its row at the matching place.
constexpr Targets kTargets[kVehicles] = {
    {"Hatch", 7.0f, 9.0f},   {"Rally", 5.0f, 7.0f},  {"Pickup", 6.5f, 8.5f}, {"Muscle", 4.0f, 5.5f},
    {"Buggy", 5.5f, 7.5f},   {"Van", 7.0f, 9.0f},    {"Sport", 4.0f, 5.5f},  {"Suv", 6.0f, 8.0f},
    {"Coupe", 4.8f, 6.5f},   {"Police", 4.2f, 6.0f}, {"Truck", 7.0f, 9.0f},  {"Racer", 4.0f, 5.5f},
    {"Monster", 5.8f, 7.8f},
};

TEST_F(DrivingFeelTest, JumpsFlyAsTheProjectileFromTheirTakeOff) {
    for (int index = 0; index < kVehicles; ++index) {
        for (float angle : {15.0f, 30.0f}) {
            for (float speed : {10.0f, 20.0f, 30.0f}) {
                auto& v = settled(index);
                // 40 m of flat ground before the ramp let even the fastest car run straight for
                // over a second.
                const float foot = 40;
                ramp(Vec3(0, 0, foot), angle, 8, false);
                v.rigidbody()->setVelocity(Vec3(0, 0, speed));
                const std::string which = std::string(kTargets[index].name) + " " + std::to_string(angle) + " deg " +
                                          std::to_string(speed) + " m/s";
                // Take-off is the last step off the ramp with nothing touching; landing the first touch of a
                // wheel or the body beyond the ramp.
                Vec3 from(0), launch(0), to(0);
                // touching holds the result of the step before, so that take-off and landing are
                // seen as changes.
                bool touching = true, landed = false;
                // 600 steps are 12 s. The slowest run needs about 4 s to reach the ramp, so a jump
                // that never lands ends in a failure and not in an endless loop.
                for (int i = 0; i < 600 && !landed; ++i) {
                    if (touching)
                        hold(v, speed, 0);
                    else
                        v.throttleInput = v.brakeInput = 0;
                    // In the air the pedals are let go before this step, since the projectile it
                    // is compared with has no drive or brakes either.
                    runSteps(1);
                    // Wheels count on the ramp as well as on the ground. The height test catches a
                    // body that comes down on the flat before its wheels.
                    const bool touches = v.isGrounded() || lowestCorner(v) < 0.03f;
                    const Vec3 com = v.rigidbody()->worldCenterOfMass();
                    // Hops before the ramp are ignored. If a car skips on the ramp and lifts off
                    // again, the later take-off overwrites the earlier one.
                    if (touching && !touches && com.z > foot) {
                        from = com;
                        launch = v.rigidbody()->velocity();
                    } else if (!touching && touches && com.z > foot + 10) {
                        landed = true;
                        to = com;
                    }
                    touching = touches;
                }
                // Stops here without a landing, because the distances below would be worked out
                // from zero vectors.
                ASSERT_TRUE(landed) << which;
                // Where the projectile from the take-off state comes down to the landing height.
                const float drop = from.y - to.y;
                // The later root of the height equation, when the path is back at the landing
                // height. With 5 m/s upward and a 2 m drop it is (5 + sqrt(25 + 39.24)) / 9.81,
                // about 1.33 s; at 8.66 m/s forward that is 11.5 m.
                const float t = (launch.y + std::sqrt(launch.y * launch.y + 2 * kG * drop)) / kG;
                const float projectile = std::hypot(launch.x, launch.z) * t;
                const float flown = std::hypot(to.x - from.x, to.z - from.z);
                std::printf(
                    "[ measured ] jump %-8s %2.0f deg %2.0f m/s: took off at %5.2f m/s, flew %6.2f m, "
                    "projectile %6.2f m (%+.2f%%)\n",
                    kTargets[index].name, angle, speed, glm::length(launch), flown, projectile,
                    100 * (flown - projectile) / projectile);
                // Two percent either way, so about 0.23 m on a jump of 11.5 m.
                EXPECT_NEAR(flown, projectile, 0.02f * projectile) << which;
            }
        }
    }
}

TEST_F(DrivingFeelTest, FullLockCornersWithinTheGripBudget) {
    for (int index = 0; index < kVehicles; ++index) {
        for (float kmh : {50.0f, 100.0f}) {
            const float speed = kmh / 3.6f;
            auto& v = cruising(index, speed);
            float lateral = 0, roll = 0, lowestUp = 1, slowest = speed;
            // Four seconds at full lock. The first 150 steps bring the car onto a steady circle,
            // and only the last 50 are averaged, which is why each sample is divided by 50.
            for (int i = 0; i < 200; ++i) {
                hold(v, speed, 1);
                runSteps(1);
                // Watched from the first step, since turning in could tip the car before the
                // averaging starts.
                lowestUp = std::min(lowestUp, v.transform().up().y);
                if (i >= 150) {
                    // Sideways acceleration on the circle: speed times the turn rate.
                    lateral +=
                        glm::length(v.rigidbody()->velocity()) * std::abs(v.rigidbody()->angularVelocity().y) / 50;
                    // The height of the right-hand axis is the sine of its lean, turned into
                    // degrees after averaging: 0.05 is about 2.9 degrees.
                    roll += std::abs(v.transform().right().y) / 50;
                    slowest = std::min(slowest, v.speed());
                }
            }
            const float g = lateral / kG;
            const float rollDegrees = std::asin(roll) * math::kRad2Deg;
            std::printf(
                "[ measured ] corner %-8s %3.0f km/h: %.2f g (budget %.2f g), body roll %.1f deg, "
                "at %.1f m/s\n",
                kTargets[index].name, kmh, g, v.cornerGrip, rollDegrees, slowest);
            const std::string which = std::string(kTargets[index].name) + " " + std::to_string(kmh) + " km/h";
            // Checked because a car that slows down would corner at less than the speed under
            // test.
            EXPECT_GT(slowest, speed * 0.9f) << which << ": held its speed";
            EXPECT_GE(g, v.cornerGrip * 0.9f) << which;
            // With a cornerGrip of 1.0 the band is 0.9 to 1.12 g. With 1.4 the upper end would be
            // 1.57, and the fixed limit of 1.5 takes over.
            EXPECT_LE(g, std::min(1.5f, v.cornerGrip * 1.12f)) << which;
            EXPECT_GT(rollDegrees, 0.5f) << which << ": the body leans out of the corner";
            // An up axis of 0.95 allows a tilt of about 18 degrees.
            EXPECT_GT(lowestUp, 0.95f) << which << ": and stays on its wheels";
        }
    }
}

TEST_F(DrivingFeelTest, PullsAwayToOneHundredWithinItsBand) {
    for (int index = 0; index < kVehicles; ++index) {
        auto& v = settled(index);
        float seconds = 0;
        // The limit of 20 s ends the loop for a car that never gets there, which then fails the
        // upper bound.
        while (v.speed() < kKmh100 && seconds < 20) {
            v.throttleInput = 1;
            runSteps(1);
            seconds += kStep;
        }
        std::printf("[ measured ] 0-100 km/h %-8s %.2f s (band %.1f-%.1f s)\n", kTargets[index].name, seconds,
                    kTargets[index].zeroTo100Low, kTargets[index].zeroTo100High);
        EXPECT_GE(seconds, kTargets[index].zeroTo100Low) << kTargets[index].name;
        EXPECT_LE(seconds, kTargets[index].zeroTo100High) << kTargets[index].name;
    }
}

TEST_F(DrivingFeelTest, BrakesStopFromOneHundredWithinTyreGrip) {
    for (int index = 0; index < kVehicles; ++index) {
        auto& v = cruising(index, kKmh100);
        const float start = v.transform().position().z;
        float seconds = 0;
        // Stops a little above zero, so that a slow creep at the end does not stretch the time;
        // the 10 s limit ends it in any case.
        while (v.speed() > 0.1f && seconds < 10) {
            // The last hold() may have left some throttle on, which would work against the brake.
            v.throttleInput = 0;
            v.brakeInput = 1;
            runSteps(1);
            seconds += kStep;
        }
        const float distance = v.transform().position().z - start;
        // Mean deceleration from the distance, v² / 2d: a stop in 40 m gives 771.6 / 80 = 9.65
        // m/s², or 0.98 g.
        const float g = kKmh100 * kKmh100 / (2 * distance) / kG;
        // What the brakes alone would give, as force over mass, also in g so that it can be set
        // beside the tyre grip.
        const float braking = v.brakeForce / v.rigidbody()->mass / kG;
        std::printf("[ measured ] brake %-8s from 100 km/h in %.1f m: %.2f g (brakes %.2f g, tyres %.2f)\n",
                    kTargets[index].name, distance, g, braking, v.tyreGrip);
        EXPECT_NEAR(g, braking, 0.12f * braking) << kTargets[index].name << ": the brakes decide";
        // If the brakes asked for more than the tyres hold, the tyres would set the distance and
        // the comparison above would lose its meaning.
        EXPECT_LT(braking, v.tyreGrip) << kTargets[index].name << ": within what the tyres hold";
    }
}

TEST_F(DrivingFeelTest, ASteeringTapAtSpeedMovesTheCarLessThanALane) {
    for (int index = 0; index < kVehicles; ++index) {
        auto& v = cruising(index, kKmh100);
        const Vec3 start = v.transform().position();
        for (int i = 0; i < 100; ++i) {
            hold(v, kKmh100, i < 10 ? 1.0f : 0.0f);  // 0.2 s at full lock, then let go
            runSteps(1);
        }
        // Signed, not absolute: the car heads along +z with +x on its right, so a turn to the
        // wrong side fails the lower bound.
        const float aside = v.transform().position().x - start.x;
        std::printf("[ measured ] tap %-8s 0.2 s at 100 km/h: %.2f m aside in 2 s\n", kTargets[index].name, aside);
        EXPECT_GT(aside, 0.2f) << kTargets[index].name << ": it turns right";
        EXPECT_LT(aside, 3.5f) << kTargets[index].name;
    }
}

TEST_F(DrivingFeelTest, SteeringFollowsTheInputAtAHandsRate) {
    auto& v = settled(0);
    // Each row goes on from the angle the row before left. At 0.02 s a step, 5 steps at 3/s give
    // 0.3, and 5 steps back from full lock at 8/s leave 1 - 0.8 = 0.2. In the fourth row two steps
    // of 0.16 go from 0.2 to 0.04 and on to -0.12; eight steps of 0.06 then end at -0.6.
    struct Step {
        float input;
        int steps;
        float want;
    } steps[] = {
        {1, 5, 0.3f},     // out at steerSpeed (3/s)
        {1, 20, 1},       // and no further than full lock
        {0, 5, 0.2f},     // back at steerReturnSpeed (8/s)
        {-1, 2, -0.12f},  // through the centre as fast
        {-1, 8, -0.6f},   // and out the other way at steerSpeed again
    };
    for (const Step& s : steps) {
        for (int i = 0; i < s.steps; ++i) {
            v.steerInput = s.input;
            runSteps(1);
        }
        EXPECT_NEAR(v.appliedSteer(), std::max(-1.0f, s.want), 1e-4f) << s.input;
    }
    // Called with the wheels still at -0.6, so the zero has to come from the reset itself and not
    // from a slow return.
    v.resetVehicle();
    EXPECT_EQ(v.appliedSteer(), 0) << "a reset straightens the wheels";
}

TEST_F(DrivingFeelTest, ParkedOnATwentyDegreeSlopeItHolds) {
    const float angle = 20;
    for (int index = 0; index < kVehicles; ++index) {
        // Facing up the slope the car could roll backward, facing down it could roll forward; both
        // must hold.
        for (float heading : {0.0f, 180.0f}) {
            freshWorld();
            // The negative angle about the right axis lifts the +z end, so heading 0 faces uphill.
            const Quat tilt = math::angleAxis(-angle, math::kRight);
            // The box is 2 m thick and its centre lies 1 m below the origin along the tilted
            // normal, so the top face passes through the origin.
            GameObject& slope = box("Slope", tilt * Vec3(0, -1, 0), Vec3(40, 2, 400));
            slope.transform().setRotation(tilt);
            // The heading is applied first and the tilt after it, so the car turns within the
            // plane of the slope and starts 0.8 m off the surface.
            auto& v = place(index, tilt * Vec3(0, 0.8f, 0), tilt * math::angleAxis(heading, math::kUp));
            // Stopped on the slope with the brake, then the pedals let go.
            drive(v, 2, 0, 0, 1);
            runSeconds(1);
            // Read after a second without pedals, so that the settling is not counted as rolling.
            const Vec3 parked = v.transform().position();
            runSeconds(10);
            const float moved = glm::length(v.transform().position() - parked);
            std::printf("[ measured ] slope %-8s facing %s: %.2f cm in 10 s\n", kTargets[index].name,
                        heading == 0 ? "uphill  " : "downhill", moved * 100);
            EXPECT_LT(moved, 0.02f) << kTargets[index].name << " " << heading;
        }
    }
}

// The handbrake brakes the rear wheels alone: from 72 km/h, a second of it straight costs what its force
// on the rear wheels costs (beyond coasting), and held in a full-lock turn the front wheels roll free.
TEST_F(DrivingFeelTest, TheHandbrakeBrakesTheRearWheelsOnly) {
    const float start = 20, seconds = 1;
    for (int index = 0; index < kVehicles; ++index) {
        float lost[3] = {};  // coasting, the handbrake straight, a handbrake turn
        for (int run = 0; run < 3; ++run) {
            auto& v = cruising(index, start);
            const float from = glm::length(v.rigidbody()->velocity());
            const float wheelLoad = v.rigidbody()->mass * kG / 4;
            for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) {
                v.throttleInput = v.brakeInput = 0;
                v.handbrakeInput = run == 0 ? 0.0f : 1.0f;
                v.steerInput = run == 2 ? 1.0f : 0.0f;
                runSteps(1);
                if (run == 0) continue;
                for (WheelCollider* w : v.wheels()) {
                    const bool front = w->transform().localPosition().z > 0;
                    const std::string which = std::string(kTargets[index].name) + " " + w->gameObject().name() +
                                              (run == 2 ? " turning" : " straight");
                    // No more brake on a front wheel than the rolling resistance of coasting.
                    if (front)
                        EXPECT_LT(w->brakeTorque, 0.05f * wheelLoad * w->radius) << which;
                    else
                        EXPECT_GT(w->brakeTorque, 0.25f * v.handbrakeForce * w->radius) << which;
                    WheelHit hit;
                    if (!front || !w->getGroundHit(hit)) continue;
                    // Rolling free: its spin follows the ground under it (Bullet's wheels spin with the ground
                    // speed along the body's heading).
                    const Vec3 heading = v.transform().forward();
                    const float ground = glm::dot(v.rigidbody()->pointVelocity(hit.point), heading);
                    const float rolling = w->rpm() * 2 * math::kPi / 60 * w->radius;
                    EXPECT_NEAR(rolling, ground, 1.0f) << which << ": a front wheel does not roll free";
                }
            }
            lost[run] = from - glm::length(v.rigidbody()->velocity());
        }
        auto& v = cruising(index, start);
        const float rearOnly = v.handbrakeForce / v.rigidbody()->mass * seconds;
        std::printf(
            "[ measured ] handbrake %-8s 1 s from 72 km/h: %.2f m/s lost straight (coasting %.2f, rear-only brake "
            "%.2f), %.2f m/s in a full-lock turn\n",
            kTargets[index].name, lost[1], lost[0], rearOnly, lost[2]);
        EXPECT_NEAR(lost[1] - lost[0], rearOnly, 0.1f * rearOnly) << kTargets[index].name;
    }
}

// The tallest ramp the courses lay: its rise and length, m. A level's course is the pieces in its template
// (content/templates/Level*.json); a jump's or a flight's ramp is as high and as long as the piece says.
struct Ramp {
    float rise = 0, length = 1;
};
Ramp tallestCourseRamp() {
    Ramp tallest;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(STUNTS_SOURCE_DIR) + "/content/templates")) {
        if (entry.path().filename().string().rfind("Level", 0) != 0) continue;
        std::ifstream in(entry.path());
        const nlohmann::json level = nlohmann::json::parse(in);
        if (!level.contains("course")) continue;
        for (const auto& piece : level["course"]["pieces"]) {
            const std::string type = piece.value("type", "");
            if ((type == "jump" || type == "flight") && piece.value("rise", 0.0) > tallest.rise)
                tallest = {piece["rise"].get<float>(), piece["length"].get<float>()};
        }
    }
    return tallest;
}

// A 5 m drop on flat ground, and the highest jump on the courses: off the tallest ramp at the vehicle's top
// speed, it comes down from the ramp's top plus the climb of its take-off. Both land on the wheels, level.
TEST_F(DrivingFeelTest, HardLandingsStopAtTheBumpStopsWithTheBodyClear) {
    const Ramp ramp = tallestCourseRamp();
    ASSERT_GT(ramp.rise, 2.5f) << "the courses' ramps were not found";
    const float slope = std::atan2(ramp.rise, ramp.length);
    for (int index = 0; index < kVehicles; ++index) {
        for (bool jump : {false, true}) {
            freshWorld();
            ground();
            auto& v = place(index, Vec3(0, 100, 0));
            const float speed = jump ? v.maxSpeed : 0;
            const float climb = speed * std::sin(slope);
            const float height = jump ? ramp.rise + climb * climb / (2 * kG) : 5;
            v.transform().setPosition(Vec3(0, height + 1.2f, 0));
            v.rigidbody()->setVelocity(Vec3(0, 0, speed));
            float lowest = 1e9f, deepest = 0;
            for (int i = 0; i < 200; ++i) {
                runSteps(1);
                lowest = std::min(lowest, lowestCorner(v));
                for (WheelCollider* w : v.wheels()) deepest = std::max(deepest, w->compression());
            }
            const std::string which =
                std::string(kTargets[index].name) + (jump ? " off the highest jump" : " dropped 5 m");
            std::printf(
                "[ measured ] landing %-8s %4.1f m at %2.0f m/s: body %.3f m clear at the lowest, %.0f%% of the "
                "travel used (stop from %.0f%%)\n",
                kTargets[index].name, height, speed, lowest, deepest * 100, (1 - v.bumpStop) * 100);
            EXPECT_GT(lowest, 0.02f) << which << ": the body touched the ground";
            EXPECT_GT(deepest, 1 - v.bumpStop) << which << ": a landing that never reached the stop";
            EXPECT_LT(deepest, 0.99f) << which << ": the suspension ran through its stop";
            EXPECT_NEAR(v.transform().up().y, 1, 0.02f) << which << ": and lands on its wheels";
        }
    }
}

TEST_F(DrivingFeelTest, BarrierHitsCostSpeedByTheirAngle) {
    struct Case {
        float degrees;
        float lowShare, highShare;  // of the speed lost within a second of the hit
    } cases[] = {{5, 0.04f, 0.20f}, {15, 0.15f, 0.35f}, {30, 0.35f, 0.80f}};
    for (const Case& c : cases) {
        // One vehicle is enough here, as the angle is what changes between the cases.
        auto& v = cruising(0, kKmh100);
        // A long wall 6 m to the right, the car turned toward it.
        box("Barrier", Vec3(6, 0.5f, 150), Vec3(0.4f, 2, 400));
        v.transform().setRotation(math::angleAxis(c.degrees, math::kUp));
        // The velocity is turned along with the body; otherwise the car would start in a sideways
        // slide and lose speed before the wall.
        v.rigidbody()->setVelocity(v.transform().forward() * kKmh100);
        float touched = -1, seconds = 0;
        // Runs for one second after the touch, or for 6 s if there is none.
        while (seconds < 6 && (touched < 0 || seconds < touched + 1)) {
            // No throttle and no steering, so the car neither makes up lost speed nor turns away
            // from the wall.
            v.throttleInput = v.brakeInput = v.steerInput = 0;
            runSteps(1);
            seconds += kStep;
            // The wall's near face is at x = 6 - 0.2 = 5.8. The hit is timed from the moment the
            // car's origin passes 3.2, which is 2.6 m short of that face.
            if (touched < 0 && v.transform().position().x > 6 - 0.2f - 2.6f) touched = seconds;
        }
        // Uses the length of the velocity, so speed kept while sliding along the wall does not
        // count as lost.
        const float lost = 1 - glm::length(v.rigidbody()->velocity()) / kKmh100;
        std::printf("[ measured ] barrier at %2.0f deg from 100 km/h: %.0f%% of the speed lost\n", c.degrees,
                    lost * 100);
        // Still -1 if the car never came near the wall, which would make the loss below
        // meaningless.
        EXPECT_GT(touched, 0) << c.degrees;
        EXPECT_GT(lost, c.lowShare) << c.degrees;
        EXPECT_LT(lost, c.highShare) << c.degrees;
    }
}

}  // namespace
}  // namespace physics_test
