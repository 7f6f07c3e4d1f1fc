#pragma once
// A rocket or missile in flight. Every physics step it sweeps a ray over the stretch it is about to fly, so
// no speed carries it through a thin target; the first solid it would enter (its owner's own colliders
// excepted) takes the damage and the projectile explodes there. Its trigger collider also catches bodies
// that run into it. Missiles turn toward `target` at `turnRate`. Past `range` it goes without a hit.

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

class WeaponProjectile : public engine::Behaviour {
public:
    int damage = 10;
    float speed = 60;    // m/s along its forward axis
    float range = 150;   // metres it flies before it is spent
    float turnRate = 0;  // degrees per second toward `target`; 0 flies straight
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::GameObject> owner;           // credited, and never hit
    std::shared_ptr<engine::Template> impactEffect;  // spawned where it explodes (optional)
    float impactEffectLifetime = 2;                  // seconds before the effect goes

    static void reflect(engine::TypeBuilder<WeaponProjectile>& b);

    [[nodiscard]] bool exploded() const noexcept { return exploded_; }
    [[nodiscard]] float travelled() const noexcept { return travelled_; }

protected:
    void fixedUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    void explode(engine::GameObject* hit, engine::GameObject* bodyObject, const engine::Vec3& at);

    bool exploded_ = false;
    float travelled_ = 0;
};

// True when `object` is `owner` or one of its descendants: a launcher never hits its own vehicle.
[[nodiscard]] bool belongsTo(const engine::GameObject& object, const engine::GameObject* owner);

}  // namespace platform
