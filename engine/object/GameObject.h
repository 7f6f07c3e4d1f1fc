#pragma once
// A scene object: name, tag, active flag, a transform with ordered children, and components.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object/Component.h"
#include "engine/object/Transform.h"

namespace engine {

class Scene;
struct TypeInfo;

class GameObject : public Object {
public:
    // Creates an object in the active scene (or under a parent) and runs its creation callbacks at once.
    static GameObject* create(std::string name = "GameObject", Transform* parent = nullptr);
    // Creates an object that belongs to no scene yet: nothing runs until it is attached with
    // Scene::attach, so content can fill in every component first.
    static std::unique_ptr<GameObject> createDetached(std::string name);
    ~GameObject() override;

    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    [[nodiscard]] const std::string& tag() const noexcept { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    [[nodiscard]] bool compareTag(std::string_view tag) const noexcept { return tag_ == tag; }
    [[nodiscard]] int layer() const noexcept { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    [[nodiscard]] bool activeSelf() const noexcept { return activeSelf_; }
    [[nodiscard]] bool activeInHierarchy() const noexcept { return activeInHierarchy_; }
    // Active by the flags of this object and its parents, in a loaded scene (or detached), whether or not
    // its creation callbacks have run yet: objects of a file being opened are found while it wakes up.
    [[nodiscard]] bool activeInTree() const noexcept;
    void setActive(bool active);
    void SetActive(bool active) { setActive(active); }  // bindable name used by content

    [[nodiscard]] Transform& transform() noexcept { return *transform_; }
    [[nodiscard]] const Transform& transform() const noexcept { return *transform_; }
    [[nodiscard]] Scene* scene() const noexcept { return scene_; }
    // True between Destroy and the end of the frame, when it is really removed.
    [[nodiscard]] bool destroyQueued() const noexcept { return destroyQueued_; }

    template <class T, class... A>
    T& addComponent(A&&... args);
    Component& addComponent(std::unique_ptr<Component> component);

    template <class T>
    [[nodiscard]] T* getComponent() const;
    template <class T>
    [[nodiscard]] std::vector<T*> getComponents() const;
    template <class T>
    [[nodiscard]] T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    [[nodiscard]] std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    [[nodiscard]] T* getComponentInParent() const;
    [[nodiscard]] Component* getComponent(const TypeInfo& type) const;

    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const noexcept { return components_; }

private:
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend class Lifecycle;

    explicit GameObject(std::string name);
    void setSceneRecursive(Scene* scene);
    void registerAdded(Component& component);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyQueued_ = false;
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T, class... A>
T& GameObject::addComponent(A&&... args) {
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *owned;
    addComponent(std::move(owned));
    return ref;
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_) {
        if (c->destroyQueued_) continue;
        if (auto* t = c->template as<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->destroyQueued_) continue;
        if (auto* t = c->template as<T>()) out.push_back(t);
    }
    return out;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInTree()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (int i = 0; i < transform_->childCount(); ++i) {
        const GameObject& child = transform_->child(i).gameObject();
        if (!includeInactive && !child.activeSelf_) continue;
        if (T* t = child.getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInTree()) return out;
    for (T* t : getComponents<T>()) out.push_back(t);
    for (int i = 0; i < transform_->childCount(); ++i) {
        const GameObject& child = transform_->child(i).gameObject();
        if (!includeInactive && !child.activeSelf_) continue;
        for (T* t : child.getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    }
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        if (T* c = t->gameObject().getComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}

}  // namespace engine
