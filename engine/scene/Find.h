#pragma once
// Finding components by type in the open scenes (the kept scene included), in scene and hierarchy order.

#include <string_view>
#include <vector>

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"

namespace engine {

// The first component of type T on an active object; with includeInactive, on any object.
template <class T>
[[nodiscard]] T* findObjectOfType(bool includeInactive = false) {
    for (Scene* scene : Engine::current().scenes().allScenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) {
            if (T* found = root->getComponentInChildren<T>(includeInactive)) return found;
        }
    }
    return nullptr;
}

template <class T>
[[nodiscard]] std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* scene : Engine::current().scenes().allScenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) {
            for (T* c : root->getComponentsInChildren<T>(includeInactive)) out.push_back(c);
        }
    }
    return out;
}

namespace detail {
inline void collectWithTag(GameObject& o, std::string_view tag, std::vector<GameObject*>& out) {
    if (!o.activeInHierarchy()) return;
    if (o.compareTag(tag)) out.push_back(&o);
    for (int i = 0; i < o.transform().childCount(); ++i) collectWithTag(o.transform().child(i).gameObject(), tag, out);
}
}  // namespace detail

// The active objects carrying `tag`, in scene and hierarchy order.
[[nodiscard]] inline std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (Scene* scene : Engine::current().scenes().allScenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) detail::collectWithTag(*root, tag, out);
    }
    return out;
}

// The first object of that name, active or not, in scene and hierarchy order; nullptr when none.
[[nodiscard]] GameObject* findGameObject(std::string_view name);

}  // namespace engine
