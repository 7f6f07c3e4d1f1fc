// Lifecycle order, handles, destruction at the end of the frame, and game-wide statics.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/frame/Statics.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/scene/Find.h"
#include "engine/scene/SceneManager.h"

using namespace engine;

namespace {

// Shared by all Recorders. The order of the entries is the order of the callbacks, which is what
// the tests compare.
std::vector<std::string> journal;

// Writes "label.callback" for each lifecycle call. The onAwake and onUpdate hooks run after the
// entry is written, so whatever a hook triggers appears later in the journal.
class Recorder : public Behaviour {
public:
    // Read at each callback, not at creation. On an active object awake runs inside addComponent,
    // so a label set afterwards misses it; on a detached object it is in time.
    std::string label = "r";
    int updates = 0;
    std::function<void(Recorder&)> onAwake;
    std::function<void(Recorder&)> onUpdate;

protected:
    void awake() override {
        journal.push_back(label + ".awake");
        if (onAwake) onAwake(*this);
    }
    void onEnable() override { journal.push_back(label + ".enable"); }
    void start() override { journal.push_back(label + ".start"); }
    void update() override {
        // Raised before the hook runs, so onUpdate sees 1 on the first update.
        ++updates;
        journal.push_back(label + ".update");
        if (onUpdate) onUpdate(*this);
    }
    void fixedUpdate() override { journal.push_back(label + ".fixed"); }
    void lateUpdate() override { journal.push_back(label + ".late"); }
    void onDisable() override { journal.push_back(label + ".disable"); }
    void onDestroy() override { journal.push_back(label + ".destroy"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        Log::setCapture(true);
        // Captured messages outlive a single test, so they are cleared to keep an earlier error
        // from satisfying Log::contains.
        Log::clearCaptured();
    }
    Engine engine;
};

// Returns the entries and leaves the journal empty, so each check sees only what happened since
// the previous take.
std::vector<std::string> take() { return std::exchange(journal, {}); }

}  // namespace

TEST_F(LifecycleTest, CreationEnableAndStartBeforeFirstUpdate) {
    GameObject* go = GameObject::create("A");
    // The object is already active, so awake and onEnable run before addComponent returns; start
    // waits for the next frame.
    auto& r = go->addComponent<Recorder>();
    EXPECT_EQ(take(), (std::vector<std::string>{"r.awake", "r.enable"}));
    engine.time().fixedDeltaTime = 1.0f;  // no physics step in a short frame
    engine.frame(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.start", "r.update", "r.late"}));
    // onDisable runs inside the call, and the following frame then records nothing for this
    // component.
    r.setEnabled(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.disable"}));
    engine.frame(0.1f);
    EXPECT_TRUE(take().empty());
    r.setEnabled(true);
    engine.frame(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.enable", "r.update", "r.late"}));  // start runs once only
}

// The child's own flag is never turned off; the inactive parent alone holds back its awake.
// Activating the parent runs awake and onEnable within setActive, with no frame needed.
TEST_F(LifecycleTest, InactiveObjectWakesWhenFirstActivated) {
    GameObject* parent = GameObject::create("P");
    parent->setActive(false);
    GameObject* child = GameObject::create("C", &parent->transform());
    child->addComponent<Recorder>();
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.awake", "r.enable"}));
    parent->setActive(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"r.disable"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameAndEmptiesHandles) {
    GameObject* go = GameObject::create("A");
    auto& r = go->addComponent<Recorder>();
    Ref<GameObject> handle(go);
    Ref<Recorder> compHandle(&r);
    // The object destroys itself from inside its own update, so the engine must keep it alive
    // until the frame is over.
    r.onUpdate = [](Recorder& self) { destroy(&self.gameObject()); };
    take();
    engine.time().fixedDeltaTime = 1.0f;
    engine.frame(0.1f);
    // Still updated and late-updated in the frame of the destroy; gone after it.
    EXPECT_EQ(take(), (std::vector<std::string>{"r.start", "r.update", "r.late", "r.disable", "r.destroy"}));
    // From here on go and r refer to destroyed objects; only the handles may still be used, and
    // they report empty.
    EXPECT_FALSE(handle);
    EXPECT_TRUE(handle == nullptr);
    EXPECT_FALSE(compHandle);
    EXPECT_THROW(handle->name(), DeadReferenceError);
    // This block checks only the message. It would pass without a throw, but the line above has
    // already required one.
    try {
        handle->name();
    } catch (const DeadReferenceError& e) {
        EXPECT_STREQ(e.what(), "use of a destroyed or unset reference to engine::GameObject");
    }
    EXPECT_EQ(engine.scenes().activeScene().rootCount(), 0);
}

TEST_F(LifecycleTest, PhysicsStepsFollowScaledTime) {
    GameObject::create("A")->addComponent<Recorder>();
    take();
    engine.time().fixedDeltaTime = 0.02f;
    // 0.05 s holds two steps of 0.02 s and leaves 0.01 s over.
    engine.frame(0.05f);  // 2 steps, remainder carried
    auto j = take();
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.fixed"), 2);
    EXPECT_EQ(j.front(), "r.start");  // first-frame callback before the first physics step
    // At scale 0 no scaled time passes, so physics stands still while update still runs once per
    // frame.
    engine.time().timeScale = 0;
    engine.frame(0.05f);
    j = take();
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.fixed"), 0);
    EXPECT_EQ(std::count(j.begin(), j.end(), "r.update"), 1);
    engine.time().timeScale = 1;
    engine.time().fixedDeltaTime = 0;  // clamped, never an endless loop
    engine.frame(0.01f);
    // Read after the frame: the 0 has been raised to at least the minimum step.
    EXPECT_GE(engine.time().fixedDeltaTime, Time::kMinFixedDeltaTime);
}

TEST_F(LifecycleTest, SpawnIntoActiveParentRunsCreationAtOnce) {
    GameObject* parent = GameObject::create("P");
    auto& r = parent->addComponent<Recorder>();
    r.onUpdate = [](Recorder& self) {
        // Spawns on the first update only; otherwise the second frame would add another child and
        // its entries.
        if (self.updates != 1) return;
        // A detached object runs no callbacks yet, so the label is set before awake writes it.
        auto child = GameObject::createDetached("Spawned");
        child->addComponent<Recorder>().label = "s";
        // Ownership moves to the scene. The child's awake and onEnable run before attach returns,
        // which is why "after-spawn" follows them.
        self.gameObject().scene()->attach(std::move(child), &self.transform());
        journal.push_back("after-spawn");
    };
    take();
    engine.time().fixedDeltaTime = 1.0f;
    engine.frame(0.1f);
    // The child gets no start, update or late update in the frame that spawned it.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"r.start", "r.update", "s.awake", "s.enable", "after-spawn", "r.late"}));
    engine.frame(0.1f);
    // The pending start comes before all updates of the frame, even the parent's.
    EXPECT_EQ(take(), (std::vector<std::string>{"s.start", "r.update", "s.update", "r.late", "s.late"}));
}

TEST_F(LifecycleTest, ExceptionInCallbackIsLoggedAndFrameGoesOn) {
    GameObject* go = GameObject::create("A");
    auto& bad = go->addComponent<Recorder>();
    bad.label = "bad";
    bad.onUpdate = [](Recorder&) {
        // Using an unset Ref throws, which gives the callback an exception to let escape into the
        // engine.
        Ref<GameObject> empty;
        empty->name();
    };
    auto& good = GameObject::create("B")->addComponent<Recorder>();
    engine.frame(0.01f);
    EXPECT_EQ(good.updates, 1);
    // The logged error names the callback that threw.
    EXPECT_TRUE(Log::contains("update", LogLevel::Error));
}

TEST_F(LifecycleTest, ReparentKeepsWorldPoseAndSiblingOrder) {
    GameObject* a = GameObject::create("A");
    a->transform().setPosition({10, 0, 0});
    a->transform().setEulerAngles({0, 90, 0});
    GameObject* b = GameObject::create("B");
    b->transform().setPosition({10, 0, 5});
    // With no second argument the world pose is kept, so the local pose is recomputed: B stays at
    // z = 5.
    b->transform().setParent(&a->transform());
    EXPECT_NEAR(b->transform().position().z, 5.0f, 1e-4);
    // B is 5 away from A along world +z. With A yawed by +90, its own +x points along world -z, so
    // the offset becomes x = -5.
    EXPECT_NEAR(b->transform().localPosition().x, -5.0f, 1e-4);  // +z world is -x in A's frame
    GameObject* c = GameObject::create("C", &a->transform());
    EXPECT_EQ(c->transform().siblingIndex(), 1);
    // The order was B, C. Moving B to the end makes it C, B, so child(1) is now B.
    b->transform().setAsLastSibling();
    EXPECT_EQ(&a->transform().child(1), &b->transform());
    EXPECT_EQ(a->transform().find("C"), &c->transform());
    EXPECT_NEAR(a->transform().forward().x, 1.0f, 1e-5);  // yaw +90 turns forward to right
}

namespace {
// The world pose walked from the local poses each time, as a transform without a kept pose would.
Mat4 walkedWorld(const Transform& t) {
    // Scale is applied first, then rotation, then translation, and the parents after that. The
    // comparison below is exact, so the order of the products matters.
    Mat4 local = glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                 glm::scale(Mat4(1.0f), t.localScale());
    return t.parent() ? walkedWorld(*t.parent()) * local : local;
}
Quat walkedRotation(const Transform& t) {
    // Normalized at each level below the root, while a root returns its rotation untouched.
    // Normalizing only once at the end could differ in the last bits.
    return t.parent() ? glm::normalize(walkedRotation(*t.parent()) * t.localRotation()) : t.localRotation();
}
// A plain product per axis that leaves the rotations between the levels out.
Vec3 walkedScale(const Transform& t) { return t.parent() ? walkedScale(*t.parent()) * t.localScale() : t.localScale(); }
}  // namespace

// Every change of a local pose or of a parent reaches the kept world pose of the objects below it, and the
// kept pose is the walked one to the bit (replays depend on it).
TEST_F(LifecycleTest, KeptWorldPoseFollowsEveryChangeAboveIt) {
    GameObject* a = GameObject::create("A");
    GameObject* b = GameObject::create("B", &a->transform());
    // The changes are made to A, B and Other but read at C, so each must reach an object at least
    // one level down.
    GameObject* c = GameObject::create("C", &b->transform());
    GameObject* other = GameObject::create("Other");
    Transform& ta = a->transform();
    Transform& tb = b->transform();
    Transform& tc = c->transform();
    Transform& to = other->transform();
    // Away from B's origin, so that turning or scaling an ancestor also moves C.
    c->transform().setLocalPosition({0.3f, 1.7f, -2.1f});
    // Run in this order, each on the pose left by the one before; the later entries rely on the
    // earlier changes of parent.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"root's local position",
         [&] {
             ta.setLocalPosition({1.1f, 2.2f, 3.3f});
         }},
        {"middle's local rotation", [&] { tb.setLocalRotation(glm::angleAxis(0.7f, Vec3(0.2f, 0.9f, 0.1f))); }},
        {"root's local scale",
         [&] {
             ta.setLocalScale({2.0f, 0.5f, 1.5f});
         }},
        {"middle's euler angles",
         [&] {
             tb.setLocalEulerAngles({10.0f, 33.0f, -5.0f});
         }},
        {"root's world position",
         [&] {
             ta.setPosition({-4.0f, 0.25f, 9.0f});
         }},
        {"middle's world rotation", [&] { tb.setRotation(glm::angleAxis(-1.2f, Vec3(0, 1, 0))); }},
        {"root translated",
         [&] {
             ta.translate({0.5f, 0.0f, -0.75f});
         }},
        {"middle rotated locally",
         [&] {
             tb.rotate({0.0f, 15.0f, 0.0f});
         }},
        {"root rotated in world space",
         [&] {
             ta.rotate({5.0f, 0.0f, 0.0f}, true);
         }},
        {"root turned around a point",
         [&] {
             ta.rotateAround({1, 0, 1}, {0, 1, 0}, 40.0f);
         }},
        {"middle looking at a point",
         [&] {
             tb.lookAt({20.0f, 3.0f, -7.0f});
         }},
        {"middle moved under another root", [&] { tb.setParent(&to); }},
        {"new root's local position",
         [&] {
             // Other became an ancestor of C only one step earlier, so this shows that the new
             // link passes changes on.
             to.setLocalPosition({7.0f, -1.0f, 0.5f});
         }},
        {"middle moved to the top, pose kept in its parent", [&] { tb.setParent(nullptr, false); }},
        {"middle moved back, pose not kept", [&] { tb.setParent(&ta, false); }},
        {"old root's local position again",
         [&] {
             // A lost C and got it back, so its changes must reach C again.
             ta.setLocalPosition({0.0f, 5.0f, 0.0f});
         }},
    };
    // Both matrices are read before each change so that a kept value exists. Otherwise the pose
    // might be worked out afresh afterwards, and a missed update would go unseen.
    for (const auto& [what, change] : changes) {
        (void)tc.localToWorldMatrix();  // kept before each change
        (void)tc.worldToLocalMatrix();
        change();
        SCOPED_TRACE(what);
        EXPECT_EQ(tc.localToWorldMatrix(), walkedWorld(tc));
        EXPECT_EQ(tc.worldToLocalMatrix(), glm::inverse(walkedWorld(tc)));
        EXPECT_EQ(tc.rotation(), walkedRotation(tc));
        EXPECT_EQ(tc.lossyScale(), walkedScale(tc));
        // Uses the parent's matrix on C's local position, with w = 1 so that translation counts. C
        // stays under B throughout, so the parent is never null.
        EXPECT_EQ(tc.position(), Vec3(walkedWorld(*tc.parent()) * Vec4(tc.localPosition(), 1.0f)));
    }
}

namespace {
Static<int> gameWideCounter{7};
}

TEST(StaticsTest, ResetWithEachNewEngine) {
    {
        // The inner scope ends the first engine before the second is built. The 42 must not carry
        // over: the value goes back to the 7 given at the definition.
        Engine e;
        gameWideCounter = 42;
    }
    Engine e2;
    EXPECT_EQ(gameWideCounter.get(), 7);
}

TEST_F(LifecycleTest, ObjectsOpenedTogetherFindEachOtherWhileWakingUp) {
    std::vector<std::unique_ptr<GameObject>> roots;
    roots.push_back(GameObject::createDetached("First"));
    roots.push_back(GameObject::createDetached("Second"));
    // The reference stays valid when roots is moved later, because only the owning pointers move,
    // not the objects.
    auto& first = roots[0]->addComponent<Recorder>();
    first.label = "first";
    roots[1]->addComponent<Recorder>().label = "second";
    auto hidden = GameObject::createDetached("Hidden");
    hidden->setActive(false);
    hidden->addComponent<Recorder>().label = "hidden";
    roots.push_back(std::move(hidden));
    std::vector<std::string> seen;
    // Runs during the first root's awake, inside attachAll, when the second has not woken yet.
    first.onAwake = [&seen](Recorder&) {
        for (Recorder* r : findObjectsOfType<Recorder>()) seen.push_back(r->label);
    };
    // All roots must be in the scene before any of them wakes. Attached one at a time, the first
    // would find only itself.
    engine.scenes().activeScene().attachAll(std::move(roots));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}))
        << "later roots not yet awake are found; inactive ones not";
}
