// Hard landings in the game itself, for every vehicle: the whole template (its balance in the air swinging the
// body to its landing attitude), on the level with the tallest ramp of the courses, driven over that ramp by
// the autopilot; and a 5 m drop onto the flat start of that level. The body never touches the ground, and the
// suspension ends in its bump stop, short of the top of its travel.
#include "E2eSupport.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/headless/Autopilot.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Find.h"
#include "platform/vehicle/VehicleController.h"

namespace e2e {
namespace {

constexpr int kVehicles = 13;
constexpr float kWatchSeconds = 1.5f;     // after the first wheel touches
constexpr float kLeastAirSeconds = 0.5f;  // in the air before the touch that counts as the landing

// The level whose course lays the tallest ramp (its environment scene as loaded, a level's "EnvironmentToLoad").
int levelWithTallestRamp() {
    float tallest = 0;
    std::string scene;
    std::function<void(const nlohmann::json&, const std::string&)> visit = [&](const nlohmann::json& o,
                                                                               const std::string& env) {
        if (o.value("name", "").rfind("Ramp", 0) == 0 && o.contains("scale") && o["scale"][1] > tallest) {
            tallest = o["scale"][1];
            scene = env;
        }
        for (const auto& c : o.value("children", nlohmann::json::array())) visit(c, env);
    };
    for (const auto& entry : std::filesystem::directory_iterator(kContent / "scenes")) {
        const std::string name = entry.path().stem().string();
        if (name.rfind("Env", 0) != 0) continue;
        const nlohmann::json doc = loadedContent("scenes/" + name + ".json");  // its course laid
        for (const auto& o : doc["objects"]) visit(o, name);
    }
    for (int level = 0; level < 20; ++level) {
        const nlohmann::json doc = contentFile("templates/Level" + std::to_string(level) + ".json");
        for (const auto& c : doc["objects"][0]["components"]) {
            if (c["type"] == "LevelInfo" && c["fields"].value("EnvironmentToLoad", "") == scene) return level;
        }
    }
    ADD_FAILURE() << "no level loads " << scene;
    return 0;
}

// The top edge of the tallest ramp in the open scenes: the unit wedge rises toward its +z.
engine::Vec3 tallestRampLip() {
    const engine::Transform* tallest = nullptr;
    for (engine::MeshCollider* c : engine::findObjectsOfType<engine::MeshCollider>()) {
        const engine::Transform& t = c->transform();
        if (t.gameObject().name().rfind("Ramp", 0) != 0) continue;
        if (!tallest || t.lossyScale().y > tallest->lossyScale().y) tallest = &t;
    }
    if (!tallest) return engine::Vec3(0);
    return tallest->transformPoint(engine::Vec3(0, 0.5f, 0.5f));
}

// Body contacts with the ground: anything that does not move, touched from above.
class GroundTouches : public engine::Behaviour {
public:
    int count = 0;
    void onCollisionEnter(const engine::Collision& collision) override {
        if (collision.rigidbody) return;
        for (const auto& p : collision.contacts) {
            if (p.normal.y > 0.5f) {
                ++count;
                return;
            }
        }
    }
};

// What one landing did: the lowest the body came over the ground, the most travel a wheel used.
struct Landing {
    bool landed = false;
    float clearance = std::numeric_limits<float>::max();
    float deepest = 0;
    float pitch = 0;  // degrees, positive nose up, as the first wheel touched
    int touches = 0;
};

class HardLanding : public GameplayScene {
protected:
    platform::VehicleController& vehicle() {
        auto* v = game::GameManager::Instance()->vehicleObj->getComponent<platform::VehicleController>();
        if (!v) throw std::runtime_error("the vehicle has no physics");
        return *v;
    }

    // How high the body box's lowest corner is over the ground under it (the top surface below the corner,
    // looked for from half a metre above it).
    static float clearance(const platform::VehicleController& v) {
        const engine::Transform* body = v.transform().find("Body");
        const auto* box = body ? body->gameObject().getComponent<engine::BoxCollider>() : nullptr;
        if (!box) return -1;
        const engine::Vec3 half = box->size * 0.5f;
        float lowest = std::numeric_limits<float>::max();
        for (int k = 0; k < 8; ++k) {
            const engine::Vec3 corner(k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y, k & 4 ? half.z : -half.z);
            const engine::Vec3 at = body->transformPoint(box->center + corner);
            float ground = -std::numeric_limits<float>::max();
            for (const auto& hit :
                 engine::Physics::raycastAll(at + engine::Vec3(0, 0.5f, 0), engine::Vec3(0, -1, 0), 20)) {
                if (hit.rigidbody != v.rigidbody()) ground = std::max(ground, hit.point.y);
            }
            lowest = std::min(lowest, at.y - ground);
        }
        return lowest;
    }

    static bool anyGrounded(const platform::VehicleController& v) {
        for (engine::WheelCollider* w : v.wheels()) {
            if (w->isGrounded()) return true;
        }
        return false;
    }

    // Steps the game (with the autopilot driving when given) until `started` says the jump has begun, then
    // through the first touch of a wheel after kLeastAirSeconds in the air and kWatchSeconds beyond it; gives
    // up after `limit` seconds.
    Landing watchLanding(app::Autopilot* pilot, const std::function<bool()>& started, float limit) {
        platform::VehicleController& v = vehicle();
        auto& touches = v.gameObject().addComponent<GroundTouches>();
        Landing landing;
        bool jumping = false;
        float inAir = 0, sinceLanding = 0;
        for (float t = 0; t < limit && sinceLanding < kWatchSeconds; t += kFrame) {
            if (pilot) pilot->drive();
            frames(1);
            if (!jumping) {
                jumping = started();
                touches.count = 0;
                continue;
            }
            if (!landing.landed) {
                if (!anyGrounded(v)) {
                    inAir += kFrame;
                    continue;
                }
                if (inAir < kLeastAirSeconds) {
                    inAir = 0;  // a bump on the way, not the landing
                    continue;
                }
                landing.landed = true;
                const engine::Vec3 f = v.transform().forward();
                landing.pitch = std::atan2(f.y, std::hypot(f.x, f.z)) * engine::math::kRad2Deg;
            }
            sinceLanding += kFrame;
            landing.clearance = std::min(landing.clearance, clearance(v));
            for (engine::WheelCollider* w : v.wheels()) landing.deepest = std::max(landing.deepest, w->compression());
        }
        landing.touches = touches.count;
        return landing;
    }

    void expectHeld(const Landing& landing, const platform::VehicleController& v, const std::string& which) {
        std::printf("[ measured ] %s: pitch %.1f deg at touch-down, body %.3f m clear, %.0f%% of the travel used\n",
                    which.c_str(), landing.pitch, landing.clearance, landing.deepest * 100);
        ASSERT_TRUE(landing.landed) << which << ": never landed";
        EXPECT_EQ(landing.touches, 0) << which << ": the body touched the ground";
        EXPECT_GT(landing.clearance, 0.02f) << which << ": the body came down to the ground";
        EXPECT_GT(landing.deepest, 1 - v.bumpStop) << which << ": a landing that never reached the stop";
        EXPECT_LT(landing.deepest, 0.99f) << which << ": the suspension ran through its stop";
    }
};

TEST_F(HardLanding, OffTheTallestRampOfTheCoursesTheBodyStaysOffTheGround) {
    const int level = levelWithTallestRamp();
    for (int index = 0; index < kVehicles; ++index) {
        play(level, index);
        const engine::Vec3 lip = tallestRampLip();
        app::Autopilot pilot(engine());
        platform::VehicleController& v = vehicle();
        // The jump begins as the vehicle leaves the lip.
        const auto overLip = [&] {
            const engine::Vec3 p = v.transform().position();
            return std::hypot(p.x - lip.x, p.z - lip.z) < 3 && !anyGrounded(v);
        };
        const Landing landing = watchLanding(&pilot, overLip, 90);
        expectHeld(landing, v, "vehicle " + std::to_string(index) + " off the tallest ramp");
        EXPECT_EQ(pilot.resetsPressed(), 0);
    }
}

TEST_F(HardLanding, DroppedFiveMetresOntoFlatGroundTheBodyStaysOffTheGround) {
    const int level = levelWithTallestRamp();
    for (int index = 0; index < kVehicles; ++index) {
        play(level, index);
        platform::VehicleController& v = vehicle();
        frames(120);  // settled at the start
        v.transform().setPosition(v.transform().position() + engine::Vec3(0, 5, 0));
        v.rigidbody()->setVelocity(engine::Vec3(0));
        v.rigidbody()->setAngularVelocity(engine::Vec3(0));
        const auto atOnce = [] { return true; };
        const Landing landing = watchLanding(nullptr, atOnce, 5);
        expectHeld(landing, v, "vehicle " + std::to_string(index) + " dropped 5 m");
    }
}

}  // namespace
}  // namespace e2e
