/*
 * Fires one shot per accepted call to Shoot, which checks the kind and the interval, stamps the
 * time and then branches to a ray or a projectile object. The ray path settles its hit within the
 * call, while the projectile path only builds and configures an object that flies on its own
 * afterwards. Both paths start at this transform's position and forward axis and resolve the
 * credited owner through damageOwner. Damage leaves as a DamageRecord sent by operation name, so
 * receivers need no link to this class.
 */
#include "platform/weapons/WeaponLauncher.h"

#include <any>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/content/Template.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "platform/weapons/WeaponProjectile.h"

namespace platform {

using engine::GameObject;
using engine::Vec3;
namespace math = engine::math;

void DamageRecord::reflect(engine::TypeBuilder<DamageRecord>& b) {
    b.field("Damage", &DamageRecord::Damage).field("Owner", &DamageRecord::Owner);
}

void WeaponLauncher::reflect(engine::TypeBuilder<WeaponLauncher>& b) {
    b.field("kind", &WeaponLauncher::kind)
        .field("damage", &WeaponLauncher::damage)
        .field("fireInterval", &WeaponLauncher::fireInterval)
        .field("range", &WeaponLauncher::range)
        .field("projectileSpeed", &WeaponLauncher::projectileSpeed)
        .field("missileTurnRate", &WeaponLauncher::missileTurnRate)
        .field("spread", &WeaponLauncher::spread)
        .field("owner", &WeaponLauncher::owner)
        .field("aimTarget", &WeaponLauncher::aimTarget)
        .field("projectileTemplate", &WeaponLauncher::projectileTemplate)
        .field("impactEffect", &WeaponLauncher::impactEffect)
        .field("muzzleFlash", &WeaponLauncher::muzzleFlash)
        .op("Shoot", &WeaponLauncher::Shoot);
}

// Changes nothing, so it can be polled without using up the shot. With fireInterval 0.1 and a last
// shot at 5.0, a call at 5.0999995 passes because 0.0999995 is above 0.099999. The initial
// lastShotTime_ of -1e9 lets the first shot go without a wait.
bool WeaponLauncher::canShoot() const {
    if (!isActiveAndEnabled() || kind < 0 || kind > 2) return false;
    // A hair of slack so an interval that is a whole number of frames is not missed by rounding.
    return engine::Time::timeAsDouble() - lastShotTime_ >= static_cast<double>(fireInterval) - 1e-6;
}

bool WeaponLauncher::Shoot() {
    // Tested ahead of canShoot, which also refuses a bad kind but silently, so the warning would
    // never be reached after it. Shoot may be called every frame, hence the flag that limits the
    // log to one line per launcher.
    if (kind < 0 || kind > 2) {
        if (!warnedKind_)
            engine::Log::warning("WeaponLauncher " + gameObject().name() + ": unknown kind " + std::to_string(kind));
        warnedKind_ = true;
        return false;
    }
    if (!canShoot()) return false;
    // Stamped before anything is fired, so a shot that hits nothing still costs the full interval.
    lastShotTime_ = engine::Time::timeAsDouble();
    ++shotsFired_;
    if (muzzleFlash) {
        // Every shot is seen leaving, hit or miss: a bullet's ray is gone within its frame.
        const engine::Quat facing = math::lookRotation(muzzleDirection(), transform().up());
        if (GameObject* fx = engine::instantiate(muzzleFlash, muzzlePosition(), facing)) engine::destroy(fx, 1);
    }
    if (weaponKind() == WeaponKind::Bullets)
        fireBullet();
    else
        fireProjectile();
    return true;
}

// Worked out afresh for each shot, so a launcher moved under another body credits that one from
// then on. The result is never empty, as the launcher's own object is the last resort.
engine::Ref<GameObject> WeaponLauncher::damageOwner() const {
    if (owner) return owner;
    if (auto* body = gameObject().getComponentInParent<engine::Rigidbody>()) return &body->gameObject();
    return &gameObject();
}

Vec3 WeaponLauncher::muzzlePosition() const { return transform().position(); }

Vec3 WeaponLauncher::muzzleDirection() const { return transform().forward(); }

bool WeaponLauncher::deliverDamage(GameObject& hit, GameObject* bodyObject, int amount,
                                   const engine::Ref<GameObject>& owner) {
    // Receivers must take exactly a DamageRecord, because std::any does not convert between types.
    // If a child collider "Door" takes nothing, the body's object "Car" is asked next; a body that
    // is the hit object itself is not asked twice.
    const engine::Arg arg = std::any(DamageRecord{amount, owner});
    bool taken = engine::sendMessage(hit, "ApplyDamage", arg);
    // The collider may sit on a child of what carries the health: try the body it belongs to.
    if (!taken && bodyObject && bodyObject != &hit) taken = engine::sendMessage(*bodyObject, "ApplyDamage", arg);
    if (taken) engine::Log::info("Weapon hit " + hit.name() + " for " + std::to_string(amount));
    return taken;
}

void WeaponLauncher::fireBullet() {
    Vec3 dir = muzzleDirection();
    if (spread > 0) {
        engine::Random& rng = engine::Engine::current().random();
        // The small offset keeps normalize from dividing by zero when the aim is straight up or
        // down and the cross product vanishes.
        const Vec3 axis = glm::normalize(glm::cross(dir, math::kUp) + Vec3(0, 1e-4f, 0));
        const float tilt = rng.range(0.0f, spread);
        const float around = rng.range(0.0f, 360.0f);
        // Tips the aim by tilt, then spins the tipped ray around the original aim. With spread 4,
        // a tilt of 3 and around of 90 give a ray 3 degrees off the aim, a quarter turn round it.
        // Drawing the angle evenly crowds the shots toward the centre.
        dir = math::angleAxis(around, dir) * (math::angleAxis(tilt, axis) * dir);
    }
    const engine::Ref<GameObject> who = damageOwner();
    // All hits are fetched because the ray may first cross the shooter's own colliders, which are
    // skipped. The loop stops at the first foreign one, so it needs the hits nearest first.
    for (const engine::RaycastHit& h : engine::Physics::raycastAll(muzzlePosition(), dir, range)) {
        if (!h.collider) continue;
        GameObject& hitObject = h.collider->gameObject();
        if (belongsTo(hitObject, who.get())) continue;
        GameObject* bodyObject = h.rigidbody ? &h.rigidbody->gameObject() : nullptr;
        // The result is not used: a wall that takes no damage still stops the bullet and shows the
        // impact effect.
        deliverDamage(hitObject, bodyObject, damage, who);
        if (impactEffect) {
            if (GameObject* fx = engine::instantiate(impactEffect, h.point, math::lookRotation(h.normal)))
                engine::destroy(fx, 2);
        }
        return;  // the first solid in the way stops the bullet
    }
}

void WeaponLauncher::fireProjectile() {
    const bool missile = weaponKind() == WeaponKind::Missiles;
    const Vec3 at = muzzlePosition();
    const engine::Quat facing = math::lookRotation(muzzleDirection(), transform().up());
    GameObject* shot = nullptr;
    if (projectileTemplate) shot = engine::instantiate(projectileTemplate, at, facing);
    // Reached without a template and also when instantiating it yields nothing, so a shot always
    // exists below.
    if (!shot) {
        shot = GameObject::create(missile ? "Missile" : "MiniRocket");
        shot->transform().setPositionAndRotation(at, facing);
        shot->transform().setLocalScale(Vec3(missile ? 0.35f : 0.25f));
        shot->addComponent<engine::MeshRenderer>().mesh = engine::PrimitiveMesh::Sphere;
    }
    // A kinematic trigger: moved by the projectile itself, it still meets the bodies it flies into.
    if (!shot->getComponent<engine::Collider>()) shot->addComponent<engine::SphereCollider>().isTrigger = true;
    // A template that brings its own Rigidbody keeps that body's settings.
    if (!shot->getComponent<engine::Rigidbody>()) {
        auto& body = shot->addComponent<engine::Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
    }
    // A template may carry its own WeaponProjectile; the launcher's values then overwrite the ones
    // stored there.
    auto* p = shot->getComponent<WeaponProjectile>();
    if (!p) p = &shot->addComponent<WeaponProjectile>();
    p->damage = damage;
    p->speed = projectileSpeed;
    p->range = range;
    // Mini rockets get a zero turn rate and an empty target, so they fly straight even when
    // aimTarget is set.
    p->turnRate = missile ? missileTurnRate : 0;
    p->target = missile ? aimTarget : engine::Ref<engine::Transform>();
    p->owner = damageOwner();
    // Copied only when set, so an effect stored in the template survives a launcher without one.
    if (impactEffect) p->impactEffect = impactEffect;
}

}  // namespace platform
