/*
 * Searches the loaded scenes root by root, depth first, and plays the first active match, so scene
 * and child order decide between namesakes.
 */
#include "vehicle/nitro/NosSound.h"

#include <string_view>

#include "engine/audio/AudioSource.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace game {

namespace {

engine::GameObject* findActiveNamed(engine::GameObject& o, std::string_view name) {
    // An inactive object ends the search of its branch, since nothing beneath it can be active in
    // the hierarchy.
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return &o;
    for (int i = 0; i < o.transform().childCount(); ++i) {
        if (auto* hit = findActiveNamed(o.transform().child(i).gameObject(), name)) return hit;
    }
    return nullptr;
}

}  // namespace

void playNosSound() {
    for (engine::Scene* scene : engine::Engine::current().scenes().allScenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) {
            if (engine::GameObject* sound = findActiveNamed(*root, "NosSound")) {
                if (auto* source = sound->getComponent<engine::AudioSource>()) source->play();
                // The first name match ends the search even when it has no AudioSource; a later
                // namesake is not tried.
                return;
            }
        }
    }
}

}  // namespace game
