#pragma once
// Position, rotation and scale relative to the parent, and the ordered children. The sibling order is the
// UI drawing order: the last child draws on top. The world matrix, rotation and scale are kept until the
// local pose of this object or of an ancestor changes, or the object moves to another parent.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace engine {

class GameObject;
class Scene;

class Transform : public Component {
public:
    [[nodiscard]] Transform* parent() const noexcept { return parent_; }
    // Moves this object under a new parent (nullptr: a root of its scene). With worldPositionStays the
    // world pose is kept; otherwise the local pose is.
    void setParent(Transform* parent, bool worldPositionStays = true);
    [[nodiscard]] Transform& root() noexcept;

    [[nodiscard]] int childCount() const noexcept { return static_cast<int>(children_.size()); }
    [[nodiscard]] Transform& child(int index) const;
    // Finds a descendant by a slash-separated path of names ("Panel/Button").
    [[nodiscard]] Transform* find(std::string_view path) const;
    [[nodiscard]] bool isChildOf(const Transform& ancestor) const noexcept;

    [[nodiscard]] int siblingIndex() const noexcept;
    void setSiblingIndex(int index);
    void setAsLastSibling();  // brings it to the front of the drawing order
    void setAsFirstSibling();

    // Local pose.
    [[nodiscard]] const Vec3& localPosition() const noexcept { return localPosition_; }
    void setLocalPosition(const Vec3& p) noexcept {
        localPosition_ = p;
        poseChanged();
    }
    [[nodiscard]] const Quat& localRotation() const noexcept { return localRotation_; }
    void setLocalRotation(const Quat& q) noexcept {
        localRotation_ = glm::normalize(q);
        poseChanged();
    }
    [[nodiscard]] const Vec3& localScale() const noexcept { return localScale_; }
    void setLocalScale(const Vec3& s) noexcept {
        localScale_ = s;
        poseChanged();
    }
    [[nodiscard]] Vec3 localEulerAngles() const { return math::toEuler(localRotation_); }
    void setLocalEulerAngles(const Vec3& degrees) {
        localRotation_ = math::fromEuler(degrees);
        poseChanged();
    }

    // World pose.
    [[nodiscard]] Vec3 position() const;
    void setPosition(const Vec3& worldPosition);
    [[nodiscard]] Quat rotation() const;
    void setRotation(const Quat& worldRotation);
    [[nodiscard]] Vec3 eulerAngles() const { return math::toEuler(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(math::fromEuler(degrees)); }
    [[nodiscard]] Vec3 lossyScale() const;
    void setPositionAndRotation(const Vec3& p, const Quat& q) {
        setPosition(p);
        setRotation(q);
    }

    [[nodiscard]] Vec3 forward() const { return rotation() * math::kForward; }
    [[nodiscard]] Vec3 right() const { return rotation() * math::kRight; }
    [[nodiscard]] Vec3 up() const { return rotation() * math::kUp; }

    [[nodiscard]] Mat4 localToWorldMatrix() const;
    [[nodiscard]] Mat4 worldToLocalMatrix() const;
    [[nodiscard]] Vec3 transformPoint(const Vec3& local) const;
    [[nodiscard]] Vec3 inverseTransformPoint(const Vec3& world) const;
    [[nodiscard]] Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    [[nodiscard]] Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

    void translate(const Vec3& delta, bool worldSpace = false);
    void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void lookAt(const Vec3& worldTarget, const Vec3& worldUp = math::kUp);

private:
    friend class GameObject;
    friend class Scene;
    friend class SceneManager;
    friend class Lifecycle;
    static std::vector<std::unique_ptr<GameObject>>& siblings(Scene* scene, Transform* parent);
    // Marks the kept world pose of this object and its descendants stale. A stale object's descendants are
    // all stale (an object is brought up to date only with its ancestors), so the walk stops at one.
    void poseChanged() noexcept {
        if (!worldStale_) markWorldStale();
    }
    void setParentPointer(Transform* parent) noexcept {
        parent_ = parent;
        if (!worldStale_) markWorldStale();
    }
    void markWorldStale() noexcept;
    void updateWorld() const;

    Transform* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};

    // Kept world pose, worked out exactly as the parent chain would be walked on each query.
    mutable Mat4 world_{1.0f};
    mutable Mat4 worldInverse_{1.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable bool worldStale_ = true;
    mutable bool inverseStale_ = true;
};

}  // namespace engine
