/*
 * Builds game objects and keeps their components, active flag and scene pointer. A detached object
 * only records changes; once it has a scene, they are also reported to Lifecycle. Structural
 * changes move the hierarchy count so that cached views go stale.
 */
#include "engine/object/GameObject.h"

#include <cassert>

#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/object/HierarchyVersion.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)) {
    // The transform is wired up by hand and is the first component, so transform_ is valid from
    // construction on.
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->owner_ = this;
    t->type_ = TypeRegistry::instance().of<Transform>();
    t->dynamicType_ = &detail::DynamicType::of(*t);
    components_.push_back(std::move(t));
}

GameObject::~GameObject() { hierarchyChanged(); }

std::unique_ptr<GameObject> GameObject::createDetached(std::string name) {
    return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

GameObject* GameObject::create(std::string name, Transform* parent) {
    auto object = createDetached(std::move(name));
    // A parent must already be in a scene, as its scene pointer is dereferenced unchecked.
    Scene& scene = parent ? *parent->gameObject().scene() : Engine::current().scenes().activeScene();
    return &scene.attach(std::move(object), parent);
}

bool GameObject::activeInTree() const noexcept {
    for (const Transform* t = transform_; t; t = t->parent()) {
        if (!t->gameObject().activeSelf_) return false;
    }
    // Reads the flags up the tree rather than the stored activeInHierarchy_, which can lag while
    // objects wake up.
    return !scene_ || scene_->isLoaded();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (scene_) Engine::current().lifecycle().refreshActive(*this);
}

Component& GameObject::addComponent(std::unique_ptr<Component> component) {
    assert(component && !component->owner_);
    Component& ref = *component;
    ref.owner_ = this;
    // A type set by the registry is kept; otherwise it is looked up by C++ type.
    if (!ref.type_) ref.type_ = TypeRegistry::instance().find(std::type_index(typeid(ref)));
    ref.dynamicType_ = &detail::DynamicType::of(ref);
    components_.push_back(std::move(component));
    // The count moves before Lifecycle is told, so code run from there does not see caches from
    // before the addition.
    hierarchyChanged();
    if (scene_) Engine::current().lifecycle().componentAdded(ref);
    return ref;
}

Component* GameObject::getComponent(const TypeInfo& type) const {
    for (const auto& c : components_) {
        // Components awaiting destruction are skipped, as are those without a registered type.
        if (!c->destroyQueued_ && c->type_ && c->type_->isA(type)) return c.get();
    }
    return nullptr;
}

void GameObject::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& child : transform_->children_) child->setSceneRecursive(scene);
}

}  // namespace engine
