/*
 * Finds shared assets by kind and name, making them on first request. Loaders live in one
 * process-wide table, while the assets live in each database's own cache. get() tries the cache,
 * then runs the loader and stores the result through add(), which never replaces an entry.
 */
#include "engine/content/AssetDatabase.h"

#include "engine/frame/Engine.h"
#include "engine/scene/SceneManager.h"

namespace engine {
namespace {
std::map<std::string, AssetLoader, std::less<>>& kindLoaders() {
    // Created on first use, so kinds can be registered during static initialisation in any order.
    static std::map<std::string, AssetLoader, std::less<>> loaders;
    return loaders;
}
}  // namespace

AssetDatabase& AssetDatabase::current() { return Engine::current().scenes().assets(); }

void AssetDatabase::registerKind(std::string kind, AssetLoader loader) {
    kindLoaders()[std::move(kind)] = std::move(loader);
}

bool AssetDatabase::hasKind(std::string_view kind) {
    const auto& loaders = kindLoaders();
    return loaders.find(kind) != loaders.end();
}

std::shared_ptr<Asset> AssetDatabase::find(std::string_view kind, std::string_view name) const {
    auto k = cache_.find(kind);
    if (k == cache_.end()) return nullptr;
    auto n = k->second.find(name);
    return n == k->second.end() ? nullptr : n->second;
}

std::shared_ptr<Asset> AssetDatabase::get(std::string_view kind, std::string_view name) {
    if (auto found = find(kind, name)) return found;
    const auto& loaders = kindLoaders();
    auto loader = loaders.find(kind);
    // A kind registered with an empty function counts as unknown here, though hasKind() still
    // reports it.
    if (loader == loaders.end() || !loader->second) return nullptr;
    // Copy: a loader may register kinds or load other assets (a template naming other templates).
    AssetLoader load = loader->second;
    std::shared_ptr<Asset> asset = load(name);
    // Nothing is cached on failure, so the next request runs the loader again.
    if (!asset) return nullptr;
    // A loader that referred back to its own asset may have stored it already: keep the first.
    if (auto stored = find(kind, name)) return stored;
    if (asset->assetName().empty()) asset->setAssetName(std::string(name));
    add(kind, name, asset);
    return asset;
}

bool AssetDatabase::add(std::string_view kind, std::string_view name, std::shared_ptr<Asset> asset) {
    if (!asset) return false;
    auto k = cache_.find(kind);
    if (k == cache_.end()) k = cache_.emplace(std::string(kind), ByName{}).first;
    // The first asset under a name stays, so pointers already handed out keep matching later
    // lookups.
    if (k->second.find(name) != k->second.end()) return false;
    if (asset->assetName().empty()) asset->setAssetName(std::string(name));
    k->second.emplace(std::string(name), std::move(asset));
    // Counts assets across all kinds: two sprites and one clip make 3.
    ++count_;
    return true;
}

std::filesystem::path AssetDatabase::contentDir() const {
    // Works without a running engine too, falling back to the relative path "content".
    const Engine* engine = Engine::tryCurrent();
    if (!engine || engine->options().contentDir.empty()) return "content";
    return engine->options().contentDir;
}

}  // namespace engine
