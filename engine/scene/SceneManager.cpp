#include "engine/scene/SceneManager.h"

#include <algorithm>

#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"

namespace engine {

SceneManager::SceneManager() = default;

SceneManager::~SceneManager() = default;

Scene& SceneManager::createScene(std::string name, int buildIndex, std::string path) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name), buildIndex, std::move(path)));
    if (!active_) active_ = scenes_.back().get();
    return *scenes_.back();
}

Scene& SceneManager::activeScene() const {
    if (!active_) throw std::logic_error("no open scene");
    return *active_;
}

bool SceneManager::setActiveScene(Scene& scene) {
    if (!scene.isLoaded() || &scene == kept_.get()) return false;
    active_ = &scene;
    return true;
}

Scene* SceneManager::getSceneByName(std::string_view name) const {
    for (const auto& s : scenes_) {
        if (s->name() == name) return s.get();
    }
    return nullptr;
}

Scene* SceneManager::getSceneByHandle(int handle) const {
    for (const auto& s : scenes_) {
        if (s->handle() == handle) return s.get();
    }
    if (kept_ && kept_->handle() == handle) return kept_.get();
    return nullptr;
}

Scene& SceneManager::keptScene() {
    if (!kept_) kept_ = std::make_unique<Scene>("DontDestroyOnLoad", -1, "");
    return *kept_;
}

void SceneManager::dontDestroyOnLoad(GameObject& object) {
    Transform& t = object.transform();
    if (t.parent()) t.setParent(nullptr);
    Scene* from = object.scene();
    Scene& kept = keptScene();
    if (!from || from == &kept) return;
    auto& roots = from->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& p) { return p.get() == &object; });
    if (it == roots.end()) return;
    kept.roots_.push_back(std::move(*it));
    roots.erase(it);
    object.setSceneRecursive(&kept);
}

void SceneManager::closeScene(Scene& scene) {
    scene.loaded_ = false;
    Lifecycle& life = Engine::current().lifecycle();
    // Roots are destroyed one by one; callbacks may spawn new objects into other scenes meanwhile.
    while (!scene.roots_.empty()) life.destroyNow(*scene.roots_.back());
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == &scene; });
    if (it == scenes_.end()) return;
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    if (active_ == &scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
}

std::vector<Scene*> SceneManager::allScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    if (kept_) out.push_back(kept_.get());
    return out;
}

void SceneManager::closeAll() {
    while (!scenes_.empty()) closeScene(*scenes_.back());
    if (kept_) {
        kept_->loaded_ = false;
        while (!kept_->roots_.empty()) Engine::current().lifecycle().destroyNow(*kept_->roots_.back());
        kept_.reset();
    }
}

}  // namespace engine
