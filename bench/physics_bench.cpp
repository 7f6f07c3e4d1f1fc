// One physics step of our world (a vehicle circling among 500 static boxes and ramps) next to the same world
// built and stepped with Bullet directly: same shapes, settings, substeps, vehicle tuning and wheel ray test
// (boxes in closed form, as the engine does), so the ratio is what the engine itself adds. A reference run
// uses Bullet's stock vehicle raycaster instead, which is slower on a large ground box.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternals.h"  // the closed-form box ray test, shared with the baseline
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "platform/vehicle/VehicleController.h"

using namespace engine;

namespace {

// Both worlds advance by this much per measured iteration. The raw world splits it into three
// substeps of 1/150 s, and its damping figure is worked out for that length.
constexpr float kStep = 0.02f;
constexpr int kObstacles = 500;
constexpr float kSpacing = 12.0f;
constexpr float kClearing = 60.0f;  // the vehicle circles inside it, at 10 m/s on a radius under 20 m
constexpr float kSteer = 0.25f;
constexpr float kCruise = 10.0f;
// Full extents, as BoxCollider takes them. Bullet's btBoxShape wants half extents, so the raw
// world multiplies this and kChassisSize by 0.5.
const Vec3 kBoxSize{3, 2, 3};
const Vec3 kRampScale{6, 1.5f, 8};
const Vec3 kChassisSize{1.8f, 0.7f, 4.2f};
const Vec3 kChassisOffset{0, 0.45f, 0};  // chassis centre above the centre of mass
// Relative to the car's origin. The engine car is placed by its origin, the raw chassis by its
// centre of mass, so the raw side adds or subtracts this offset wherever the two must line up.
const Vec3 kComOffset{0, -0.3f, 0};
const float kWheelX = 0.8f, kWheelY = -0.1f, kWheelZ = 1.35f;

// The obstacle layout both worlds share: rows of boxes with every fifth one a ramp, around a clearing.
struct Placement {
    Vec3 position;
    float yaw;
    bool ramp;
};

// Walks a grid 40 columns wide, 12 m apart, and skips cells inside the clearing until 500
// obstacles are placed. With these constants 54 cells are skipped and the last obstacle comes from
// i = 553 (row 13, z = 12). Nothing is random, so both worlds get identical positions and yaws.
std::vector<Placement> layout() {
    std::vector<Placement> out;
    for (int i = 0; static_cast<int>(out.size()) < kObstacles; ++i) {
        const int row = i / 40, col = i % 40;
        const Vec3 p((col - 20) * kSpacing, 0, (row - 12) * kSpacing);
        if (std::abs(p.x) < kClearing && std::abs(p.z) < kClearing) continue;
        // Counts placed obstacles, not grid cells, so skipped cells don't disturb the rhythm:
        // indices 0, 5, 10 and so on are ramps, 100 of the 500.
        const bool ramp = out.size() % 5 == 0;
        // Raised by half its height, because the ground's top is at y = 0: a box centre sits at 1,
        // a ramp's at 0.75. The yaw depends on the grid index, for example i = 10 gives 370 % 360
        // = 10 degrees.
        out.push_back(
            {p + Vec3(0, ramp ? kRampScale.y * 0.5f : kBoxSize.y * 0.5f, 0), static_cast<float>((i * 37) % 360), ramp});
    }
    return out;
}

// Builds the course and car from engine components, lets the car settle, then times the engine's
// step alone. A change to a shape, mass or wheel value here needs its twin in RawWorld, or the
// ratio no longer compares equal work.
void engineStep(benchmark::State& state) {
    Engine engine;
    GameObject* ground = GameObject::create("Ground");
    // The ground box is 2 m thick, so a centre at -1 puts its top face at y = 0.
    ground->transform().setPosition(Vec3(0, -1, 0));
    ground->addComponent<BoxCollider>().size = Vec3(1000, 2, 1000);
    GameObject* course = GameObject::create("Course");
    for (const Placement& p : layout()) {
        GameObject* o = GameObject::create(p.ramp ? "Ramp" : "Box", &course->transform());
        o->transform().setPosition(p.position);
        o->transform().setEulerAngles(Vec3(0, p.yaw, 0));
        if (p.ramp) {
            o->transform().setLocalScale(kRampScale);
            o->addComponent<MeshRenderer>().mesh = PrimitiveMesh::Wedge;
            o->addComponent<MeshCollider>();
        } else {
            o->addComponent<BoxCollider>().size = kBoxSize;
        }
    }
    GameObject* car = GameObject::create("Car");
    car->transform().setPosition(Vec3(0, 0.65f, 0));
    auto& body = car->addComponent<Rigidbody>();
    body.mass = 1200;
    body.angularDrag = 0.1f;
    body.centerOfMass = kComOffset;
    GameObject* chassis = GameObject::create("Body", &car->transform());
    // The local height is -0.3 + 0.45 = 0.15, so the box centre starts at 0.65 + 0.15 = 0.8 in the
    // world. The raw chassis reaches the same 0.8 as 0.35 for its centre of mass plus 0.45.
    chassis->transform().setLocalPosition(kComOffset + kChassisOffset);
    chassis->addComponent<BoxCollider>().size = kChassisSize;
    for (float x : {-kWheelX, kWheelX}) {
        for (float z : {kWheelZ, -kWheelZ}) {
            GameObject* w = GameObject::create("Wheel", &car->transform());
            w->transform().setLocalPosition(Vec3(x, kWheelY, z));
            auto& wheel = w->addComponent<WheelCollider>();
            wheel.radius = 0.36f;
            wheel.suspensionDistance = 0.3f;
        }
    }
    auto& vehicle = car->addComponent<platform::VehicleController>();
    PhysicsWorld& world = engine.physics();
    vehicle.maxSpeed = kCruise;
    // The same lock as the raw wheels: no fall with speed and no grip budget capping it.
    vehicle.highSpeedSteerAngle = vehicle.maxSteerAngle;
    vehicle.cornerGrip = 100;
    vehicle.throttleInput = 1;
    vehicle.steerInput = kSteer;
    for (int i = 0; i < 150; ++i) world.step(kStep);  // settled and circling
    for (auto _ : state) world.step(kStep);
    // The raw world takes a fixed three substeps, so this counter shows whether the engine did the
    // same number. Speed and radius let the motion of the two cars be compared too.
    state.counters["substeps"] = world.substepsOfLastStep();
    state.counters["speed"] = vehicle.speed();
    // Distance from the world origin where the run happens to end, not the radius of the turn.
    state.counters["radius"] = glm::length(car->transform().position());
}
BENCHMARK(engineStep)->Name("Engine/physics_step_vehicle_500_static")->Unit(benchmark::kMicrosecond);

// Wheel rays as the engine casts them: past the chassis, boxes tested exactly, everything else by Bullet.
struct ExactBoxRaycaster : btVehicleRaycaster {
    ExactBoxRaycaster(btDynamicsWorld& world, const btCollisionObject& chassis) : world(world), chassis(chassis) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            Callback(const btVector3& from, const btVector3& to, const btCollisionObject& chassis)
                : ClosestRayResultCallback(from, to), chassis(chassis) {}
            // Does the box test inside Bullet's filter hook. A box is settled here and the hook
            // returns false, so Bullet skips its own narrow phase for it; other shapes return true
            // and go the normal way. Both routes share m_closestHitFraction, so the nearest hit
            // wins whatever order the objects arrive in.
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                // Wheel rays start at the car, so without this exclusion they could hit its own
                // chassis instead of the ground.
                if (o == &chassis || !ClosestRayResultCallback::needsCollision(proxy)) return false;
                if (!detail::isBox(*o)) return true;
                btScalar f;
                btVector3 n;
                if (detail::rayHitsBox(*o, m_rayFromWorld, m_rayToWorld, 0, f, n) && f < m_closestHitFraction) {
                    // The hook is const in Bullet, but the hit has to be recorded in the callback.
                    // The callback object itself is a non-const local of castRay, so writing
                    // through the cast is defined.
                    auto& self = const_cast<Callback&>(*this);
                    self.m_closestHitFraction = f;
                    self.m_collisionObject = o;
                    self.m_hitNormalWorld = n;
                    self.m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, f);
                }
                return false;
            }
            const btCollisionObject& chassis;
        } callback(from, to, chassis);
        // Matters for convex shapes that are not boxes, since boxes never reach Bullet's own ray
        // test here.
        callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world.rayTest(from, to, callback);
        // A null return tells btRaycastVehicle that the wheel is in the air; it reads the result
        // only when a pointer comes back, and takes the suspension length from m_distFraction.
        if (!callback.hasHit()) return nullptr;
        result.m_hitPointInWorld = callback.m_hitPointWorld;
        result.m_hitNormalInWorld = callback.m_hitNormalWorld;
        result.m_distFraction = callback.m_closestHitFraction;
        return const_cast<btCollisionObject*>(callback.m_collisionObject);
    }
    btDynamicsWorld& world;
    const btCollisionObject& chassis;
};

// The same world without the engine: what Bullet itself costs for it.
struct RawWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Holds pointers to the four members above, which therefore have to be declared before it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet keeps only raw pointers to shapes, meshes and bodies; these vectors own them. Growing
    // a vector moves the unique_ptrs, not the objects, so Bullet's pointers stay valid.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btCompoundShape> chassisShape;
    std::unique_ptr<btRigidBody> chassis;
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    explicit RawWorld(bool stockRaycaster) {
        world.setGravity(btVector3(0, -9.81f, 0));
        // By default Bullet recomputes the bounds of every object each step. Turned off, the 501
        // sleeping static bodies are left out, which would otherwise weigh on the baseline.
        world.setForceUpdateAllAabbs(false);
        // Overlaps deeper than 1 mm are corrected by split impulse, which moves bodies apart
        // without adding that correction to their velocity.
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = -0.001f;
        addStatic(std::make_unique<btBoxShape>(btVector3(500, 1, 500)),
                  btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
        const MeshData& wedge = primitiveMesh(PrimitiveMesh::Wedge);
        for (const Placement& p : layout()) {
            const btTransform pose(btQuaternion(btVector3(0, 1, 0), p.yaw * math::kDeg2Rad),
                                   btVector3(p.position.x, p.position.y, p.position.z));
            if (p.ramp) {
                auto mesh = std::make_unique<btTriangleMesh>();
                // The wedge is a plain triangle list, three positions per triangle. The ramp scale
                // is baked into the vertices because a Bullet body's pose carries no scale.
                for (size_t i = 0; i + 2 < wedge.positions.size(); i += 3) {
                    auto v = [&](size_t k) {
                        const Vec3 s = wedge.positions[k] * kRampScale;
                        return btVector3(s.x, s.y, s.z);
                    };
                    mesh->addTriangle(v(i), v(i + 1), v(i + 2));
                }
                addStatic(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true), pose);
                // The shape refers to the mesh rather than copying it, so the mesh must be kept.
                // Moving the unique_ptr leaves its address unchanged.
                meshes.push_back(std::move(mesh));
            } else {
                addStatic(std::make_unique<btBoxShape>(btVector3(kBoxSize.x, kBoxSize.y, kBoxSize.z) * 0.5f), pose);
            }
        }
        // Chassis: a box child above the centre of mass, as the engine builds it.
        shapes.push_back(
            std::make_unique<btBoxShape>(btVector3(kChassisSize.x, kChassisSize.y, kChassisSize.z) * 0.5f));
        chassisShape = std::make_unique<btCompoundShape>();
        chassisShape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, kChassisOffset.y, 0)),
                                    shapes.back().get());
        btVector3 inertia;
        chassisShape->calculateLocalInertia(1200, inertia);
        chassis = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(1200, nullptr, chassisShape.get(), inertia));
        chassis->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.65f + kComOffset.y, 0)));
        // The forces applied in step() do not wake a sleeping body, so the chassis must never be
        // allowed to fall asleep.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        // Bullet's damping is the fraction lost per second, while the drag acts per substep: (1 -
        // 0.1/150)^150 is about 0.905, which leaves a loss of 0.095.
        chassis->setDamping(0, 0.095f);  // angularDrag 0.1 over 1/150 s substeps
        world.addRigidBody(chassis.get());

        btRaycastVehicle::btVehicleTuning tuning;
        if (stockRaycaster)
            raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        else
            raycaster = std::make_unique<ExactBoxRaycaster>(world, *chassis);
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
        // Axis indices for right, up and forward: x, y, z.
        vehicle->setCoordinateSystem(0, 1, 2);
        for (float x : {-kWheelX, kWheelX}) {
            for (float z : {kWheelZ, -kWheelZ}) {
                // Attachment points are relative to the centre of mass, so the height becomes -0.1
                // + 0.3 = 0.2. Wheels with positive z are the front ones, which steer.
                btWheelInfo& w = vehicle->addWheel(btVector3(x, kWheelY - kComOffset.y, z), btVector3(0, -1, 0),
                                                   btVector3(-1, 0, 0), 0.3f, 0.36f, tuning, z > 0);
                // addWheel copies the default tuning into the wheel, so these values have to be
                // set afterwards.
                w.m_suspensionStiffness = 20;
                w.m_wheelsDampingCompression = 4.4f;
                w.m_wheelsDampingRelaxation = 2.3f;
                w.m_frictionSlip = 2;
                w.m_rollInfluence = 0.4f;  // bodyRoll
                w.m_maxSuspensionForce = 100000;
                // In centimetres: the same 0.3 m as the suspension distance.
                w.m_maxSuspensionTravelCm = 30;
            }
        }
        // As an action the vehicle is updated by Bullet at the end of every substep, which is when
        // the wheel rays are cast.
        world.addAction(vehicle.get());
    }

    // Mass 0 makes the body static. The pose must be set before the body is added, because its
    // bounds are computed then and are not refreshed later for sleeping bodies.
    void addStatic(std::unique_ptr<btCollisionShape> shape, const btTransform& pose) {
        auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, shape.get()));
        body->setWorldTransform(pose);
        world.addRigidBody(body.get());
        shapes.push_back(std::move(shape));
        bodies.push_back(std::move(body));
    }

    // What the vehicle component does each step (inputs to wheels, downforce), then three substeps.
    void step() {
        for (int i = 0; i < vehicle->getNumWheels(); ++i) {
            btWheelInfo& w = vehicle->getWheelInfo(i);
            const bool front = w.m_bIsFrontWheel;
            // A quarter of a 35 degree lock is 8.75 degrees. With a 2.7 m wheelbase that gives a
            // turn of roughly 17.5 m, inside the clearing.
            w.m_steering = front ? kSteer * 35 * math::kDeg2Rad : 0;
            // Rear-wheel drive: 7000 N shared by two wheels, cut to zero while the car is above
            // cruising speed and restored once it drops back.
            w.m_engineForce = front || vehicle->getCurrentSpeedKmHour() / 3.6f > kCruise ? 0 : 7000.0f / 2;
            w.m_brake = 0;
        }
        // Resistance against the motion and downforce with the square of speed, at the wheels on the ground
        // along their contact normals, as VehicleController's defaults do.
        const btVector3 v = chassis->getLinearVelocity();
        const float speed = v.length();
        // The total is split over four wheels in advance, so a wheel in the air loses its share
        // instead of passing it to the others.
        const float press = 50 * platform::VehicleController::kDownforcePerUnit * 1200 * speed * speed / 4;
        const float share = speed / kCruise;
        // The magnitude is 1750 N times the squared speed share: 1750 N at 10 m/s, 437.5 N at 5
        // m/s. The 0.1 threshold keeps the division away from zero speed.
        const btVector3 resistance = speed > 0.1f ? v * (-7000 * 0.25f * share * share / speed) : btVector3(0, 0, 0);
        // Bullet clears the applied forces at the end of stepSimulation, so they are applied again
        // for each substep, with magnitudes fixed from the speed at the start of the step.
        for (int i = 0; i < 3; ++i) {
            chassis->applyCentralForce(resistance);
            for (int k = 0; k < vehicle->getNumWheels(); ++k) {
                // Contact data left by the vehicle update of the previous substep. New wheels
                // start without contact, so the very first substep gets no downforce.
                const btWheelInfo::RaycastInfo& ray = vehicle->getWheelInfo(k).m_raycastInfo;
                if (!ray.m_isInContact) continue;
                chassis->applyForce(-ray.m_contactNormalWS * press,
                                    ray.m_contactPointWS - chassis->getCenterOfMassPosition());
            }
            // With zero as the substep limit Bullet simulates exactly the time given, once, with
            // no accumulator or interpolation.
            world.stepSimulation(kStep / 3, 0, kStep / 3);
        }
    }
};

// Warms up for the same 150 steps (3 s) as engineStep, so both are timed with the car already
// circling. The flag changes nothing but the wheel raycaster.
void rawStep(benchmark::State& state, bool stockRaycaster) {
    auto raw = std::make_unique<RawWorld>(stockRaycaster);
    for (int i = 0; i < 150; ++i) raw->step();
    for (auto _ : state) raw->step();
    state.counters["speed"] = raw->chassis->getLinearVelocity().length();
    state.counters["radius"] = raw->chassis->getWorldTransform().getOrigin().length();
}
BENCHMARK_CAPTURE(rawStep, same_rays, false)
    ->Name("Baseline/physics_step_vehicle_500_static")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rawStep, stock_rays, true)
    ->Name("Reference/physics_step_vehicle_500_static_stock_raycaster")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
