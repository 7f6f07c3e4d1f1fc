#pragma once
// The open scenes, the active one, and the scene that keeps objects across loads.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Scene.h"

namespace engine {

class SceneManager {
public:
    SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
    ~SceneManager();

    // An empty scene added to the open ones (the first one becomes active).
    Scene& createScene(std::string name, int buildIndex = -1, std::string path = {});
    [[nodiscard]] Scene& activeScene() const;
    bool setActiveScene(Scene& scene);
    [[nodiscard]] int sceneCount() const noexcept { return static_cast<int>(scenes_.size()); }
    [[nodiscard]] Scene& sceneAt(int index) const { return *scenes_.at(index); }
    [[nodiscard]] Scene* getSceneByName(std::string_view name) const;
    [[nodiscard]] Scene* getSceneByHandle(int handle) const;

    // Objects moved here survive scene loads.
    [[nodiscard]] Scene& keptScene();
    void dontDestroyOnLoad(GameObject& object);

    // Destroys every object of the scene at once (creation order reversed is not guaranteed) and closes it.
    void closeScene(Scene& scene);
    // Every open scene including the kept one, in opening order (the kept one last).
    [[nodiscard]] std::vector<Scene*> allScenes() const;
    void closeAll();

private:
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> kept_;
    Scene* active_ = nullptr;
};

}  // namespace engine
