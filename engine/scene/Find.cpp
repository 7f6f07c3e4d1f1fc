/*
 * Searches the loaded scenes for an object by name, depth first: an object is tested before its
 * children, and one root's tree is finished before the next begins.
 */
#include "engine/scene/Find.h"

namespace engine {
namespace {

GameObject* named(GameObject& o, std::string_view name) {
    if (o.name() == name) return &o;
    Transform& t = o.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        if (GameObject* found = named(t.child(i).gameObject(), name)) return found;
    }
    return nullptr;
}

}  // namespace

GameObject* findGameObject(std::string_view name) {
    for (Scene* scene : Engine::current().scenes().allScenes()) {
        // closeScene clears this flag before destroying the roots, so callbacks can't find objects
        // of a dying scene.
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) {
            if (GameObject* found = named(*root, name)) return found;
        }
    }
    return nullptr;
}

}  // namespace engine
