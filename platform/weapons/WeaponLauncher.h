#pragma once
// The weapons package stand-in: a launcher shoots along its transform's forward axis and delivers each hit
// by calling the operation "ApplyDamage" by name (engine::sendMessage) on the hit object, with a
// DamageRecord as its argument. Bullets are instant ray hits; mini rockets and missiles are projectile
// objects (WeaponProjectile) that explode on contact, missiles steering toward `aimTarget`.
//
// A receiver registers e.g. `b.op("ApplyDamage", &Enemy::ApplyDamage)` with `void ApplyDamage(DamageRecord)`.

#include <memory>

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

namespace engine {
template <class T>
class TypeBuilder;
class Template;
}  // namespace engine

namespace platform {

// What a hit hands to "ApplyDamage". Passed by value inside the operation's std::any argument.
struct DamageRecord {
    int Damage = 0;
    engine::Ref<engine::GameObject> Owner;  // who fired (WeaponLauncher::damageOwner)
    static void reflect(engine::TypeBuilder<DamageRecord>& b);
};

enum class WeaponKind { Bullets = 0, MiniRockets = 1, Missiles = 2 };

class WeaponLauncher : public engine::Behaviour {
public:
    int kind = 0;                 // 0 bullets, 1 mini rockets, 2 missiles (WeaponKind)
    int damage = 10;              // per hit
    float fireInterval = 0.1f;    // seconds of game time between shots
    float range = 150;            // metres a bullet ray or a projectile reaches
    float projectileSpeed = 60;   // m/s (rockets, missiles)
    float missileTurnRate = 120;  // degrees per second a missile turns toward its aim target
    float spread = 0;             // degrees of random deviation per bullet
    // Credited in the record and never hit by its own shots. Empty: the object of the nearest Rigidbody at or
    // above the launcher (the vehicle or enemy carrying it), else the launcher's own object.
    engine::Ref<engine::GameObject> owner;
    engine::Ref<engine::Transform> aimTarget;              // what missiles steer toward (none: fly straight)
    std::shared_ptr<engine::Template> projectileTemplate;  // look of a rocket or missile (optional)
    std::shared_ptr<engine::Template> impactEffect;        // spawned where a shot hits (optional)
    std::shared_ptr<engine::Template> muzzleFlash;         // spawned at the muzzle, facing out, each shot (optional)

    static void reflect(engine::TypeBuilder<WeaponLauncher>& b);

    // Fires once when the interval since the last shot has passed and the launcher is enabled on an active
    // object; true when a shot left. Callers may call it every frame while the fire button is held.
    bool Shoot();
    [[nodiscard]] bool canShoot() const;
    [[nodiscard]] WeaponKind weaponKind() const noexcept { return static_cast<WeaponKind>(kind); }
    [[nodiscard]] int shotsFired() const noexcept { return shotsFired_; }
    [[nodiscard]] engine::Ref<engine::GameObject> damageOwner() const;
    [[nodiscard]] engine::Vec3 muzzlePosition() const;
    [[nodiscard]] engine::Vec3 muzzleDirection() const;

    // Calls "ApplyDamage" on `hit`, or on `bodyObject` (the hit collider's body) when nothing on `hit` takes
    // it; true when something took it. Projectiles deliver through this too.
    static bool deliverDamage(engine::GameObject& hit, engine::GameObject* bodyObject, int amount,
                              const engine::Ref<engine::GameObject>& owner);

private:
    void fireBullet();
    void fireProjectile();

    double lastShotTime_ = -1e9;
    int shotsFired_ = 0;
    bool warnedKind_ = false;
};

}  // namespace platform
