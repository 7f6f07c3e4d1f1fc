#pragma once
// Shapes that collide or, as triggers, report overlaps. A collider on a Rigidbody's object or on one of its
// children moves with that body (the solid ones form its compound shape); its fields and pose may change at
// any time and count from the next physics step. A collider without a body is static: enabling, disabling or
// spawning one counts at once, a change of its fields or transform within PhysicsWorld::kStaticPollSteps
// steps (and from then on every step while it keeps changing). Things that move give them a kinematic body.

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/reflect/TypeRegistry.h"

class btCollisionShape;

namespace engine {

template <class T>
class TypeBuilder;
class Rigidbody;

namespace detail {
struct ColliderBinding;
// The values a shape is built from; compared every step, the shape is rebuilt when they change.
struct ShapeDesc {
    int kind = 0;
    std::array<float, 8> values{};
    // Bitwise: exact, and cheap enough to run for every static collider every step.
    friend bool operator==(const ShapeDesc& a, const ShapeDesc& b) {
        return std::memcmp(&a, &b, sizeof(ShapeDesc)) == 0;
    }
};
}  // namespace detail

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0, 0, 0};  // offset of the shape in the object's local space

    Collider();
    ~Collider() override;
    static void reflect(TypeBuilder<Collider>& b);

    // The body this collider moves with: a Rigidbody on its object or the nearest one above it, or nullptr.
    [[nodiscard]] Rigidbody* attachedRigidbody() const;

protected:
    void onEnable() override;
    void onDisable() override;

    virtual void describe(detail::ShapeDesc& out) const = 0;
    // The Bullet shape at the given world scale. `movable`: it rides on a body, so it must be convex.
    [[nodiscard]] virtual std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale, bool movable,
                                                                       detail::ColliderBinding& binding) const = 0;

private:
    friend class PhysicsWorld;
    std::unique_ptr<detail::ColliderBinding> binding_;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    static void reflect(TypeBuilder<BoxCollider>& b);

protected:
    void describe(detail::ShapeDesc& out) const override;
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale, bool movable,
                                                 detail::ColliderBinding& binding) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void reflect(TypeBuilder<SphereCollider>& b);

protected:
    void describe(detail::ShapeDesc& out) const override;
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale, bool movable,
                                                 detail::ColliderBinding& binding) const override;
};

// A cylinder with half-sphere caps along one local axis; `height` includes the caps.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // axis: 0 x, 1 y, 2 z
    static void reflect(TypeBuilder<CapsuleCollider>& b);

protected:
    void describe(detail::ShapeDesc& out) const override;
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale, bool movable,
                                                 detail::ColliderBinding& binding) const override;
};

// Triangles in the object's local space, three points per triangle; when empty, the triangles of the
// MeshRenderer on the same object (read when the collider is enabled). Exact on static geometry (ramps,
// terrain); on a body or as a trigger it collides as the convex hull of its points.
class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;
    static void reflect(TypeBuilder<MeshCollider>& b);

protected:
    void describe(detail::ShapeDesc& out) const override;
    std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale, bool movable,
                                                 detail::ColliderBinding& binding) const override;

private:
    [[nodiscard]] const std::vector<Vec3>* points() const;
};

}  // namespace engine
