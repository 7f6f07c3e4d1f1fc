/*
 * Turns collider fields into Bullet collision shapes. Enabling or disabling a collider hands it to
 * the PhysicsWorld; describe() writes the values that identify its shape, and buildShape() makes
 * the shape with the world scale already applied to its dimensions. The center is only reported
 * through describe(), so buildShape() leaves the shape around its own origin. Box, sphere and
 * capsule use absolute sizes with a small minimum, so mirrored or zero scales still give a shape
 * with volume.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/PhysicsInternals.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

// Starts at 1 so that a default ShapeDesc, whose kind is 0, differs from the description of a real
// shape.
enum ShapeKind { kBox = 1, kSphere, kCapsule, kMesh };

float maxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// Bullet keeps a collision margin inside box and hull shapes; a margin larger than a thin shape distorts it.
void fitMargin(btCollisionShape& shape, float smallestHalfExtent) {
    // A fifth of the smallest half extent, kept within 0.001 and 0.04: a half extent of 0.1 gives
    // 0.02, while 0.5 would give 0.1 and is cut to 0.04.
    shape.setMargin(std::min(0.04f, std::max(0.001f, smallestHalfExtent * 0.2f)));
}

}  // namespace

// Constructor and destructor are defined here because the header only declares ColliderBinding,
// and destroying the unique_ptr needs the full type.
Collider::Collider() = default;
Collider::~Collider() = default;

void Collider::reflect(TypeBuilder<Collider>& b) {
    b.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
}

void Collider::onEnable() { Engine::current().physics().colliderEnabled(*this); }

void Collider::onDisable() { Engine::current().physics().colliderDisabled(*this); }

// Uses the owner recorded in the binding when that is settled and the collider is active;
// otherwise it searches from this object upward. Disabled bodies are passed over, so an active one
// further up can be the result.
Rigidbody* Collider::attachedRigidbody() const {
    if (binding_ && !binding_->pending && isActiveAndEnabled()) return binding_->owner;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (auto* body = t->gameObject().getComponent<Rigidbody>(); body && body->isActiveAndEnabled()) return body;
    }
    return nullptr;
}

// Box

void BoxCollider::reflect(TypeBuilder<BoxCollider>& b) { b.base<Collider>().field("size", &BoxCollider::size); }

void BoxCollider::describe(detail::ShapeDesc& out) const {
    out.kind = kBox;
    // Unused slots are set to 0 because descriptions are compared byte by byte over the whole
    // array.
    out.values = {center.x, center.y, center.z, size.x, size.y, size.z, 0, 0};
}

std::unique_ptr<btCollisionShape> BoxCollider::buildShape(const Vec3& scale, bool, detail::ColliderBinding&) const {
    // Size 1 at scale -2 gives a half extent of 1; a flat side of 0 is raised to 0.005, which
    // makes it 0.01 thick.
    Vec3 half = glm::max(glm::abs(size * scale) * 0.5f, Vec3(0.005f));
    auto shape = std::make_unique<btBoxShape>(detail::toBt(half));
    fitMargin(*shape, std::min({half.x, half.y, half.z}));  // btBoxShape keeps its outer size
    return shape;
}

// Sphere

void SphereCollider::reflect(TypeBuilder<SphereCollider>& b) {
    b.base<Collider>().field("radius", &SphereCollider::radius);
}

void SphereCollider::describe(detail::ShapeDesc& out) const {
    out.kind = kSphere;
    out.values = {center.x, center.y, center.z, radius, 0, 0, 0, 0};
}

std::unique_ptr<btCollisionShape> SphereCollider::buildShape(const Vec3& scale, bool, detail::ColliderBinding&) const {
    // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    return std::make_unique<btSphereShape>(std::max(0.005f, std::abs(radius) * maxAbs(scale)));
}

// Capsule

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& b) {
    b.base<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

void CapsuleCollider::describe(detail::ShapeDesc& out) const {
    out.kind = kCapsule;
    out.values = {center.x, center.y, center.z, radius, height, static_cast<float>(direction), 0, 0};
}

std::unique_ptr<btCollisionShape> CapsuleCollider::buildShape(const Vec3& scale, bool, detail::ColliderBinding&) const {
    const int axis = std::clamp(direction, 0, 2);
    Vec3 s = glm::abs(scale);
    // The remainder picks the two axes across the capsule: for z (2) they are 0 and 1. The larger
    // scale wins, since the caps must stay round.
    float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    float r = std::max(0.005f, std::abs(radius) * across);
    // Bullet wants the length between the cap centres, not the full height: height 2 with radius
    // 0.5 leaves 1. A height below the diameter gives 0, which is a sphere.
    float cylinder = std::max(0.0f, std::abs(height) * s[axis] - 2 * r);
    switch (axis) {
        case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        default: return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

// Mesh

void MeshCollider::reflect(TypeBuilder<MeshCollider>& b) {
    b.base<Collider>().field("vertices", &MeshCollider::vertices);
}

// The collider's own vertices take precedence over the renderer's mesh. The pointer refers to data
// held elsewhere and is meant for immediate use; it is null when neither source exists.
const std::vector<Vec3>* MeshCollider::points() const {
    if (!vertices.empty()) return &vertices;
    if (auto* renderer = getComponent<MeshRenderer>()) return &primitiveMesh(renderer->mesh).positions;
    return nullptr;
}

void MeshCollider::describe(detail::ShapeDesc& out) const {
    // The renderer's mesh is read when the shape is built, not every step: re-enable the collider after
    // giving its renderer another mesh.
    out.kind = kMesh;
    out.values = {center.x, center.y, center.z, static_cast<float>(vertices.size()), 0, 0, 0, 0};
}

std::unique_ptr<btCollisionShape> MeshCollider::buildShape(const Vec3& scale, bool movable,
                                                           detail::ColliderBinding& binding) const {
    const std::vector<Vec3>* pts = points();
    if (!pts || pts->size() < 3) {
        Log::error("MeshCollider on '" + gameObject().name() + "' has no triangles (no vertices and no MeshRenderer)");
        // An empty shape lets the caller carry on with a valid object that collides with nothing.
        return std::make_unique<btEmptyShape>();
    }
    if (movable) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update for each point; recalcLocalAabb() does it once
        // below, after the margin is set, because the bounds include the margin.
        for (const Vec3& p : *pts) hull->addPoint(detail::toBt(p * scale), false);
        hull->setMargin(0.01f);  // a hull's margin lies outside its points: keep the shape true to size
        hull->recalcLocalAabb();
        return hull;
    }
    // Bullet's triangle mesh shape keeps a pointer to this mesh without owning it, so the binding
    // holds the mesh and must keep it for as long as the shape is in use.
    binding.mesh = std::make_unique<btTriangleMesh>();
    // One or two leftover points are ignored: 7 points make 2 triangles.
    for (size_t i = 0; i + 2 < pts->size(); i += 3) {
        binding.mesh->addTriangle(detail::toBt((*pts)[i] * scale), detail::toBt((*pts)[i + 1] * scale),
                                  detail::toBt((*pts)[i + 2] * scale));
    }
    return std::make_unique<btBvhTriangleMeshShape>(binding.mesh.get(), true);
}

}  // namespace engine
