/*
 * Flies a rocket forward step by step until it hits something or uses up its range. Each
 * `fixedUpdate` turns, sweeps the next stretch and only then moves; `onTriggerEnter` covers bodies
 * that reach it from the side. Both lead to `explode`, and `exploded_` makes sure that the
 * projectile ends only once.
 */
#include "platform/weapons/WeaponProjectile.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/content/Template.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "platform/weapons/WeaponLauncher.h"

namespace platform {

using engine::GameObject;
using engine::Vec3;
namespace math = engine::math;

// Without an owner nothing is spared.
bool belongsTo(const GameObject& object, const GameObject* owner) {
    if (!owner) return false;
    return &object == owner || object.transform().isChildOf(owner->transform());
}

void WeaponProjectile::reflect(engine::TypeBuilder<WeaponProjectile>& b) {
    b.field("damage", &WeaponProjectile::damage)
        .field("speed", &WeaponProjectile::speed)
        .field("range", &WeaponProjectile::range)
        .field("turnRate", &WeaponProjectile::turnRate)
        .field("target", &WeaponProjectile::target)
        .field("owner", &WeaponProjectile::owner)
        .field("impactEffect", &WeaponProjectile::impactEffect)
        .field("impactEffectLifetime", &WeaponProjectile::impactEffectLifetime);
}

void WeaponProjectile::fixedUpdate() {
    if (exploded_) return;
    const float dt = engine::Time::deltaTime();
    engine::Transform& t = transform();
    // Turning comes before the sweep, so the ray follows the new heading. At 120 degrees per
    // second and a step of 0.02 s it turns at most 2.4 degrees.
    if (turnRate > 0) {
        if (const engine::Transform* aim = target.get()) {
            const Vec3 to = aim->position() - t.position();
            if (glm::length(to) > 1e-3f) {
                const engine::Quat want = math::lookRotation(glm::normalize(to), t.up());
                t.setRotation(math::rotateTowards(t.rotation(), want, turnRate * dt));
            }
        }
    }
    const Vec3 from = t.position();
    const Vec3 dir = t.forward();
    // The last step is cut to what is left: at speed 60 and 0.02 s a step is 1.2 m, but after
    // 149.4 of 150 m only 0.6.
    const float step = std::min(speed * dt, range - travelled_);
    for (const engine::RaycastHit& h : engine::Physics::raycastAll(from, dir, step)) {
        if (!h.collider || belongsTo(h.collider->gameObject(), owner.get())) continue;
        // The ray starts inside the projectile's own collider, which must not count as a hit.
        if (belongsTo(h.collider->gameObject(), &gameObject())) continue;
        explode(&h.collider->gameObject(), h.rigidbody ? &h.rigidbody->gameObject() : nullptr, h.point);
        return;
    }
    t.setPosition(from + dir * step);
    travelled_ += step;
    // The tolerance absorbs rounding in the summed steps, which could otherwise stop just short of
    // `range`.
    if (travelled_ >= range - 1e-4f) {
        exploded_ = true;  // spent: it goes without a hit
        engine::destroy(&gameObject());
    }
}

void WeaponProjectile::onTriggerEnter(engine::Collider& other) {
    // Something ran into it between sweeps (a body crossing its path).
    if (exploded_ || other.isTrigger || belongsTo(other.gameObject(), owner.get())) return;
    engine::Rigidbody* body = other.attachedRigidbody();
    explode(&other.gameObject(), body ? &body->gameObject() : nullptr, transform().position());
}

void WeaponProjectile::explode(GameObject* hit, GameObject* bodyObject, const Vec3& at) {
    // Set before the damage goes out, because the receiver's code runs inside that call and must
    // not lead to a second explosion.
    exploded_ = true;
    if (hit) WeaponLauncher::deliverDamage(*hit, bodyObject, damage, owner);
    if (impactEffect) {
        if (GameObject* fx = engine::instantiate(impactEffect, at, math::kIdentity))
            engine::destroy(fx, impactEffectLifetime);
    }
    transform().setPosition(at);
    engine::destroy(&gameObject());
}

}  // namespace platform
