#include "vehicle/stability/WheelPositionReseter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/HierarchyVersion.h"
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

Bounds meshBounds(engine::PrimitiveMesh kind) {
    const engine::MeshData& data = engine::primitiveMesh(kind);
    Bounds local{data.positions.front(), data.positions.front()};
    for (const engine::Vec3& p : data.positions) local.grow(p);
    return local;
}

// A primitive's own bounds, worked out once per kind rather than every frame.
Bounds localBounds(engine::PrimitiveMesh kind) {
    using engine::PrimitiveMesh;
    static const std::array<Bounds, 5> table = {meshBounds(PrimitiveMesh::Box), meshBounds(PrimitiveMesh::Wedge),
                                                meshBounds(PrimitiveMesh::Cylinder), meshBounds(PrimitiveMesh::Sphere),
                                                meshBounds(PrimitiveMesh::Plane)};
    const auto i = static_cast<size_t>(kind);
    return i < table.size() ? table[i] : meshBounds(kind);
}

// The mesh's own bounds with min and max scaled by its world scale (a mirrored axis keeps min below max).
Bounds scaledBounds(const engine::MeshRenderer& mesh) {
    const Bounds local = localBounds(mesh.mesh);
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
        warnOnce(missingCollider_, true, engine::LogLevel::Error, gameObject().name(), ": A WheelCollider is required");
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
    const std::vector<engine::MeshRenderer*>& meshes = this->meshes();
    warnOnce(noMeshes_, meshes.empty(), engine::LogLevel::Warning, name,
             ": Couldn't calculate radius. There are no meshes in the Wheel transform or its children");
    if (meshes.empty()) return;

    Bounds bounds = scaledBounds(*meshes.front());
    for (size_t i = 1; i < meshes.size(); ++i) {
        const Bounds more = scaledBounds(*meshes[i]);
        bounds.grow(more.min);
        bounds.grow(more.max);
    }
    const engine::Vec3 extents = (bounds.max - bounds.min) * 0.5f;
    warnOnce(notRound_, std::abs(extents.y - extents.z) > kRoundnessTolerance, engine::LogLevel::Warning, name,
             ": The Wheel mesh might not be a correct wheel. The calculated radius is different along "
             "forward and vertical axis.");
    wheelCollider->radius = extents.y;
}

const std::vector<engine::MeshRenderer*>& WheelPositionReseter::meshes() {
    // Meshes coming, going or being switched on or off all move the tree's version; a frame that
    // changed nothing reuses the list and allocates nothing.
    if (meshesAt_ != engine::hierarchyVersion()) {
        meshes_ = gameObject().getComponentsInChildren<engine::MeshRenderer>();
        meshesAt_ = engine::hierarchyVersion();
    }
    return meshes_;
}

void WheelPositionReseter::warnOnce(bool& raised, bool condition, engine::LogLevel level, const std::string& name,
                                    std::string_view text) {
    // Logged when the problem appears, not every frame: the same line 60 times a second hides everything
    // else. The line is put together only then.
    if (condition && !raised) engine::Log::write(level, name + std::string(text));
    raised = condition;
}

}  // namespace game
