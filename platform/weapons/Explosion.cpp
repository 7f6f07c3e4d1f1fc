/*
 * Turns one live object into a grid of loose boxes. `Shatter` checks its reference, notes the
 * centre and hands over to the static `shatter`, which measures the target, switches it off and
 * then builds, places and launches the pieces. The returned list is also the success signal: the
 * optional effect is spawned only when it is not empty. A shattered target is inactive, so
 * breaking it again gives nothing until something reactivates it.
 */
#include "platform/weapons/Explosion.h"

#include <algorithm>
#include <string>

#include "engine/base/Log.h"
#include "engine/content/Template.h"
#include "engine/frame/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace platform {

using engine::GameObject;
using engine::Vec3;

void ExplosionSettings::reflect(engine::TypeBuilder<ExplosionSettings>& b) {
    b.field("fragmentsPerAxis", &ExplosionSettings::fragmentsPerAxis)
        .field("explosionForce", &ExplosionSettings::explosionForce)
        .field("upwardsModifier", &ExplosionSettings::upwardsModifier)
        .field("fragmentMass", &ExplosionSettings::fragmentMass)
        .field("fragmentLifetime", &ExplosionSettings::fragmentLifetime);
}

void Explosion::reflect(engine::TypeBuilder<Explosion>& b) {
    b.field("settings", &Explosion::settings)
        .field("effect", &Explosion::effect)
        .op("Explode", &Explosion::Explode)
        .op("Shatter", &Explosion::Shatter);
}

void Explosion::Explode() { Shatter(&gameObject()); }

void Explosion::Shatter(engine::Ref<GameObject> target) {
    GameObject* t = target.get();
    if (!t || !t->activeInHierarchy()) return;
    const Vec3 centre = t->transform().position();
    if (shatter(*t, settings).empty()) return;
    if (effect) {
        // The effect lives as long as the fragments do, so both go together.
        if (GameObject* fx = engine::instantiate(effect, centre, engine::math::kIdentity))
            engine::destroy(fx, settings.fragmentLifetime);
    }
}

std::vector<engine::Ref<GameObject>> Explosion::shatter(GameObject& target, const ExplosionSettings& s) {
    std::vector<engine::Ref<GameObject>> out;
    if (!target.activeInHierarchy() || target.destroyQueued()) return out;
    engine::Transform& tt = target.transform();

    // The bounds to fill, in the target's frame: its box if it has one, else its drawn unit primitive.
    Vec3 size = tt.lossyScale();
    Vec3 centreLocal{0};
    if (const auto* box = target.getComponent<engine::BoxCollider>()) {
        // The box size is in local units, so scale is applied once here: a box of (2, 1, 1) under
        // scale (3, 1, 1) fills (6, 1, 1).
        size = box->size * tt.lossyScale();
        centreLocal = box->center;
    }
    // A mirrored scale is negative and a flat object has no thickness; either would give the
    // pieces a useless size.
    size = glm::max(glm::abs(size), Vec3(0.05f));
    engine::Color colour{0.5f, 0.5f, 0.5f, 1};
    if (const auto* mesh = target.getComponent<engine::MeshRenderer>()) colour = mesh->effectiveColor();

    const engine::Quat rotation = tt.rotation();
    const Vec3 centre = tt.transformPoint(centreLocal);
    // Values outside the range are pulled in: 0 gives a single piece, and 10 gives 4 per axis,
    // hence at most 64 bodies.
    const int n = std::clamp(s.fragmentsPerAxis, 1, 4);
    const Vec3 piece = size / static_cast<float>(n);
    engine::Scene* scene = target.scene();
    if (!scene) scene = &engine::Engine::current().scenes().activeScene();

    // Off before the pieces appear, so they are not born inside it.
    target.setActive(false);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            for (int z = 0; z < n; ++z) {
                // Centre of the cell relative to the box centre. With size 2 and n = 2 a piece is
                // 1 wide, so the offsets on that axis are -0.5 and +0.5.
                const Vec3 offset = (Vec3(x, y, z) + 0.5f) * piece - size * 0.5f;
                auto fragment = GameObject::createDetached(target.name() + "Fragment");
                fragment->transform().setLocalPosition(centre + rotation * offset);
                fragment->transform().setLocalRotation(rotation);
                fragment->transform().setLocalScale(piece * 0.9f);  // a gap, so they do not start in contact
                auto& mesh = fragment->addComponent<engine::MeshRenderer>();
                mesh.color = colour;
                fragment->addComponent<engine::BoxCollider>();
                fragment->addComponent<engine::Rigidbody>().mass = s.fragmentMass;
                GameObject& placed = scene->attach(std::move(fragment));
                Vec3 away = rotation * offset;
                // With an odd n the middle piece sits on the centre and has no direction to
                // normalize, so it goes straight up.
                away = glm::length(away) > 1e-4f ? glm::normalize(away) : engine::math::kUp;
                // Velocity is set directly, so `fragmentMass` does not change the launch speed.
                // With the default settings a middle piece leaves at 8 + 2 = 10 m/s upward.
                placed.getComponent<engine::Rigidbody>()->setVelocity(away * s.explosionForce +
                                                                      engine::math::kUp * s.upwardsModifier);
                engine::destroy(&placed, s.fragmentLifetime);
                out.emplace_back(&placed);
            }
        }
    }
    engine::Log::info("Explosion: " + target.name() + " broke into " + std::to_string(out.size()) + " fragments");
    return out;
}

}  // namespace platform
