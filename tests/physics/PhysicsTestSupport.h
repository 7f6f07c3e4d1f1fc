#pragma once
// Small worlds for the physics tests: a running engine stepped one physics step per frame, ground, boxes,
// ramps and a test vehicle built from a template text (so its fields go through content loading).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "platform/PlatformTypes.h"
#include "platform/vehicle/VehicleController.h"

namespace physics_test {

using namespace engine;

inline constexpr float kStep = 0.02f;

// The vehicle most tests drive: 1200 kg, rear-wheel drive, wheels 0.36 m on 0.3 m of travel.
inline const char* kVehicleTemplate = R"({
  "types": ["Rigidbody", "BoxCollider", "WheelCollider", "VehicleController"],
  "objects": [ { "name": "Car", "tag": "Player",
    "components": [
      { "type": "Rigidbody", "fields": { "mass": 1200, "angularDrag": 0.1, "centerOfMass": [0, -0.3, 0] } },
      { "type": "VehicleController", "fields": { "maxSpeed": 40, "engineForce": 7000 } } ],
    "children": [
      { "name": "Body", "position": [0, 0.15, 0],
        "components": [ { "type": "BoxCollider", "fields": { "size": [1.8, 0.7, 4.2] } } ] },
      { "name": "WheelFL", "position": [-0.8, -0.1, 1.35],
        "components": [ { "type": "WheelCollider", "fields": { "radius": 0.36, "suspensionDistance": 0.3 } } ] },
      { "name": "WheelFR", "position": [0.8, -0.1, 1.35],
        "components": [ { "type": "WheelCollider", "fields": { "radius": 0.36, "suspensionDistance": 0.3 } } ] },
      { "name": "WheelRL", "position": [-0.8, -0.1, -1.35],
        "components": [ { "type": "WheelCollider", "fields": { "radius": 0.36, "suspensionDistance": 0.3 } } ] },
      { "name": "WheelRR", "position": [0.8, -0.1, -1.35],
        "components": [ { "type": "WheelCollider", "fields": { "radius": 0.36, "suspensionDistance": 0.3 } } ] } ] } ] })";

// Height of the test vehicle's origin above flat ground once it has settled, roughly.
inline constexpr float kRideHeight = 0.65f;

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        platform::registerPlatformTypes();
        Log::setConsole(false);
    }

    void runSteps(int steps) { engine().runFrames(steps, kStep); }
    void runSeconds(float seconds) { runSteps(static_cast<int>(std::lround(seconds / kStep))); }

    // Builds objects from content text and puts them in the active scene; fails the test on a bad text.
    std::vector<GameObject*> load(const std::string& text) {
        std::string error;
        auto doc = ContentDocument::parse(text, "templates/test.json", error);
        std::vector<std::unique_ptr<GameObject>> roots;
        if (doc) (void)doc->build(roots, error);
        EXPECT_EQ(error, "");
        std::vector<GameObject*> out;
        for (auto& root : roots) out.push_back(&engine().scenes().activeScene().attach(std::move(root)));
        return out;
    }

    GameObject& box(const std::string& name, Vec3 position, Vec3 size, bool body = false, float mass = 1) {
        GameObject* o = GameObject::create(name);
        o->transform().setPosition(position);
        o->addComponent<BoxCollider>().size = size;
        if (body) o->addComponent<Rigidbody>().mass = mass;
        return *o;
    }

    // A wide flat slab whose top is at y = 0.
    GameObject& ground() { return box("Ground", Vec3(0, -1, 0), Vec3(4000, 2, 4000)); }

    // A ramp rising along +z from `foot`. Solid ramps are wedge meshes; thin ones are 0.1 m planks.
    GameObject& ramp(Vec3 foot, float degrees, float length, bool thin) {
        const float rise = length * std::tan(degrees * math::kDeg2Rad);
        GameObject* o = GameObject::create(thin ? "Plank" : "Wedge");
        if (thin) {
            const float slope = length / std::cos(degrees * math::kDeg2Rad);
            o->transform().setPosition(foot + Vec3(0, rise * 0.5f, length * 0.5f));
            o->transform().setEulerAngles(Vec3(-degrees, 0, 0));
            o->addComponent<BoxCollider>().size = Vec3(8, 0.1f, slope);
        } else {
            // The unit wedge rises toward +z from height 0 to 1; scaled to the ramp.
            o->transform().setPosition(foot + Vec3(0, rise * 0.5f, length * 0.5f));
            o->transform().setLocalScale(Vec3(8, rise, length));
            o->addComponent<MeshRenderer>().mesh = PrimitiveMesh::Wedge;
            o->addComponent<MeshCollider>();
        }
        return *o;
    }

    platform::VehicleController& vehicle(Vec3 position, float yawDegrees = 0) {
        GameObject* car = load(kVehicleTemplate).front();
        car->transform().setPositionAndRotation(position, math::angleAxis(yawDegrees, math::kUp));
        return *car->getComponent<platform::VehicleController>();
    }

    // A vehicle on flat ground, settled on its wheels.
    platform::VehicleController& settledVehicle(Vec3 position = Vec3(0, kRideHeight + 0.05f, 0), float yaw = 0) {
        ground();
        auto& v = vehicle(position, yaw);
        runSeconds(1.5f);
        return v;
    }

    // Holds the inputs for `seconds`, rewriting them every step as game code does, then lets go.
    void drive(platform::VehicleController& v, float seconds, float throttle, float steer = 0, float brake = 0,
               float handbrake = 0) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) {
            v.throttleInput = throttle;
            v.steerInput = steer;
            v.brakeInput = brake;
            v.handbrakeInput = handbrake;
            runSteps(1);
        }
        v.throttleInput = v.steerInput = v.brakeInput = v.handbrakeInput = 0;
    }

    Engine& engine() { return *engine_; }
    // A new, empty world (one engine exists at a time): each case of a table starts with one.
    void freshWorld() {
        engine_.reset();
        engine_ = std::make_unique<Engine>(EngineOptions{});
    }

    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>(EngineOptions{});
};

}  // namespace physics_test
