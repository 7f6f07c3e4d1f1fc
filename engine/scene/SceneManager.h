#pragma once
// The open scenes, the active one, the scene that keeps objects across loads, the build list and scene
// loading. Loads are carried out at the end of the frame; background loads are spread over a fixed number
// of frames so that the same frames give the same run.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/AssetDatabase.h"
#include "engine/scene/Scene.h"

namespace engine {

class ContentDocument;

enum class LoadSceneMode { Single, Additive };

// A scene load or unload in progress. Progress rises toward 0.9 while the file is read; while activation is
// held it stays at exactly 0.9; once the scene is opened it is 1 and isDone() is true.
class AsyncOperation {
public:
    // Read by the scene manager at the end of each frame.
    bool allowSceneActivation = true;

    [[nodiscard]] float progress() const noexcept { return progress_; }
    [[nodiscard]] bool isDone() const noexcept { return done_; }
    // True when it finished without opening (or closing) its scene: the content failed to build.
    [[nodiscard]] bool failed() const noexcept { return failed_; }
    // Called once when done, in the order added; at once when already done.
    void onCompleted(std::function<void(AsyncOperation&)> callback);

private:
    friend class SceneManager;
    void finish(bool failed);

    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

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
    // Open scenes only: one still loading in the background is not found yet.
    [[nodiscard]] Scene* getSceneByName(std::string_view name) const;
    [[nodiscard]] Scene* getSceneByBuildIndex(int buildIndex) const;
    [[nodiscard]] Scene* getSceneByHandle(int handle) const;

    // Objects moved here survive scene loads.
    [[nodiscard]] Scene& keptScene();
    void dontDestroyOnLoad(GameObject& object);

    // Destroys every object of the scene at once (creation order reversed is not guaranteed) and closes it.
    void closeScene(Scene& scene);
    // Every open scene including the kept one, in opening order (the kept one last).
    [[nodiscard]] std::vector<Scene*> allScenes() const;
    void closeAll();

    // Build list: index 0 the launch scene, then "menu", "GamePlay", ... Read from content/build.json on first
    // use; other scenes (environments) are found by name as content/scenes/NAME.json.
    [[nodiscard]] const std::vector<std::string>& buildList();
    void setBuildList(std::vector<std::string> names);
    [[nodiscard]] int buildIndexOf(std::string_view name);

    // Replace the open scenes (never the kept one) at the end of this frame, and restart the time since
    // level load. An unknown name or index is logged and changes nothing.
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    // Background load over `asyncLoadFrames` frames; nullptr (logged) for an unknown scene or unreadable file.
    std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Closes an open scene at the end of the frame; never the last open one.
    std::shared_ptr<AsyncOperation> unloadSceneAsync(std::string_view name);

    // Opens a scene at once, outside the frame (the runner's first scene, tests). nullptr (logged) on failure,
    // and then nothing changed.
    Scene* openScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    Scene* openSceneFile(const std::filesystem::path& file, LoadSceneMode mode = LoadSceneMode::Single);
    // A scene made in code (a course built from its pieces): found by name before the scenes folder, until
    // provided again or withdrawn (empty text).
    void provideScene(const std::string& name, std::string documentText);

    // Frames a background load takes to reach 0.9 (0: ready at the end of the frame it was asked for).
    void setAsyncLoadFrames(int frames) noexcept { asyncLoadFrames_ = frames < 0 ? 0 : frames; }
    [[nodiscard]] int asyncLoadFrames() const noexcept { return asyncLoadFrames_; }

    // Called after each scene is opened, with its mode.
    int addSceneLoadedListener(std::function<void(Scene&, LoadSceneMode)> listener);
    void removeSceneLoadedListener(int id);
    // Called when a scene is about to open, after the scenes it replaces are closed and before any of its
    // objects wakes: what a replay restores and a recording notes down happens here.
    int addSceneOpeningListener(std::function<void(const std::string& name, LoadSceneMode)> listener);
    void removeSceneOpeningListener(int id);

    // The engine's shared assets; they live as long as the engine.
    [[nodiscard]] AssetDatabase& assets() noexcept { return *assets_; }

private:
    struct Source;
    struct Pending;

    [[nodiscard]] bool resolve(std::string_view name, Source& out);
    [[nodiscard]] bool resolve(int buildIndex, Source& out);
    std::shared_ptr<AsyncOperation> request(const Source& source, LoadSceneMode mode, int frames);
    Scene* open(const Source& source, const ContentDocument& document, LoadSceneMode mode);
    // End of frame: carries out the loads and unloads that are due.
    void endOfFrame();

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> kept_;
    Scene* active_ = nullptr;
    std::unique_ptr<AssetDatabase> assets_;
    std::vector<std::string> buildList_;
    std::map<std::string, std::shared_ptr<const std::string>, std::less<>> provided_;
    bool buildListRead_ = false;
    int asyncLoadFrames_ = 2;
    std::vector<std::unique_ptr<Pending>> pending_;
    std::vector<std::pair<int, std::function<void(Scene&, LoadSceneMode)>>> loadedListeners_;
    std::vector<std::pair<int, std::function<void(const std::string&, LoadSceneMode)>>> openingListeners_;
    int nextListenerId_ = 1;
};

}  // namespace engine
