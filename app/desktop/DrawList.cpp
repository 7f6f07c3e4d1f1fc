/*
 * Flattens the loaded scenes into one list per call: collectDrawList empties the list, then walk
 * goes down each root's tree, multiplying local matrices into world ones and sorting live
 * components by type. The first light and the first sky met win, so scene and hierarchy order
 * decide between several. Camera pointers and pictures are taken as they stand in the scene, and
 * the cameras are not owned, so gather again before drawing once objects may have been destroyed.
 */
#include "app/desktop/DrawList.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/ParticleSystem.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"

namespace app::desktop {
namespace {

using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

Vec4 toVec4(const engine::Color& c) { return {c.r, c.g, c.b, c.a}; }

// The product applies right to left: scale, then rotation, then translation. Unrotated, a point at
// x = 1 with scale 2 and position 5 lands at 7.
Mat4 localMatrix(const engine::Transform& t) {
    return glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(Mat4(1.0f), t.localScale());
}

void addMesh(DrawList& out, const engine::MeshRenderer& r, const Mat4& world) {
    MeshInstance inst;
    inst.model = world;
    inst.color = toVec4(r.effectiveColor());
    if (r.material && r.material->effectivePattern() != engine::SurfacePattern::Plain && r.material->tileSize > 0) {
        const engine::Color& c = r.material->secondColor;
        inst.checker = {c.r, c.g, c.b, r.material->tileSize};
        inst.pattern = {float(static_cast<int>(r.material->effectivePattern())), r.material->mainTextureOffset.x,
                        r.material->mainTextureOffset.y, 0};
    }
    // Set after the block above, which assigns the whole vector and would wipe the flag.
    inst.pattern.w = r.castShadows ? 0.0f : 1.0f;
    // An odd number of negative scale axes makes the determinant negative: (-1, 1, 1) gives -1,
    // while (-1, -1, 1) gives 1 and keeps its winding.
    const bool mirrored = glm::determinant(glm::mat3(world)) < 0;
    const auto kind = static_cast<size_t>(r.mesh);
    const bool pictured = r.mainTexture && r.mainTexture->width > 0 && r.mainTexture->height > 0;
    if (pictured) inst.pattern = {0, 0, 0, inst.pattern.w};  // the picture takes the pattern's place
    // Instances of one kind share a draw, so anything needing blending, turned winding or its own
    // texture goes to the separate list. The index check guards the array; a kind outside it lands
    // in neither list.
    if (inst.color.a >= 0.999f && !mirrored && !pictured && kind < out.opaque.size()) {
        out.opaque[kind].push_back(inst);
    } else if (kind < out.opaque.size()) {
        // Column 3 of the world matrix is the object's origin, kept apart for the sorting per
        // camera.
        out.separate.push_back({r.mesh, inst, Vec3(world[3]), mirrored, pictured ? r.mainTexture : nullptr});
    }
}

void addParticles(DrawList& out, const engine::ParticleSystem& ps) {
    for (const engine::Particle& p : ps.particles()) {
        // The last third of a life fades out, so sprites do not pop away.
        const float life = p.startLifetime > 0 ? p.remainingLifetime / p.startLifetime : 1;
        Vec4 color = toVec4(p.color);
        // With a lifetime of 3 s, 0.5 s left gives life 1/6 and so half the alpha; with 1 s or
        // more left the factor clamps to 1. A start lifetime of zero counts as full life and
        // avoids the division.
        color.a *= std::clamp(life * 3.0f, 0.0f, 1.0f);
        Vec4 streak(0);
        if (ps.velocityScale > 0) {
            // The streak must be in world space: a world simulation's velocity already is, a local
            // one is turned by the system's transform.
            const Vec3 v = ps.simulationSpace == engine::ParticleSimulationSpace::World
                               ? p.velocity
                               : ps.transform().transformDirection(p.velocity);
            streak = Vec4(v * ps.velocityScale, 0);
        }
        out.sprites.push_back({Vec4(ps.worldPosition(p), p.size), color, streak});
    }
}

void walk(DrawList& out, engine::GameObject& object, const Mat4& parentWorld, bool& lightFound) {
    // Returns before the children are reached, so an inactive object hides its whole subtree.
    if (!object.activeInHierarchy()) return;
    const Mat4 world = parentWorld * localMatrix(object.transform());
    for (const auto& component : object.components()) {
        engine::Component* c = component.get();
        if (!c->isActiveAndEnabled()) continue;
        if (auto* r = dynamic_cast<engine::MeshRenderer*>(c)) {
            addMesh(out, *r, world);
        } else if (auto* cam = dynamic_cast<engine::Camera*>(c)) {
            out.cameras.push_back(cam);
        } else if (auto* ps = dynamic_cast<engine::ParticleSystem*>(c)) {
            addParticles(out, *ps);
        } else if (auto* light = dynamic_cast<engine::Light*>(c); light && !lightFound) {
            lightFound = true;
            // The zero w keeps the object's position out of the direction, and normalizing removes
            // its scale.
            out.light.direction = glm::normalize(Vec3(world * Vec4(engine::math::kForward, 0)));
            out.light.color = {light->color.r, light->color.g, light->color.b};
            out.light.intensity = light->intensity;
            out.light.ambient = light->ambient;
            out.light.shadows = light->shadows;
            out.light.shadowStrength = std::clamp(light->shadowStrength, 0.0f, 1.0f);
        } else if (auto* sky = dynamic_cast<engine::Sky*>(c); sky && !out.sky.present) {
            SkyState& s = out.sky;
            s.present = true;
            s.horizon = {sky->horizonColor.r, sky->horizonColor.g, sky->horizonColor.b};
            s.sunColor = {sky->sunColor.r, sky->sunColor.g, sky->sunColor.b};
            s.sunSize = sky->sunSize;
            s.cloudCover = std::clamp(sky->cloudCover, 0.0f, 1.0f);
            s.cloudColor = {sky->cloudColor.r, sky->cloudColor.g, sky->cloudColor.b};
            s.cloudSpeed = sky->cloudSpeed;
            s.fogDensity = std::max(0.0f, sky->fogDensity);
        }
    }
    engine::Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) walk(out, t.child(i).gameObject(), world, lightFound);
}

}  // namespace

size_t DrawList::meshCount() const {
    size_t n = separate.size();
    for (const auto& kind : opaque) n += kind.size();
    return n;
}

void DrawList::clear() {
    for (auto& kind : opaque) kind.clear();
    separate.clear();
    sprites.clear();
    cameras.clear();
    light = {};
    sky = {};
}

void collectDrawList(DrawList& out) {
    out.clear();
    bool lightFound = false;
    for (engine::Scene* scene : engine::Engine::current().scenes().allScenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) walk(out, *root, Mat4(1.0f), lightFound);
    }
    // Stable, so cameras of equal depth keep the order in which the walk met them.
    std::stable_sort(out.cameras.begin(), out.cameras.end(),
                     [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });
}

}  // namespace app::desktop
