#pragma once
// One open scene: its root objects in order. Scenes are owned by the scene manager.

#include <memory>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, int buildIndex, std::string path);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] int buildIndex() const noexcept { return buildIndex_; }
    [[nodiscard]] const std::string& path() const noexcept { return path_; }
    [[nodiscard]] int handle() const noexcept { return handle_; }
    [[nodiscard]] bool isLoaded() const noexcept { return loaded_; }

    [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& roots() const noexcept { return roots_; }
    [[nodiscard]] int rootCount() const noexcept { return static_cast<int>(roots_.size()); }
    // Finds an object by path from a root ("Canvas/Panel/Button").
    [[nodiscard]] GameObject* find(std::string_view path) const;

    // Adopts a detached object as a root, or under `parent` (which must be in this scene), and runs its
    // creation and enabled callbacks when it ends up active.
    GameObject& attach(std::unique_ptr<GameObject> object, Transform* parent = nullptr);
    // Adopts several detached objects first and then activates them in order, so that the creation
    // callbacks of the first already see the others (a loaded scene file).
    void attachAll(std::vector<std::unique_ptr<GameObject>> objects, Transform* parent = nullptr);
    // Puts a detached object under a detached parent, as the content loader builds a hierarchy.
    static GameObject& adoptChild(Transform& detachedParent, std::unique_ptr<GameObject> child);

private:
    friend class SceneManager;
    friend class Transform;
    friend class Lifecycle;

    std::string name_;
    int buildIndex_;
    std::string path_;
    int handle_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
