/*
 * Holds the roots of one scene and takes in detached objects. Attaching hands ownership to the
 * root list or the parent's child list, sets the parent and scene pointers, marks the hierarchy as
 * changed, and then lets the lifecycle bring the object's active state up to date. Detached
 * hierarchies are put together with adoptChild first, which runs no lifecycle step, and enter a
 * scene afterwards.
 */
#include "engine/scene/Scene.h"

#include "engine/object/HierarchyVersion.h"

#include <stdexcept>

#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"

namespace engine {
namespace {
// Starts at 1, so 0 is free to mean "no scene", as SceneManager::Pending::unloadHandle uses it.
int nextSceneHandle = 1;
}

Scene::Scene(std::string name, int buildIndex, std::string path)
    : name_(std::move(name)), buildIndex_(buildIndex), path_(std::move(path)), handle_(nextSceneHandle++) {}

Scene::~Scene() = default;

GameObject* Scene::find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // For "/Canvas/Panel/Button" the leading slash is gone by now, slash is 6, the root name
    // "Canvas" and the rest "Panel/Button". Without a slash, npos makes the whole path the root
    // name.
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (const auto& root : roots_) {
        if (root->name() != rootName) continue;
        if (slash == std::string_view::npos) return root.get();
        // Roots may share a name: a miss under this one goes on to the next.
        if (Transform* t = root->transform().find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

GameObject& Scene::attach(std::unique_ptr<GameObject> object, Transform* parent) {
    if (!object || object->scene()) throw std::logic_error("attach needs a detached object");
    if (parent && parent->gameObject().scene() != this) throw std::logic_error("parent is in another scene");
    GameObject& ref = *object;
    if (parent)
        parent->children_.push_back(std::move(object));
    else
        roots_.push_back(std::move(object));
    ref.transform().setParentPointer(parent);
    ref.setSceneRecursive(this);
    hierarchyChanged();
    // Last, because creation callbacks can run here and should find the object already in its
    // place.
    Engine::current().lifecycle().refreshActive(ref);
    return ref;
}

void Scene::attachAll(std::vector<std::unique_ptr<GameObject>> objects, Transform* parent) {
    if (parent && parent->gameObject().scene() != this) throw std::logic_error("parent is in another scene");
    std::vector<Ref<GameObject>> adopted;
    for (auto& object : objects) {
        if (!object || object->scene()) throw std::logic_error("attach needs a detached object");
        GameObject& ref = *object;
        if (parent)
            parent->children_.push_back(std::move(object));
        else
            roots_.push_back(std::move(object));
        ref.transform().setParentPointer(parent);
        ref.setSceneRecursive(this);
        adopted.emplace_back(&ref);
    }
    hierarchyChanged();
    // An earlier object's creation callbacks may destroy or move a later one.
    for (auto& ref : adopted) {
        if (GameObject* object = ref.get()) Engine::current().lifecycle().refreshActive(*object);
    }
}

GameObject& Scene::adoptChild(Transform& detachedParent, std::unique_ptr<GameObject> child) {
    if (!child || child->scene() || detachedParent.gameObject().scene()) {
        throw std::logic_error("adoptChild joins two detached objects");
    }
    GameObject& ref = *child;
    detachedParent.children_.push_back(std::move(child));
    ref.transform().setParentPointer(&detachedParent);
    hierarchyChanged();
    return ref;
}

}  // namespace engine
