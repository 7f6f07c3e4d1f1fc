/*
 * Keeps the open scenes and carries out requests to load and unload them. A name or build index is
 * resolved to a Source, the document is read and parsed, and the result is either opened at once
 * (openScene, openSceneFile) or queued as a Pending until endOfFrame, which the engine calls
 * through a frame hook. Both ways meet in open(), which builds the new objects detached, closes
 * the replaced scenes, tells the opening listeners, attaches the objects and then tells the loaded
 * listeners. Callbacks can run in the middle of this, so scenes are looked up again by handle
 * afterwards.
 */
#include "engine/scene/SceneManager.h"

#include "engine/object/HierarchyVersion.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/formats/Json.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"

namespace engine {

// Where a scene comes from: a name from the build list or the scenes folder, or a file given directly.
struct SceneManager::Source {
    std::string name;
    // Stays -1 for a scene that is not in the build list.
    int buildIndex = -1;
    std::filesystem::path file;
    std::string displayName;
    std::shared_ptr<const std::string> text;  // a provided scene's document, instead of the file
};

namespace {
std::optional<ContentDocument> readSource(const std::filesystem::path& file, const std::string& displayName,
                                          const std::shared_ptr<const std::string>& text, std::string& error) {
    return text ? ContentDocument::parse(*text, displayName, error) : ContentDocument::read(file, displayName, error);
}
}  // namespace

struct SceneManager::Pending {
    std::shared_ptr<AsyncOperation> op;
    Source source;
    // Read and parsed when asked for, and dropped once the scene is built: unlike templates, scenes are
    // not kept parsed (ContentCache), since a parsed scene is megabytes, and memory given back is memory
    // the next scene does not fault in fresh.
    std::optional<ContentDocument> document;
    LoadSceneMode mode = LoadSceneMode::Single;
    int frames = 0;  // end-of-frame passes before it may open
    int elapsed = 0;
    int unloadHandle = 0;  // nonzero: an unload of that scene
};

void AsyncOperation::onCompleted(std::function<void(AsyncOperation&)> callback) {
    if (!callback) return;
    if (done_)
        callback(*this);
    else
        completed_.push_back(std::move(callback));
}

void AsyncOperation::finish(bool failed) {
    // Set before the callbacks run, so one that calls onCompleted() again is answered at once
    // instead of adding to a list nobody will go through.
    done_ = true;
    failed_ = failed;
    progress_ = 1;
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& callback : callbacks) callback(*this);
}

SceneManager::SceneManager() : assets_(std::make_unique<AssetDatabase>()) {
    if (Engine* engine = Engine::tryCurrent()) {
        engine->addFrameHook(FramePhase::EndOfFrame, [this] { endOfFrame(); });
    }
}

SceneManager::~SceneManager() = default;

Scene& SceneManager::createScene(std::string name, int buildIndex, std::string path) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name), buildIndex, std::move(path)));
    hierarchyChanged();
    if (!active_) active_ = scenes_.back().get();
    return *scenes_.back();
}

Scene& SceneManager::activeScene() const {
    if (!active_) throw std::logic_error("no open scene");
    return *active_;
}

bool SceneManager::setActiveScene(Scene& scene) {
    // The kept scene is refused, and so is one being closed, whose loaded_ is already false.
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

Scene* SceneManager::getSceneByBuildIndex(int buildIndex) const {
    for (const auto& s : scenes_) {
        // -1 marks a scene outside the build list, so a negative index must match nothing rather
        // than the first such scene.
        if (buildIndex >= 0 && s->buildIndex() == buildIndex) return s.get();
    }
    return nullptr;
}

Scene* SceneManager::getSceneByHandle(int handle) const {
    for (const auto& s : scenes_) {
        if (s->handle() == handle) return s.get();
    }
    // Unlike the searches by name and build index, this one also finds the kept scene, so callers
    // that must leave it alone compare with kept_.
    if (kept_ && kept_->handle() == handle) return kept_.get();
    return nullptr;
}

Scene& SceneManager::keptScene() {
    // Held outside scenes_, so sceneCount() leaves it out and a Single load does not close it.
    if (!kept_) kept_ = std::make_unique<Scene>("DontDestroyOnLoad", -1, "");
    return *kept_;
}

void SceneManager::dontDestroyOnLoad(GameObject& object) {
    Transform& t = object.transform();
    // Only roots can change scenes here, so a child is first taken from its parent; its own
    // children go with it.
    if (t.parent()) t.setParent(nullptr);
    Scene* from = object.scene();
    Scene& kept = keptScene();
    if (!from || from == &kept) return;
    auto& roots = from->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& p) { return p.get() == &object; });
    if (it == roots.end()) return;
    kept.roots_.push_back(std::move(*it));
    hierarchyChanged();
    roots.erase(it);
    object.setSceneRecursive(&kept);
}

void SceneManager::closeScene(Scene& scene) {
    // Cleared first: the type and tag searches in Find.h skip a scene that is not loaded, so
    // destroy callbacks do not find its remaining objects through them.
    scene.loaded_ = false;
    Lifecycle& life = Engine::current().lifecycle();
    // Roots are destroyed one by one; callbacks may spawn new objects into other scenes meanwhile.
    while (!scene.roots_.empty()) life.destroyNow(*scene.roots_.back());
    // Looked up after the destruction, since callbacks may have changed scenes_ meanwhile. The
    // kept scene is not in the list and ends here.
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == &scene; });
    if (it == scenes_.end()) return;
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    hierarchyChanged();
    if (active_ == &scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
}

std::vector<Scene*> SceneManager::allScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    if (kept_) out.push_back(kept_.get());
    return out;
}

void SceneManager::closeAll() {
    pending_.clear();
    while (!scenes_.empty()) closeScene(*scenes_.back());
    if (kept_) {
        kept_->loaded_ = false;
        while (!kept_->roots_.empty()) Engine::current().lifecycle().destroyNow(*kept_->roots_.back());
        kept_.reset();
    }
}

// --- build list ------------------------------------------------------------------------------------------

const std::vector<std::string>& SceneManager::buildList() {
    if (buildListRead_) return buildList_;
    // Set before reading, so a missing or malformed file is not tried again on later calls.
    buildListRead_ = true;
    const std::filesystem::path file = assets_->contentPath("build.json");
    const FileRead read = readFileBounded(file, kContentLimits.maxBytes, "build list");
    if (read.status == FileRead::Status::Missing) return buildList_;  // content without one: scenes by name
    const std::string shown = contentDisplayName(assets_->contentDir(), "build.json");
    std::string why = read ? "" : read.error;
    const auto doc = read ? parseJsonTree(read.bytes, &why, kContentLimits) : std::nullopt;
    std::vector<std::string> names;
    // Converted into a separate list, so a failure halfway leaves buildList_ empty.
    const bool ok = doc && doc->is_object() && doc->contains("scenes") && json_detail::convert((*doc)["scenes"], names);
    if (!ok) {
        Log::error(shown + ": expected { \"scenes\": [names] }" + (why.empty() ? "" : ": " + why));
        return buildList_;
    }
    buildList_ = std::move(names);
    return buildList_;
}

void SceneManager::setBuildList(std::vector<std::string> names) {
    buildList_ = std::move(names);
    // Stops buildList() from reading the file over this list.
    buildListRead_ = true;
}

int SceneManager::buildIndexOf(std::string_view name) {
    const auto& list = buildList();
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool SceneManager::resolve(std::string_view name, Source& out) {
    const std::string relative = "scenes/" + std::string(name) + ".json";
    out.name = std::string(name);
    out.buildIndex = buildIndexOf(name);
    out.file = assets_->contentPath(relative);
    out.displayName = contentDisplayName(assets_->contentDir(), relative);
    if (auto it = provided_.find(name); it != provided_.end()) {
        out.text = it->second;
        out.displayName = "scene " + out.name + " (made in code)";
        return true;
    }
    std::error_code ec;
    // A name in the build list passes without a look at the disk; if its file is missing, that
    // shows when the document is read. An unlisted name needs its file now: "cave" needs
    // scenes/cave.json under the content folder.
    if (!name.empty() && (out.buildIndex >= 0 || std::filesystem::is_regular_file(out.file, ec))) return true;
    Log::error("Scene '" + std::string(name) + "' couldn't be loaded: it is not in the build list (" +
               contentDisplayName(assets_->contentDir(), "build.json") + ") and there is no " + out.displayName);
    return false;
}

bool SceneManager::resolve(int buildIndex, Source& out) {
    const auto& list = buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        Log::error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: the build list has " +
                   std::to_string(list.size()) + " scenes");
        return false;
    }
    return resolve(list[static_cast<size_t>(buildIndex)], out);
}

// --- loading ---------------------------------------------------------------------------------------------

void SceneManager::loadScene(std::string_view name) {
    Source source;
    if (resolve(name, source)) request(source, LoadSceneMode::Single, 0);
}

void SceneManager::loadScene(int buildIndex) {
    Source source;
    if (resolve(buildIndex, source)) request(source, LoadSceneMode::Single, 0);
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(std::string_view name, LoadSceneMode mode) {
    Source source;
    // The frame count is taken now, so a later setAsyncLoadFrames() does not change this request.
    return resolve(name, source) ? request(source, mode, asyncLoadFrames_) : nullptr;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(int buildIndex, LoadSceneMode mode) {
    Source source;
    return resolve(buildIndex, source) ? request(source, mode, asyncLoadFrames_) : nullptr;
}

std::shared_ptr<AsyncOperation> SceneManager::request(const Source& source, LoadSceneMode mode, int frames) {
    std::string error;
    // Reading and parsing happen here, within the call, also for background loads; the frames only
    // delay the building and opening. A bad document is thus reported to the caller as nullptr and
    // nothing is queued.
    auto document = readSource(source.file, source.displayName, source.text, error);
    if (!document) {
        Log::error(error);
        return nullptr;
    }
    auto p = std::make_unique<Pending>();
    p->op = std::make_shared<AsyncOperation>();
    p->source = source;
    p->document = std::move(document);
    p->mode = mode;
    p->frames = frames;
    auto op = p->op;
    pending_.push_back(std::move(p));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::unloadSceneAsync(std::string_view name) {
    Scene* scene = getSceneByName(name);
    if (!scene) {
        Log::error("Scene '" + std::string(name) + "' couldn't be unloaded: it is not open");
        return nullptr;
    }
    // Checked again in endOfFrame(), because requests add up: with two scenes open, an unload of
    // each passes here, but the second then finds one scene left and finishes as failed.
    if (sceneCount() <= 1) {
        Log::error("Scene '" + std::string(name) + "' couldn't be unloaded: it is the last open scene");
        return nullptr;
    }
    auto p = std::make_unique<Pending>();
    p->op = std::make_shared<AsyncOperation>();
    // A handle, not a pointer, since the scene may be closed before the end of the frame.
    p->unloadHandle = scene->handle();
    auto op = p->op;
    pending_.push_back(std::move(p));
    return op;
}

Scene* SceneManager::openScene(std::string_view name, LoadSceneMode mode) {
    Source source;
    if (!resolve(name, source)) return nullptr;
    std::string error;
    auto document = readSource(source.file, source.displayName, source.text, error);
    if (!document) {
        Log::error(error);
        return nullptr;
    }
    return open(source, *document, mode);
}

void SceneManager::provideScene(const std::string& name, std::string documentText) {
    if (documentText.empty()) {
        provided_.erase(name);
    } else {
        provided_[name] = std::make_shared<const std::string>(std::move(documentText));
    }
}

Scene* SceneManager::openSceneFile(const std::filesystem::path& file, LoadSceneMode mode) {
    Source source;
    source.name = file.stem().string();
    source.file = file;
    source.displayName = file.generic_string();
    // A file inside the content folder is named as the loader names it, and keeps its build index.
    std::error_code ec;
    const auto dir = std::filesystem::weakly_canonical(assets_->contentDir(), ec);
    const auto full = std::filesystem::weakly_canonical(file, ec);
    const auto relative = full.lexically_relative(dir);
    // For content/scenes/menu.json the relative path is scenes/menu.json, so the build index of
    // "menu" is looked up. A file outside the folder gives a path starting with ".." and keeps the
    // path as given and index -1.
    if (!ec && !relative.empty() && *relative.begin() != "..") {
        source.displayName = contentDisplayName(assets_->contentDir(), relative.generic_string());
        if (relative == std::filesystem::path("scenes") / (source.name + ".json"))
            source.buildIndex = buildIndexOf(source.name);
    }
    std::string error;
    auto document = ContentDocument::read(source.file, source.displayName, error);
    if (!document) {
        Log::error(error);
        return nullptr;
    }
    return open(source, *document, mode);
}

Scene* SceneManager::open(const Source& source, const ContentDocument& document, LoadSceneMode mode) {
    // Built detached first: a file that fails opens nothing and closes nothing.
    std::vector<std::unique_ptr<GameObject>> roots;
    std::string error;
    if (!document.build(roots, error)) {
        Log::error(error);
        return nullptr;
    }
    // Created before the old scenes are closed, so destroy callbacks run with the new one already
    // in the list.
    Scene& scene = createScene(source.name, source.buildIndex, source.displayName);
    // Remembered because the callbacks below may close the scene; a handle can then be looked up
    // without touching the object.
    const int handle = scene.handle();
    if (mode == LoadSceneMode::Single) {
        std::vector<Scene*> old;
        for (const auto& s : scenes_) {
            if (s.get() != &scene) old.push_back(s.get());
        }
        for (Scene* s : old) {
            if (getSceneByHandle(s->handle()) == s) closeScene(*s);
        }
        // closeScene() falls back to the first scene in the list; this makes the new one active
        // whatever was closed.
        active_ = &scene;
    }
    const auto opening = openingListeners_;  // a listener may remove itself
    for (const auto& [id, listener] : opening) listener(source.name, mode);
    if (mode == LoadSceneMode::Single) {
        TimeState& time = Engine::current().time();
        // Set before the objects are attached, so their creation callbacks already count the level
        // time from zero.
        time.levelLoadTime = time.time;
    }
    scene.attachAll(std::move(roots));
    Log::info("scene loaded: " + source.name + (mode == LoadSceneMode::Additive ? " (additive)" : ""));
    Scene* opened = getSceneByHandle(handle);
    const auto listeners = loadedListeners_;  // a listener may remove itself
    for (const auto& [id, listener] : listeners) {
        if (opened) listener(*opened, mode);
    }
    // Null when a callback or listener has closed the scene in the meantime, which endOfFrame()
    // reports as failed.
    return getSceneByHandle(handle);
}

void SceneManager::endOfFrame() {
    if (pending_.empty()) return;
    // Requests made while these are carried out (by creation callbacks) wait for the next frame.
    const size_t count = pending_.size();
    bool blocked = false;  // scenes open in the order they were asked for
    bool changed = false;
    for (size_t i = 0; i < count; ++i) {
        Pending& p = *pending_[i];
        // Unloads are not held up by a waiting load: blocked is not looked at here.
        if (p.unloadHandle) {
            Scene* scene = getSceneByHandle(p.unloadHandle);
            const bool ok = scene && scene != kept_.get() && sceneCount() > 1;
            if (ok) closeScene(*scene);
            changed = changed || ok;
            p.op->finish(!ok);
            continue;
        }
        ++p.elapsed;
        // With 2 frames this gives 0.45 after the first pass and 0.9 after the second, where the
        // scene may open. The ratio is capped at 1, so a load that waits longer stays at 0.9. Zero
        // frames skip the division and are due on the first pass.
        p.op->progress_ = p.frames == 0 ? 0.9f : 0.9f * std::min(1.0f, static_cast<float>(p.elapsed) / p.frames);
        if (blocked || p.elapsed < p.frames || !p.op->allowSceneActivation) {
            // One load that is not due, or is held by allowSceneActivation, makes the later loads
            // wait too, even if they are ready.
            blocked = true;
            continue;
        }
        auto op = p.op;
        const Source source = p.source;
        // Moved out of the request so that the parsed document is freed at the end of this loop
        // step, before the next scene is built.
        const ContentDocument document = std::move(*p.document);
        const LoadSceneMode mode = p.mode;
        Scene* opened = open(source, document, mode);
        changed = true;
        op->finish(opened == nullptr);
    }
    // Done after the loop, so the indexes stay valid; requests added meanwhile are not done and
    // stay queued.
    std::erase_if(pending_, [](const auto& p) { return p->op->isDone(); });
    if (changed) {
        // Destroys asked for by the new objects' creation callbacks (a second single instance) happen now,
        // before any of them starts.
        Lifecycle& life = Engine::current().lifecycle();
        life.flushDestroys();
        life.compact();
    }
}

int SceneManager::addSceneLoadedListener(std::function<void(Scene&, LoadSceneMode)> listener) {
    // Both kinds of listener draw from one counter, so an id belongs to one list and does nothing
    // in the other's remove function.
    const int id = nextListenerId_++;
    loadedListeners_.emplace_back(id, std::move(listener));
    return id;
}

int SceneManager::addSceneOpeningListener(std::function<void(const std::string&, LoadSceneMode)> listener) {
    const int id = nextListenerId_++;
    openingListeners_.emplace_back(id, std::move(listener));
    return id;
}

void SceneManager::removeSceneOpeningListener(int id) {
    std::erase_if(openingListeners_, [id](const auto& entry) { return entry.first == id; });
}

void SceneManager::removeSceneLoadedListener(int id) {
    std::erase_if(loadedListeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace engine
