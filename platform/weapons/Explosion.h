#pragma once
// Breaks an object into flying fragments: the object is switched off (not destroyed, so that its own
// behaviours' scheduled calls still run) and in its place come `fragmentsPerAxis`^3 small box bodies that
// fill its bounds, thrown outward from its centre, each destroyed `fragmentLifetime` seconds later.
// One call shatters a given object: `Explode` its own, `Shatter` any other.

#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

namespace engine {
template <class T>
class TypeBuilder;
class Template;
}  // namespace engine

namespace platform {

struct ExplosionSettings {
    int fragmentsPerAxis = 2;    // 2 gives 8 fragments; clamped to 1..4
    float explosionForce = 8;    // m/s a fragment leaves the centre with
    float upwardsModifier = 2;   // m/s added upward, so pieces fly rather than slide
    float fragmentMass = 5;      // kg each
    float fragmentLifetime = 3;  // seconds before each fragment is destroyed
    static void reflect(engine::TypeBuilder<ExplosionSettings>& b);
};

class Explosion : public engine::Behaviour {
public:
    ExplosionSettings settings;
    std::shared_ptr<engine::Template> effect;  // flash or smoke spawned at the centre (optional)

    static void reflect(engine::TypeBuilder<Explosion>& b);

    void Explode();                                        // shatters its own object
    void Shatter(engine::Ref<engine::GameObject> target);  // shatters another one

    // The shattering itself, for callers without an Explosion on hand; the fragments, as roots of the
    // target's scene. An inactive or empty target gives none.
    static std::vector<engine::Ref<engine::GameObject>> shatter(engine::GameObject& target,
                                                                const ExplosionSettings& settings);
};

}  // namespace platform
