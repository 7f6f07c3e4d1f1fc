// The weapons stand-in: launchers of the three kinds delivering "ApplyDamage" with a damage record, the fire
// interval, the aiming behaviour and the explosion that breaks an object into fragments.
#include "PhysicsTestSupport.h"

#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "platform/weapons/Explosion.h"
#include "platform/weapons/WeaponAim.h"
#include "platform/weapons/WeaponLauncher.h"
#include "platform/weapons/WeaponProjectile.h"

namespace physics_test {
namespace {

using platform::DamageRecord;
using platform::WeaponLauncher;

// Takes hits the way the game's health behaviours do: an operation named "ApplyDamage" with the record.
class DamageTaker : public Behaviour {
public:
    // Counted apart from total, so one hit of 7 can be told from several hits that add up to the
    // same damage.
    int hits = 0;
    int total = 0;
    Ref<GameObject> lastOwner;
    void ApplyDamage(DamageRecord record) {
        ++hits;
        total += record.Damage;
        lastOwner = record.Owner;
    }
    // Registers the method under the name that the weapons deliver to; the C++ method alone could
    // not be found by name.
    static void reflect(TypeBuilder<DamageTaker>& b) { b.op("ApplyDamage", &DamageTaker::ApplyDamage); }
};

// Each test sets up a launcher and some targets, runs a step so that their colliders are in the
// world, fires and lets time pass, then reads what the DamageTakers counted. Shooter and targets
// are kinematic because most of these scenes have no ground to hold them up.
class WeaponsTest : public PhysicsTest {
protected:
    // The fixture is built anew for every test while the registry is one shared instance, so the
    // same type is added under the same name repeatedly.
    WeaponsTest() { TypeRegistry::instance().add<DamageTaker>("WeaponsTestDamageTaker"); }

    // A body carrying a launcher at its centre, inside its own box: its shots must not hit itself.
    WeaponLauncher& shooter(int kind, int damage = 7) {
        GameObject& car = box("Shooter", Vec3(0, 1, 0), Vec3(2, 1, 4), true, 1000);
        car.getComponent<Rigidbody>()->isKinematic = true;
        // No local offset is given, so shots start from (0, 1, 0), in the middle of a box 4 m
        // long.
        GameObject* muzzle = GameObject::create("Launcher", &car.transform());
        auto& launcher = muzzle->addComponent<WeaponLauncher>();
        launcher.kind = kind;
        launcher.damage = damage;
        return launcher;
    }

    // A target whose collider sits on a child of the object taking the damage, as on enemy models.
    DamageTaker& target(Vec3 position) {
        GameObject* root = GameObject::create("Target");
        root->transform().setPosition(position);
        auto& body = root->addComponent<Rigidbody>();
        body.isKinematic = true;
        GameObject* hull = GameObject::create("Hull", &root->transform());
        // A cube of 2 m: a target at z 30 shows its near face at z 29 and covers 1 m to either
        // side of its centre.
        hull->addComponent<BoxCollider>().size = Vec3(2);
        return root->addComponent<DamageTaker>();
    }

    [[nodiscard]] static size_t projectilesInFlight() { return findObjectsOfType<platform::WeaponProjectile>().size(); }
};

TEST_F(WeaponsTest, EachKindDeliversItsDamageToWhatItHitsAndNothingOnAMiss) {
    // The bullet with range 20 stops short of the face at z 29. The targets at x 8 and x 12 begin
    // at x 7 and x 11, well clear of the straight line. The one at (12, 1, 40) lies about 17
    // degrees off the launcher's forward, so a projectile has to steer to reach it.
    struct Case {
        const char* name;
        int kind;
        Vec3 at;     // the target, from a launcher at (0, 1, 0) facing +z
        bool aimed;  // the launcher's aim target is set
        float range;
        bool hit;
    } cases[] = {
        {"bullet ahead", 0, Vec3(0, 1, 30), false, 150, true},
        {"bullet beyond its range", 0, Vec3(0, 1, 30), false, 20, false},
        {"bullet past a target off the line", 0, Vec3(8, 1, 30), false, 150, false},
        {"mini rocket ahead", 1, Vec3(0, 1, 30), false, 150, true},
        {"mini rocket does not steer", 1, Vec3(12, 1, 40), true, 150, false},
        {"missile steers to its aim", 2, Vec3(12, 1, 40), true, 150, true},
        {"missile without aim flies straight", 2, Vec3(12, 1, 40), false, 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        WeaponLauncher& launcher = shooter(c.kind);
        launcher.range = c.range;
        DamageTaker& taker = target(c.at);
        if (c.aimed) launcher.aimTarget = &taker.transform();
        // The target's collider joins the world in this step; a shot fired before it could find
        // nothing to hit.
        runSteps(1);
        ASSERT_TRUE(launcher.Shoot());
        runSeconds(3);  // 150 m at 60 m/s is 2.5 s

        EXPECT_EQ(taker.hits, c.hit ? 1 : 0);
        EXPECT_EQ(taker.total, c.hit ? 7 : 0);
        if (c.hit) {
            // The owner is the car that carries the Rigidbody, not the launcher object below it.
            EXPECT_EQ(taker.lastOwner.get(), &launcher.transform().parent()->gameObject());
        }
        EXPECT_EQ(projectilesInFlight(), 0u) << "spent or exploded, a projectile is gone";
    }
}

TEST_F(WeaponsTest, ARocketExplodesOnTheFirstSolidOnItsWayEvenAThinOne) {
    WeaponLauncher& launcher = shooter(1);
    // Counted from z 0 the rocket would stand at z 18 and then 24, on either side of the wall at
    // 20, so the path between two steps has to be tested, not just the end points.
    launcher.projectileSpeed = 300;  // 6 m a step: much more than the wall is thick
    GameObject& wall = box("Wall", Vec3(0, 1, 20), Vec3(6, 6, 0.1f));
    // Here the taker sits on the same object as the collider, unlike in target(), so both
    // arrangements are covered.
    auto& wallTaker = wall.addComponent<DamageTaker>();
    DamageTaker& behind = target(Vec3(0, 1, 30));
    runSteps(1);
    ASSERT_TRUE(launcher.Shoot());
    runSeconds(1);
    EXPECT_EQ(wallTaker.hits, 1);
    // The target's near face is 9 m behind the wall, and neither the rocket nor its blast may
    // reach it.
    EXPECT_EQ(behind.hits, 0);
}

TEST_F(WeaponsTest, ShotsHonourTheFireIntervalAndOnlyAnActiveLauncherShoots) {
    WeaponLauncher& launcher = shooter(0);
    launcher.fireInterval = 0.5f;
    DamageTaker& taker = target(Vec3(0, 1, 20));
    runSteps(1);  // the target joins the world in its first step
    int shots = 0;
    for (int i = 0; i < 60; ++i) {  // held for 1.2 s: shots at 0, 0.5 and 1.0 s
        // Shoot() is called on every step and returns false while the interval runs. At 0.02 s a
        // step, 0.5 s is 25 steps, so the calls that fire are those at i 0, 25 and 50.
        if (launcher.Shoot()) ++shots;
        runSteps(1);
    }
    EXPECT_EQ(shots, 3);
    // The launcher's own count must leave out the refused calls.
    EXPECT_EQ(launcher.shotsFired(), 3);
    EXPECT_EQ(taker.hits, 3);

    // Longer than the interval, so the refusal that follows can come from the disabled state
    // alone.
    runSeconds(1);
    launcher.setEnabled(false);
    EXPECT_FALSE(launcher.Shoot());
    launcher.setEnabled(true);
    // Succeeds with no wait: the call refused while disabled must not have started a new interval.
    EXPECT_TRUE(launcher.Shoot());

    Log::setCapture(true);
    launcher.kind = 5;
    // Lets the interval pass, so that the kind is the reason for the refusal, and gives the last
    // bullet time to land. That one makes the fourth hit.
    runSeconds(1);
    EXPECT_FALSE(launcher.Shoot());
    EXPECT_TRUE(Log::contains("unknown kind 5", LogLevel::Warning));
    EXPECT_EQ(taker.hits, 4);
    // Capture is switched through a static call and not by the fixture, so it has to be turned off
    // here or it would stay on for later tests.
    Log::setCapture(false);
}

TEST_F(WeaponsTest, AimTurnsToTheNearestTaggedObjectInRangeAndAutoFireShoots) {
    GameObject& turret = *GameObject::create("Turret");
    turret.transform().setPosition(Vec3(0, 1, 0));
    auto& aim = turret.addComponent<platform::WeaponAim>();
    aim.targetTag = "Player";
    aim.range = 25;
    // A turn speed of 0 means turning at once, not staying put: after one step the turret must
    // face its target exactly.
    aim.turnSpeed = 0;
    GameObject* gun = GameObject::create("Gun", &turret.transform());
    auto& launcher = gun->addComponent<WeaponLauncher>();
    launcher.damage = 3;

    // The untagged object is the closest at 3 m, the far one is beyond the range of 25 m, and the
    // near one is at sqrt(10 * 10 + 10 * 10) = 14.1 m. A choice by distance alone, or by tag
    // alone, could pick wrongly.
    DamageTaker& untagged = target(Vec3(3, 1, 0));
    DamageTaker& far = target(Vec3(0, 1, -30));
    DamageTaker& near = target(Vec3(-10, 1, 10));
    far.gameObject().setTag("Player");
    near.gameObject().setTag("Player");

    runSteps(1);
    EXPECT_EQ(aim.currentTarget(), &near.transform());
    // Turret and target are both at y 1, so the direction between them has no vertical part.
    EXPECT_NEAR(glm::dot(turret.transform().forward(), glm::normalize(Vec3(-10, 0, 10))), 1, 1e-4f);
    EXPECT_EQ(near.hits + far.hits + untagged.hits, 0) << "no fire without autoFire";

    aim.autoFire = true;
    // Aiming, firing and the bullet's damage must all fit into this one step.
    runSteps(1);
    EXPECT_EQ(near.hits, 1);
    EXPECT_EQ(near.lastOwner.get(), gun) << "no body above it: the launcher itself is the owner";

    near.gameObject().setActive(false);  // gone: the other one is out of range
    // The lost target is dropped in the very next step, along with isAimed(), so auto fire does
    // not go on shooting at where it was.
    runSteps(1);
    EXPECT_EQ(aim.currentTarget(), nullptr);
    EXPECT_FALSE(aim.isAimed());
    EXPECT_EQ(far.hits + untagged.hits, 0);
}

TEST_F(WeaponsTest, ASearchThatFoundNothingHoldsUntilTheNextSearch) {
    GameObject& turret = *GameObject::create("Turret");
    turret.transform().setPosition(Vec3(0, 1, 0));
    auto& aim = turret.addComponent<platform::WeaponAim>();
    aim.targetTag = "Player";
    aim.range = 25;
    DamageTaker& comer = target(Vec3(0, 1, -40));
    comer.gameObject().setTag("Player");
    // The first step searches with the target 40 m away and a range of 25, so it finds nothing.
    runSteps(1);
    EXPECT_EQ(aim.currentTarget(), nullptr) << "out of range";
    // Now 10 m away and well within range, so an empty result after the next step can only be the
    // earlier search still holding.
    comer.transform().setPosition(Vec3(0, 1, -10));
    runSteps(1);
    EXPECT_EQ(aim.currentTarget(), nullptr) << "not looked for again before the next search";
    // Fifteen steps are an upper bound for the wait: a search has to come round within them.
    runSeconds(0.3f);
    EXPECT_EQ(aim.currentTarget(), &comer.transform()) << "found by the next search";
}

TEST_F(WeaponsTest, ExplosionReplacesTheObjectByFlyingFragmentsThatGoLater) {
    ground();
    // The drum spans y 0 to 2 and has no Rigidbody, so every Rigidbody found later in this scene
    // is a fragment.
    GameObject& drum = box("Drum", Vec3(0, 1, 0), Vec3(1, 2, 1));
    drum.addComponent<MeshRenderer>().color = Color{1, 0, 0, 1};
    auto& blast = drum.addComponent<platform::Explosion>();
    blast.settings.fragmentLifetime = 2;
    Log::setCapture(true);

    blast.Explode();
    EXPECT_FALSE(drum.activeSelf()) << "switched off, not destroyed";
    // Searched without a step in between, so the fragments must exist as soon as Explode()
    // returns. Eight are two along each axis.
    const auto pieces = findObjectsOfType<Rigidbody>();
    ASSERT_EQ(pieces.size(), 8u);
    EXPECT_TRUE(Log::contains("Drum broke into 8 fragments"));
    for (Rigidbody* p : pieces) {
        // The fragments take the drum's colour; red shows that it was copied from the drum's
        // renderer.
        EXPECT_EQ(p->gameObject().getComponent<MeshRenderer>()->color, (Color{1, 0, 0, 1}));
        const Vec3 offset = p->transform().position() - Vec3(0, 1, 0);
        EXPECT_LT(std::abs(offset.y), 1.0f) << "within the drum's bounds";
    }
    // Held as Refs, which turn false once their object is destroyed; the plain pointers in pieces
    // would be left dangling by then.
    std::vector<Ref<GameObject>> handles;
    for (Rigidbody* p : pieces) handles.emplace_back(&p->gameObject());

    runSeconds(0.3f);
    for (const auto& h : handles) {
        ASSERT_TRUE(h);
        const Vec3 offset = h->transform().position() - Vec3(0, 1, 0);
        // With two fragments across a 1 m width their centres start about 0.35 m from the axis, so
        // 0.8 needs real outward movement.
        EXPECT_GT(glm::length(Vec3(offset.x, 0, offset.z)), 0.8f) << "thrown outward";
    }

    // Brings the time since the blast to 2.3 s, past the lifetime of 2.
    runSeconds(2);
    for (const auto& h : handles) EXPECT_FALSE(h) << "fragments are destroyed after their lifetime";

    // The drum is already switched off, so a second call must create no fragments.
    blast.Explode();  // nothing left to break
    EXPECT_TRUE(findObjectsOfType<Rigidbody>().empty());
    Log::setCapture(false);
}

TEST_F(WeaponsTest, AllFieldsLoadFromContent) {
    // owner and aimTarget both name the object itself: one field resolves to the GameObject, the
    // other to its Transform. Explosion keeps its values in a nested settings object, which the
    // loader has to descend into.
    auto roots = load(R"({
      "types": ["WeaponLauncher", "WeaponAim", "Explosion"],
      "objects": [
        { "name": "Gun", "components": [
          { "type": "WeaponLauncher", "fields": { "kind": 2, "damage": 40, "fireInterval": 1.5, "range": 90,
              "projectileSpeed": 30, "missileTurnRate": 200, "spread": 2, "owner": "Gun", "aimTarget": "Gun" } },
          { "type": "WeaponAim", "fields": { "targetTag": "Enemy", "range": 60, "turnSpeed": 90,
              "autoFire": true, "fireAngle": 3 } },
          { "type": "Explosion", "fields": { "settings": { "fragmentsPerAxis": 3, "explosionForce": 12,
              "upwardsModifier": 1, "fragmentMass": 2, "fragmentLifetime": 5 } } } ] } ] })");
    // An assertion that stops the test, since roots[0] is read next.
    ASSERT_EQ(roots.size(), 1u);
    GameObject& gun = *roots[0];
    auto* l = gun.getComponent<WeaponLauncher>();
    // The content holds the kind as the plain number 2, and weaponKind() gives it as the enum.
    EXPECT_EQ(l->weaponKind(), platform::WeaponKind::Missiles);
    EXPECT_EQ(l->damage, 40);
    // Exact comparison works for these floats because 1.5 and the whole numbers have exact binary
    // forms.
    EXPECT_EQ(l->fireInterval, 1.5f);
    EXPECT_EQ(l->range, 90);
    EXPECT_EQ(l->projectileSpeed, 30);
    EXPECT_EQ(l->missileTurnRate, 200);
    EXPECT_EQ(l->spread, 2);
    EXPECT_EQ(l->owner.get(), &gun);
    EXPECT_EQ(l->aimTarget.get(), &gun.transform());
    auto* a = gun.getComponent<platform::WeaponAim>();
    EXPECT_EQ(a->targetTag, "Enemy");
    EXPECT_EQ(a->range, 60);
    EXPECT_EQ(a->turnSpeed, 90);
    EXPECT_TRUE(a->autoFire);
    EXPECT_EQ(a->fireAngle, 3);
    const auto& s = gun.getComponent<platform::Explosion>()->settings;
    EXPECT_EQ(s.fragmentsPerAxis, 3);
    EXPECT_EQ(s.explosionForce, 12);
    EXPECT_EQ(s.upwardsModifier, 1);
    EXPECT_EQ(s.fragmentMass, 2);
    EXPECT_EQ(s.fragmentLifetime, 5);
}

}  // namespace
}  // namespace physics_test
