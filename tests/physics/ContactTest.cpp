// Trigger and collision enter / exit: once per entry, to the behaviours of both objects, only for new
// contacts, and never to an object that a callback destroyed or deactivated.
#include "PhysicsTestSupport.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/object/Behaviour.h"

namespace physics_test {
namespace {

// Counts the callbacks and keeps the last other side for the tests to read afterwards. lastTrigger
// is a bare pointer, good only while that collider exists; lastCollision is a copy.
class Recorder : public Behaviour {
public:
    int triggerEnters = 0, triggerExits = 0, collisionEnters = 0, collisionExits = 0;
    Collider* lastTrigger = nullptr;
    Collision lastCollision;
    std::function<void()> onEnter;  // run inside the enter and exit callbacks
    std::function<void()> onExit;

protected:
    void onTriggerEnter(Collider& other) override {
        ++triggerEnters;
        lastTrigger = &other;
        // The count is raised before the hook runs, so a hook that removes objects does not lose
        // the entry. An unset hook is skipped, since calling an empty std::function throws.
        if (onEnter) onEnter();
    }
    void onTriggerExit(Collider& other) override {
        ++triggerExits;
        lastTrigger = &other;
        if (onExit) onExit();
    }
    void onCollisionEnter(const Collision& c) override {
        ++collisionEnters;
        lastCollision = c;
        // The same onEnter hook serves triggers and collisions.
        if (onEnter) onEnter();
    }
    void onCollisionExit(const Collision& c) override {
        ++collisionExits;
        lastCollision = c;
        if (onExit) onExit();
    }
};

class ContactTest : public PhysicsTest {
protected:
    // A trigger volume 1 m deep, from z 9.5 to 10.5, and wide enough that a glider on the z axis
    // cannot pass beside it. A 1 m cube touches it while its centre is between z 9 and 11.
    GameObject& zone() {
        GameObject& z = box("Zone", Vec3(0, 1, 10), Vec3(4, 4, 1));
        z.getComponent<BoxCollider>()->isTrigger = true;
        return z;
    }
    // A box gliding along +z at 5 m/s without gravity.
    GameObject& glider(Vec3 from = Vec3(0, 1, 0)) {
        GameObject& g = box("Glider", from, Vec3(1), true);
        auto* body = g.getComponent<Rigidbody>();
        body->useGravity = false;
        body->setVelocity(Vec3(0, 0, 5));
        return g;
    }
};

TEST_F(ContactTest, TriggerCrossedOnceGivesOneEnterAndOneExitOnBothSides) {
    // Once as a dynamic body carried by its velocity, once as a kinematic body placed anew before
    // each step.
    for (bool kinematic : {false, true}) {
        freshWorld();
        GameObject& z = zone();
        auto& inZone = z.addComponent<Recorder>();
        auto& disabled = z.addComponent<Recorder>();
        // A disabled behaviour is still expected to get its trigger callbacks, so it is checked
        // with the same counts as the others.
        disabled.setEnabled(false);
        GameObject& g = glider();
        auto& onGlider = g.addComponent<Recorder>();
        auto* body = g.getComponent<Rigidbody>();
        body->isKinematic = kinematic;
        // 200 steps of 0.02 s at 5 m/s make about 20 m, well past the zone's far side at 10.5.
        for (int i = 0; i < 200; ++i) {
            if (kinematic) g.transform().setPosition(Vec3(0, 1, i * 0.1f));  // moved by code, 5 m/s
            runSteps(1);
        }
        ASSERT_GT(g.transform().position().z, 15);
        for (Recorder* r : {&inZone, &disabled, &onGlider}) {
            EXPECT_EQ(r->triggerEnters, 1) << "kinematic " << kinematic;
            EXPECT_EQ(r->triggerExits, 1) << "kinematic " << kinematic;
            EXPECT_EQ(r->collisionEnters, 0);
        }
        // Each side is handed the collider of the other, not its own.
        EXPECT_EQ(inZone.lastTrigger, g.getComponent<BoxCollider>());
        EXPECT_EQ(onGlider.lastTrigger, z.getComponent<BoxCollider>());
    }
}

// Writes down each trigger callback with the other object's name, in the order they came.
class TriggerOrder : public Behaviour {
public:
    std::vector<std::string> events;

protected:
    void onTriggerEnter(Collider& other) override { events.push_back("enter " + other.gameObject().name()); }
    void onTriggerExit(Collider& other) override { events.push_back("exit " + other.gameObject().name()); }
};

// Placed from inside one volume straight into the next (a reset, a body moved by code): the same step
// leaves the first and enters the second, in that order.
TEST_F(ContactTest, CrossingStraightIntoAnAdjacentTriggerExitsTheFirstBeforeEnteringTheSecond) {
    for (bool kinematic : {false, true}) {
        freshWorld();
        GameObject& first = box("First", Vec3(0, 1, 10), Vec3(4, 4, 1));
        first.getComponent<BoxCollider>()->isTrigger = true;
        // Covers z 11 to 12, which leaves half a metre between the volumes. The 1 m cube fits
        // exactly into either one, so it never has to overlap both.
        GameObject& second = box("Second", Vec3(0, 1, 11.5f), Vec3(4, 4, 1));
        second.getComponent<BoxCollider>()->isTrigger = true;
        GameObject& g = glider(Vec3(0, 1, 10));  // inside the first only
        auto& order = g.addComponent<TriggerOrder>();
        auto* body = g.getComponent<Rigidbody>();
        body->isKinematic = kinematic;
        // Stops the glide, so that the only way into the second volume is the jump below.
        body->setVelocity(Vec3(0));
        runSteps(2);
        ASSERT_EQ(order.events, (std::vector<std::string>{"enter First"}));
        g.transform().setPosition(Vec3(0, 1, 11.5f));  // inside the second only
        runSteps(1);
        EXPECT_EQ(order.events, (std::vector<std::string>{"enter First", "exit First", "enter Second"}))
            << "kinematic " << kinematic;
        // Staying inside for more steps must add no events.
        runSteps(5);
        EXPECT_EQ(order.events.size(), 3u) << "kinematic " << kinematic;
    }
}

TEST_F(ContactTest, RestingContactEntersOnceAndSeparationExits) {
    GameObject& floor = ground();
    auto& onFloor = floor.addComponent<Recorder>();
    // Its underside starts 2 m up. That fall ends at about 6.3 m/s, which leaves room above the 4
    // m/s asked for below.
    GameObject& crate = box("Crate", Vec3(0, 2.5f, 0), Vec3(1), true, 4);
    auto& onCrate = crate.addComponent<Recorder>();
    runSeconds(4);
    // Four seconds hold about 200 steps, most of them at rest on the ground, and still count as
    // one entry.
    EXPECT_EQ(onCrate.collisionEnters, 1);
    EXPECT_EQ(onFloor.collisionEnters, 1);
    EXPECT_EQ(onCrate.collisionExits + onFloor.collisionExits, 0);

    // A reference into the recorder, so it is read before the crate is lifted: the exit callback
    // overwrites lastCollision.
    const Collision& hit = onCrate.lastCollision;
    EXPECT_EQ(hit.gameObject, &floor);
    EXPECT_EQ(hit.collider, floor.getComponent<BoxCollider>());
    // The ground has no Rigidbody, so the crate sees null here, while the ground sees the crate's
    // body further down.
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_GT(hit.relativeVelocity.y, 4) << "the ground came up at the falling crate";
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_NEAR(hit.contacts[0].normal.y, 1, 1e-3f) << "pointing out of the ground, toward the crate";
    EXPECT_GT(hit.impulse.y, 0);
    EXPECT_EQ(onFloor.lastCollision.gameObject, &crate);
    EXPECT_EQ(onFloor.lastCollision.rigidbody, crate.getComponent<Rigidbody>());
    // The normal points toward the object that receives the callback, so the two sides get
    // opposite signs.
    EXPECT_NEAR(onFloor.lastCollision.contacts[0].normal.y, -1, 1e-3f);

    crate.transform().setPosition(Vec3(0, 6, 0));
    // Two steps are too short for the crate to fall back, so only the exit can have been added.
    runSteps(2);
    EXPECT_EQ(onCrate.collisionExits, 1);
    EXPECT_EQ(onFloor.collisionExits, 1);
}

TEST_F(ContactTest, ABodyCountsOnceAndReachesItsColliderObjectsToo) {
    zone();
    // A body on the root with two colliders on children; both children overlap the zone at once.
    GameObject* root = GameObject::create("Car");
    auto& body = root->addComponent<Rigidbody>();
    body.useGravity = false;
    auto& onRoot = root->addComponent<Recorder>();
    std::vector<Recorder*> onParts;
    // The parts reach from x -1.1 to -0.1 and from 0.1 to 1.1. Both lie within the zone's 4 m
    // width at the same z, so they enter in the same step.
    for (float x : {-0.6f, 0.6f}) {
        GameObject* part = GameObject::create("Part", &root->transform());
        part->transform().setLocalPosition(Vec3(x, 0, 0));
        part->addComponent<BoxCollider>().size = Vec3(1);
        onParts.push_back(&part->addComponent<Recorder>());
    }
    root->transform().setPosition(Vec3(0, 1, 0));
    body.setVelocity(Vec3(0, 0, 5));
    runSeconds(4);
    // The root has no collider of its own and is told as the owner of the body, once for both
    // parts.
    EXPECT_EQ(onRoot.triggerEnters, 1);
    EXPECT_EQ(onRoot.triggerExits, 1);
    // The sum is tested because either part may be the one that touched first.
    EXPECT_EQ(onParts[0]->triggerEnters + onParts[1]->triggerEnters, 1) << "the collider that touched first";
}

TEST_F(ContactTest, ACallbackThatRemovesTheOtherSideSkipsIt) {
    for (bool destroyIt : {false, true}) {
        freshWorld();
        GameObject& z = zone();
        GameObject& g = glider();
        int enters = 0, exits = 0;  // kept here: a destroyed recorder is gone by the time we look
        // Makes a hook that counts itself and then removes the given object, either for good or by
        // deactivating it.
        auto removing = [&](GameObject& other) {
            return [&enters, &other, destroyIt] {
                ++enters;
                if (destroyIt)
                    destroy(&other);
                else
                    other.setActive(false);
            };
        };
        // One recorder on the zone and two on the glider. If the zone's runs first and removes the
        // glider, both of the glider's must be skipped, which leaves a count of 1.
        Recorder* recorders[] = {&z.addComponent<Recorder>(), &g.addComponent<Recorder>(), &g.addComponent<Recorder>()};
        recorders[0]->onEnter = removing(g);
        recorders[1]->onEnter = removing(z);
        recorders[2]->onEnter = [&enters] { ++enters; };
        for (Recorder* r : recorders) r->onExit = [&exits] { ++exits; };
        runSeconds(3);
        EXPECT_EQ(enters, 1) << (destroyIt ? "destroyed" : "deactivated");
        // Removing a side ends the contact without an exit, even for the side that stays.
        EXPECT_EQ(exits, 0);
    }
}

TEST_F(ContactTest, LeavingTheWorldEndsAContactQuietlyAndComingBackEntersAgain) {
    zone();
    GameObject& g = glider(Vec3(0, 1, 8));
    auto& onGlider = g.addComponent<Recorder>();
    // 1.5 m from z 8 puts the centre at 9.5, so the cube covers 9 to 10 and overlaps the zone.
    runSeconds(0.3f);  // well inside, and held there
    ASSERT_EQ(onGlider.triggerEnters, 1);
    // Without speed it is still inside when it is activated again, so the second entry comes from
    // the return and not from movement.
    g.getComponent<Rigidbody>()->setVelocity(Vec3(0));
    g.setActive(false);
    runSeconds(0.2f);
    g.setActive(true);
    runSeconds(0.2f);
    EXPECT_EQ(onGlider.triggerExits, 0);
    EXPECT_EQ(onGlider.triggerEnters, 2);
}

class Thrower : public Behaviour {
protected:
    void onTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
};

TEST_F(ContactTest, ACallbackThatThrowsIsLoggedAndTheOthersStillRun) {
    Log::setCapture(true);
    Log::clearCaptured();
    GameObject& z = zone();
    // Added before the recorder, so that with callbacks in component order the exception comes
    // first and the recorder shows that the round goes on.
    z.addComponent<Thrower>();
    auto& after = z.addComponent<Recorder>();
    glider();
    runSeconds(3);
    EXPECT_EQ(after.triggerEnters, 1);
    EXPECT_TRUE(Log::contains("onTriggerEnter: boom", LogLevel::Error));
    // Capture is a setting of the whole log, not of this fixture, so it is switched off again for
    // the tests that follow.
    Log::setCapture(false);
}

}  // namespace
}  // namespace physics_test
