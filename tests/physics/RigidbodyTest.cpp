// Rigid bodies and colliders: gravity, the four force modes, drag, kinematic bodies, transforms moved by
// code, compound bodies, and ray casts.
#include "PhysicsTestSupport.h"

#include <functional>

#include "engine/physics/Physics.h"

namespace physics_test {
namespace {

// Each test builds its scene through the fixture's helpers, advances it in fixed steps of kStep
// and then reads transforms, velocities or rays. Table tests that drop or launch bodies at the
// same spot call freshWorld() before each case, so a body left by the case before cannot be hit.
// The expected heights rest on the ground's top being at y 0.
class RigidbodyTest : public PhysicsTest {};

TEST_F(RigidbodyTest, FallsAndComesToRestOnTheGround) {
    ground();
    GameObject& crate = box("Crate", Vec3(0, 5, 0), Vec3(1), true, 10);
    runSeconds(0.5f);
    // Half a second of free fall covers 0.5 * 9.81 * 0.25 = 1.23 m, so the crate should be near y
    // 3.77. The bound is one-sided at about 3.87: it catches a fall that is too slow.
    EXPECT_LT(crate.transform().position().y, 5 - 0.5f * 9.81f * 0.25f + 0.1f) << "falls at g";
    runSeconds(3);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(crate.getComponent<Rigidbody>()->velocity()), 0.05f);
}

TEST_F(RigidbodyTest, EachShapeRestsAtItsOwnHeight) {
    // restingY is the height of the object's origin, not of the collider's underside. The upright
    // capsule stands at 2 / 2 = 1, so its height includes the round caps.
    struct Case {
        const char* what;
        std::function<void(GameObject&)> add;
        float restingY;
    } cases[] = {
        {"box", [](GameObject& o) { o.addComponent<BoxCollider>().size = Vec3(2, 1, 2); }, 0.5f},
        {"sphere", [](GameObject& o) { o.addComponent<SphereCollider>().radius = 0.4f; }, 0.4f},
        {"upright capsule",
         [](GameObject& o) {
             auto& c = o.addComponent<CapsuleCollider>();
             c.radius = 0.3f;
             c.height = 2;
         },
         1.0f},
        {"lying capsule",
         [](GameObject& o) {
             auto& c = o.addComponent<CapsuleCollider>();
             c.radius = 0.3f;
             c.height = 2;
             // Direction 0 lays the capsule along x, so its origin rests one radius, 0.3, above
             // the ground instead of half its height.
             c.direction = 0;
         },
         0.3f},
        {"mesh hull of a unit box",
         [](GameObject& o) {
             // The collider is given no mesh of its own; the shape it rests on has to come from
             // the renderer beside it.
             o.addComponent<MeshRenderer>().mesh = PrimitiveMesh::Box;
             o.addComponent<MeshCollider>();
         },
         0.5f},
        {"offset centre",
         [](GameObject& o) {
             auto& b = o.addComponent<BoxCollider>();
             // The box's centre is 1 above the origin and its half height is 0.5, so resting on y
             // 0 puts the origin at 0.5 - 1 = -0.5, below the ground.
             b.center = Vec3(0, 1, 0);
         },
         -0.5f},
    };
    for (const Case& c : cases) {
        freshWorld();
        ground();
        GameObject* o = GameObject::create(c.what);
        o->transform().setPosition(Vec3(0, 3, 0));
        c.add(*o);
        // Round shapes can keep rocking or rolling after they land; the drag damps that turning.
        o->addComponent<Rigidbody>().angularDrag = 1;
        runSeconds(3);
        EXPECT_NEAR(o->transform().position().y, c.restingY, 0.02f) << c.what;
    }
}

TEST_F(RigidbodyTest, SubstepsAreAtMostAHundredAndTwentiethAndShorterForFastBodies) {
    // At rest the count is dt * 120 rounded up: 0.02 s gives 2.4, hence 3, and 1/60 s gives
    // exactly 2, which float error must not push to 3. At 60 m/s a 0.02 s step covers 1.2 m, so
    // five substeps keep each move to 0.24 m.
    struct Case {
        float dt;
        float speed;
        int substeps;
    } cases[] = {{0.02f, 0, 3}, {1.0f / 60, 0, 2}, {0.001f, 0, 1}, {0.02f, 60, 5}};
    for (const Case& c : cases) {
        freshWorld();
        auto* body = box("Body", Vec3(0, 10, 0), Vec3(1), true).getComponent<Rigidbody>();
        body->useGravity = false;
        body->setVelocity(Vec3(c.speed, 0, 0));
        // The physics is stepped directly because the cases need a dt other than the fixture's
        // kStep.
        engine().physics().step(c.dt);
        EXPECT_EQ(engine().physics().substepsOfLastStep(), c.substeps) << c.dt << " s at " << c.speed << " m/s";
    }
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsTheirUnitsSay) {
    // Force and Acceleration are spread over the step, the other two act at once. Force and
    // Impulse divide by the mass: 10 * 0.02 / 2 = 0.1 and 10 / 2 = 5 m/s, against 0.2 and 10 for
    // the modes that ignore it.
    struct Case {
        ForceMode mode;
        float expected;  // m/s after one 0.02 s step of 10 units on 2 kg
    } cases[] = {
        {ForceMode::Force, 10 * kStep / 2},
        {ForceMode::Acceleration, 10 * kStep},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10},
    };
    float z = 0;
    for (const Case& c : cases) {
        // The cases share one world, so each body gets its own place 20 m further along z.
        auto* body = box("Body", Vec3(0, 10, z += 20), Vec3(1), true, 2).getComponent<Rigidbody>();
        body->useGravity = false;
        body->addForce(Vec3(10, 0, 0), c.mode);
        runSteps(1);
        EXPECT_NEAR(body->velocity().x, c.expected, 1e-3f) << static_cast<int>(c.mode);
        // Nothing is added before this step. A force that was kept would take the first case from
        // 0.1 to 0.2 m/s.
        runSteps(1);
        EXPECT_NEAR(body->velocity().x, c.expected, 1e-3f) << "a force lasts one step only";
        destroy(&body->gameObject());
    }
}

TEST_F(RigidbodyTest, TorqueTurnsTheBodyAndAngularVelocityIsInRadians) {
    auto* body = box("Spinner", Vec3(0, 10, 0), Vec3(1), true, 1).getComponent<Rigidbody>();
    body->useGravity = false;
    // With drag the spin would decay and the angle checked below would fall short.
    body->angularDrag = 0;
    body->addTorque(Vec3(0, 2, 0), ForceMode::VelocityChange);
    runSteps(1);
    EXPECT_NEAR(body->angularVelocity().y, 2, 1e-3f);
    // With the step already run the spin lasts 0.52 s: 2 * 0.52 = 1.04 rad, about 59.6 degrees,
    // which puts forward.x near 0.86.
    runSeconds(0.5f);
    // A positive turn about +y swings forward toward +x.
    EXPECT_NEAR(body->transform().eulerAngles().y, (2 * 0.52f) * math::kRad2Deg, 1.0f);
    EXPECT_GT(body->transform().forward().x, 0.5f);
}

TEST_F(RigidbodyTest, DragKeepsOneOverOnePlusDragTimesDtPerStep) {
    auto* body = box("Body", Vec3(0, 10, 0), Vec3(1), true).getComponent<Rigidbody>();
    body->useGravity = false;
    body->drag = 2;
    body->setVelocity(Vec3(10, 0, 0));
    runSeconds(1);
    // The expected value uses the solver's own substep length, and assumes that all 50 steps were
    // divided as the last one was. With three substeps h is 0.00667 and the factor 1 / 1.01333 is
    // applied 150 times, leaving about 1.37 m/s. Exponential decay would leave 1.35, which is
    // outside the 1% tolerance.
    const int substeps = engine().physics().substepsOfLastStep();
    const float h = kStep / substeps;
    const float expected = 10 * std::pow(1 / (1 + 2 * h), 50.0f * substeps);
    EXPECT_NEAR(body->velocity().x, expected, expected * 0.01f);
    EXPECT_LT(body->velocity().x, 10 * 0.2f);
}

TEST_F(RigidbodyTest, KinematicBodyStaysWherePutAndCarriesWhatRestsOnIt) {
    ground();
    // The top face is at 3 + 0.25 = 3.25, so a unit crate on it has its centre at 3.75.
    GameObject& platform = box("Platform", Vec3(0, 3, 0), Vec3(4, 0.5f, 4), true, 50);
    auto* body = platform.getComponent<Rigidbody>();
    body->isKinematic = true;
    GameObject& crate = box("Crate", Vec3(0, 5, 0), Vec3(1), true);
    runSeconds(2);
    // Compared exactly: neither gravity, the crate's weight nor a write-back from the physics may
    // change the transform by even a rounding error.
    EXPECT_EQ(platform.transform().position(), Vec3(0, 3, 0));
    EXPECT_NEAR(crate.transform().position().y, 3.75f, 0.03f) << "rests on the kinematic platform";
    EXPECT_EQ(body->velocity(), Vec3(0));

    // Raised by code at 1 m/s, as an animated lift.
    for (int i = 1; i <= 50; ++i) {
        // 0.02 m before each 0.02 s step makes 1 m/s. Fifty steps end at y 4, so the crate should
        // settle at 4 + 0.25 + 0.5 = 4.75.
        platform.transform().setPosition(Vec3(0, 3 + i * 0.02f, 0));
        runSteps(1);
    }
    runSeconds(0.5f);
    EXPECT_EQ(platform.transform().position(), Vec3(0, 3 + 50 * 0.02f, 0));
    EXPECT_NEAR(crate.transform().position().y, 4.75f, 0.05f) << "pushed up with it";
    EXPECT_TRUE(Physics::raycast(Vec3(0, 10, 0), Vec3(0, -1, 0)));
}

TEST_F(RigidbodyTest, TransformMovedByCodeTeleportsTheBody) {
    ground();
    GameObject& crate = box("Crate", Vec3(0, 0.5f, 0), Vec3(1), true);
    // The crate has come to rest by the time it is moved, so the move must also set a resting body
    // going again.
    runSeconds(1);
    crate.transform().setPosition(Vec3(20, 8, 0));
    crate.getComponent<Rigidbody>()->setVelocity(Vec3(0));
    runSteps(1);
    EXPECT_NEAR(crate.transform().position().x, 20, 1e-4f);
    // One step of gravity from a standstill drops it by at most 9.81 * 0.02 * 0.02 = 0.004 m,
    // within the tolerance.
    EXPECT_NEAR(crate.transform().position().y, 8, 0.01f);
    runSeconds(3);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f) << "and falls from there";
}

TEST_F(RigidbodyTest, StaticCollidersMovedByCodeAreFoundSoonAndFollowedWhileTheyMove) {
    for (int i = 0; i < 40; ++i) box("Post", Vec3(100 + i * 3, 0, 50), Vec3(1));  // company in the poll
    GameObject& gate = box("Gate", Vec3(0, 0, 0), Vec3(2, 1, 2));
    runSteps(1);
    gate.transform().setPosition(Vec3(10, 0, 0));
    int found = -1;
    // A static collider's move may go unnoticed for some steps, but for no more than
    // kStaticPollSteps. found keeps the first step at which the ray hits, or stays -1.
    for (int i = 1; i <= PhysicsWorld::kStaticPollSteps && found < 0; ++i) {
        runSteps(1);
        if (Physics::raycast(Vec3(10, 5, 0), Vec3(0, -1, 0))) found = i;
    }
    EXPECT_GE(found, 1) << "within " << PhysicsWorld::kStaticPollSteps << " steps";
    EXPECT_FALSE(Physics::raycast(Vec3(0, 5, 0), Vec3(0, -1, 0)));
    // Now that it moves, it is followed step by step.
    for (int i = 1; i <= 20; ++i) {
        gate.transform().setPosition(Vec3(10 + i * 0.5f, 0, 0));
        runSteps(1);
        RaycastHit hit;
        // The ray comes down 0.9 from the gate's centre, just inside its half width of 1. A gate
        // lagging one step, 0.5 m, would end at 0.5 and be missed.
        ASSERT_TRUE(Physics::raycast(Vec3(10 + i * 0.5f + 0.9f, 5, 0), Vec3(0, -1, 0), hit)) << i;
        EXPECT_EQ(&hit.collider->gameObject(), &gate);
    }
}

TEST_F(RigidbodyTest, CollidersOnChildrenFormOneBody) {
    ground();
    // A dumbbell: two boxes on children, none on the root; it lands on both and stays level.
    GameObject* root = GameObject::create("Dumbbell");
    root->transform().setPosition(Vec3(0, 3, 0));
    auto& body = root->addComponent<Rigidbody>();
    body.mass = 5;
    // The unit boxes cover x from 1.5 to 2.5 on either side, which leaves the gap that the ray at
    // x 0 passes through.
    for (float x : {-2.0f, 2.0f}) {
        GameObject* end = GameObject::create(x < 0 ? "Left" : "Right", &root->transform());
        end->transform().setLocalPosition(Vec3(x, 0, 0));
        end->addComponent<BoxCollider>().size = Vec3(1);
    }
    runSeconds(3);
    EXPECT_NEAR(root->transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(root->transform().up().y, 1, 1e-3f);

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(-2, 10, 0), Vec3(0, -1, 0), hit));
    // The hit names the child that owns the collider, while hit.rigidbody is the body on the root.
    EXPECT_EQ(&hit.collider->gameObject(), &root->transform().find("Left")->gameObject());
    EXPECT_EQ(hit.rigidbody, &body);
    EXPECT_NEAR(hit.point.y, 1, 0.03f);
    // 9.5 m from y 10 ends at y 0.5: below the boxes' tops at 1, yet short of the ground.
    EXPECT_FALSE(Physics::raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 9.5f)) << "nothing between the ends";

    // No step runs before the next ray, so switching the root off must take its children's
    // colliders out of queries at once.
    root->setActive(false);
    ASSERT_TRUE(Physics::raycast(Vec3(-2, 10, 0), Vec3(0, -1, 0), hit));
    EXPECT_EQ(&hit.collider->gameObject(), engine().scenes().activeScene().find("Ground"));
}

TEST_F(RigidbodyTest, RaysSkipTriggersAndOtherLayersUnlessAsked) {
    GameObject& floor = box("Floor", Vec3(0, 0, 0), Vec3(10, 1, 10));
    GameObject& zone = box("Zone", Vec3(0, 3, 0), Vec3(2));
    zone.getComponent<BoxCollider>()->isTrigger = true;
    GameObject& shelf = box("Shelf", Vec3(0, 6, 0), Vec3(2, 0.2f, 2));
    shelf.setLayer(8);

    // From above the ray meets the shelf at y 6.1, the trigger zone at 4 and the floor at 0.5.
    // Masking out layer 8 removes the shelf, and the zone then counts under Collide alone.
    struct Case {
        int layerMask;
        QueryTriggers triggers;
        GameObject* expected;
    } cases[] = {
        {kAllLayers, QueryTriggers::Ignore, &shelf},
        {~(1 << 8), QueryTriggers::Ignore, &floor},
        {~(1 << 8), QueryTriggers::Collide, &zone},
        {1 << 8, QueryTriggers::Collide, &shelf},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        // The direction has length 2 on purpose: the distance must still come out in metres, not
        // in multiples of the vector.
        ASSERT_TRUE(Physics::raycast(Vec3(0, 20, 0), Vec3(0, -2, 0), hit, kInfiniteDistance, c.layerMask, c.triggers));
        EXPECT_EQ(&hit.collider->gameObject(), c.expected) << c.expected->name();
        EXPECT_NEAR(hit.distance, 20 - hit.point.y, 1e-3f);
        EXPECT_EQ(hit.normal, Vec3(0, 1, 0));
    }
    // The hits come back nearest first, at 13.9, 16 and 19.5 m.
    const auto all = Physics::raycastAll(Vec3(0, 20, 0), Vec3(0, -1, 0), 100, kAllLayers, QueryTriggers::Collide);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_LT(all[0].distance, all[1].distance);
    EXPECT_LT(all[1].distance, all[2].distance);
}

// Bullet's own convex ray test drifts on a big slab far from its centre; wheels stood on it would sink.
TEST_F(RigidbodyTest, RaysFindAWideGroundExactlyFarFromItsCentre) {
    ground();
    for (float x : {0.0f, 300.0f, 1500.0f}) {
        RaycastHit hit;
        // The ray starts 0.6 above the ground and may run 1 m. At the last x it lands at (1500,
        // 750), where a tenth of a millimetre is still the tolerance.
        ASSERT_TRUE(Physics::raycast(Vec3(x, 0.6f, x * 0.5f), Vec3(0, -1, 0), hit, 1)) << x;
        EXPECT_NEAR(hit.point.y, 0, 1e-4f) << x;
        EXPECT_NEAR(hit.distance, 0.6f, 1e-4f) << x;
    }
}

}  // namespace
}  // namespace physics_test
