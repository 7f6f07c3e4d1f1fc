#include "vehicle/stability/WheelPositionReseter.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace {
struct Bounds {
    engine::Vec3 min{0}, max{0};
    void grow(const engine::Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

// The mesh's own bounds with min and max scaled by its world scale (a mirrored axis keeps min below max).
Bounds scaledBounds(const engine::MeshRenderer& mesh) {
    const engine::MeshData& data = engine::primitiveMesh(mesh.mesh);
    Bounds local{data.positions.front(), data.positions.front()};
    for (const engine::Vec3& p : data.positions) local.grow(p);
    const engine::Vec3 scale = mesh.transform().lossyScale();
    const engine::Vec3 a = local.min * scale, b = local.max * scale;
    return {glm::min(a, b), glm::max(a, b)};
}
}  // namespace

void WheelPositionReseter::reflect(engine::TypeBuilder<WheelPositionReseter>& b) {
    b.field("wheelCollider", &WheelPositionReseter::wheelCollider);
}

void WheelPositionReseter::update() {
    if (!wheelCollider) {
        warnOnce(missingCollider_, true, engine::LogLevel::Error,
                 gameObject().name() + ": A WheelCollider is required");
        return;
    }
    missingCollider_ = false;
    engine::Transform& model = transform();
    engine::Transform& collider = wheelCollider->transform();
    collider.setPosition(model.position() + model.up() * (wheelCollider->suspensionDistance * 0.5f));
    collider.setRotation(model.rotation());
    fitRadius(model);
}

void WheelPositionReseter::fitRadius(engine::Transform& model) {
    const std::string& name = model.gameObject().name();
    const auto meshes = model.gameObject().getComponentsInChildren<engine::MeshRenderer>();
    warnOnce(
        noMeshes_, meshes.empty(), engine::LogLevel::Warning,
        name + ": Couldn't calculate radius. There are no meshes in the Wheel transform or its children");
    if (meshes.empty()) return;

    Bounds bounds = scaledBounds(*meshes.front());
    for (size_t i = 1; i < meshes.size(); ++i) {
        const Bounds more = scaledBounds(*meshes[i]);
        bounds.grow(more.min);
        bounds.grow(more.max);
    }
    const engine::Vec3 extents = (bounds.max - bounds.min) * 0.5f;
    warnOnce(notRound_, std::abs(extents.y - extents.z) > kRoundnessTolerance, engine::LogLevel::Warning,
             name +
                 ": The Wheel mesh might not be a correct wheel. The calculated radius is different along "
                 "forward and vertical axis.");
    wheelCollider->radius = extents.y;
}

void WheelPositionReseter::warnOnce(bool& raised, bool condition, engine::LogLevel level,
                                    const std::string& text) {
    // Logged when the problem appears, not every frame: the same line 60 times a second hides everything
    // else.
    if (condition && !raised) engine::Log::write(level, text);
    raised = condition;
}

}  // namespace game
