/*
 * Moves objects within the tree of scene objects and converts between local and world poses. The
 * local position, rotation and scale are the stored truth: world setters turn their argument into
 * local values through the parent, and world getters work down the parent chain, keeping results
 * until they are marked stale. An object in a scene is owned by one sibling list, its parent's
 * children or its scene's roots, and a move carries that ownership along. Changes of parent or
 * order also bump the hierarchy count, so cached views notice.
 */
#include "engine/object/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>
#include "engine/object/HierarchyVersion.h"

#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/object/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Transform& Transform::root() noexcept {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform& Transform::child(int index) const {
    if (index < 0 || index >= childCount()) throw std::out_of_range("child index out of range");
    return children_[static_cast<size_t>(index)]->transform();
}

// An empty path returns this transform. The first child with a matching name is taken, with no
// backtracking into a later sibling of the same name.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Skips empty segments, so "/A//B" finds the same object as "A/B".
        if (name.empty()) continue;
        const Transform* next = nullptr;
        for (const auto& c : at->children_) {
            if (c->name() == name) {
                next = &c->transform();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Transform*>(at);
}

// Counts an object as its own child; setParent relies on this to refuse parenting an object to
// itself.
bool Transform::isChildOf(const Transform& ancestor) const noexcept {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &ancestor) return true;
    }
    return false;
}

// Without a parent, the scene must not be null.
std::vector<std::unique_ptr<GameObject>>& Transform::siblings(Scene* scene, Transform* parent) {
    if (parent) return parent->children_;
    return scene->roots_;
}

// A root outside any scene has no list and reports 0.
int Transform::siblingIndex() const noexcept {
    GameObject& self = gameObject();
    const auto* list = parent_ ? &parent_->children_ : (self.scene() ? &self.scene()->roots() : nullptr);
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i].get() == &self) return static_cast<int>(i);
    }
    return 0;
}

void Transform::setSiblingIndex(int index) {
    GameObject& self = gameObject();
    if (!parent_ && !self.scene()) return;
    auto& list = siblings(self.scene(), parent_);
    int from = siblingIndex();
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == index) return;
    auto owned = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    // The index is the final position, counted after the removal: moving A to 2 in A B C D gives B
    // C A D.
    list.insert(list.begin() + index, std::move(owned));
    hierarchyChanged();
}

// Any index past the end works, as setSiblingIndex clamps it.
void Transform::setAsLastSibling() { setSiblingIndex(1 << 30); }

void Transform::setAsFirstSibling() { setSiblingIndex(0); }

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    GameObject& self = gameObject();
    if (newParent && newParent->isChildOf(*this)) throw std::logic_error("cannot parent an object under itself");
    Scene* scene = self.scene();
    if (!scene) throw std::logic_error("cannot reparent an object that is not in a scene");
    // The world pose must be read before the parent pointer changes.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();

    auto& from = siblings(scene, parent_);
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == &self; });
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.erase(it);

    Scene* targetScene = newParent ? newParent->gameObject().scene() : scene;
    auto& to = siblings(targetScene, newParent);
    to.push_back(std::move(owned));
    setParentPointer(newParent);
    hierarchyChanged();
    if (targetScene != scene) self.setSceneRecursive(targetScene);

    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1);
        // Undoes the parent's scale, sign included: world 6 under parent -2 gives 6 / 2 * -1 = -3.
        // A zero parent scale gives 0 instead of a division by zero.
        localScale_ = worldScale / glm::max(glm::abs(parentScale), Vec3(1e-6f)) * glm::sign(parentScale);
        poseChanged();
    }
    // Comes last, so whatever it runs sees the final parent, scene and pose.
    Engine::current().lifecycle().refreshActive(self);
}

void Transform::markWorldStale() noexcept {
    worldStale_ = true;
    inverseStale_ = true;
    for (const auto& c : children_) c->transform().poseChanged();
}

void Transform::updateWorld() const {
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    if (parent_) {
        // Must come first: it brings the parent up to date, so its kept rotation and scale can be
        // read directly below.
        world_ = parent_->localToWorldMatrix() * local;
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
        // Multiplied per axis, ignoring rotation, so under a rotated, unevenly scaled chain it
        // only approximates the matrix.
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldStale_ = false;
}

Mat4 Transform::localToWorldMatrix() const {
    if (worldStale_) updateWorld();
    return world_;
}

Mat4 Transform::worldToLocalMatrix() const {
    if (inverseStale_) {
        // Refreshes the world matrix too, so a current inverse implies a current world pose;
        // poseChanged checks only the latter.
        worldInverse_ = glm::inverse(localToWorldMatrix());
        inverseStale_ = false;
    }
    return worldInverse_;
}

Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    // Needs only the parent's matrix, so this object's own stays stale.
    return Vec3(parent_->localToWorldMatrix() * Vec4(localPosition_, 1.0f));
}

void Transform::setPosition(const Vec3& p) {
    localPosition_ = parent_ ? Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.0f)) : p;
    poseChanged();
}

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (worldStale_) updateWorld();
    return worldRotation_;
}

void Transform::setRotation(const Quat& q) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    poseChanged();
}

Vec3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    if (worldStale_) updateWorld();
    return worldScale_;
}

Vec3 Transform::transformPoint(const Vec3& local) const { return Vec3(localToWorldMatrix() * Vec4(local, 1.0f)); }

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f));
}

// A local delta is turned by the rotation but not scaled.
void Transform::translate(const Vec3& delta, bool worldSpace) {
    setPosition(position() + (worldSpace ? delta : rotation() * delta));
}

// The new turn goes on the left for world axes, on the right for the object's own.
void Transform::rotate(const Vec3& eulerDegrees, bool worldSpace) {
    Quat q = math::fromEuler(eulerDegrees);
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(localRotation_ * q);
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = math::angleAxis(degrees, axis);
    // Swings the offset from the point: (3,0,0) turned 180 degrees about y around (1,0,0) lands at
    // (-1,0,0).
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    // A target at this position gives no direction, so the rotation is kept.
    if (glm::length(dir) < 1e-6f) return;
    setRotation(math::lookRotation(dir, worldUp));
}

}  // namespace engine
