#pragma once
// Named shared assets (event channels, templates, sprites, clips, controllers) by kind and name.
//
// Kinds are registered once per process with a loader; each engine keeps its own cache, so the same kind
// and name give the same shared object for the whole life of an engine and a new engine starts clean.
//
//   AssetDatabase::registerKind("Sprite", [](std::string_view name) { ... return sprite; });
//   auto sprite = AssetDatabase::current().get<Sprite>("coin");   // Sprite::assetKind == "Sprite"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/object/Object.h"

namespace engine {

// Makes the asset of that name, or returns nullptr when there is none (it may log why).
using AssetLoader = std::function<std::shared_ptr<Asset>(std::string_view name)>;

class AssetDatabase {
public:
    AssetDatabase() = default;
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    // The database of the running engine.
    [[nodiscard]] static AssetDatabase& current();

    // Process-wide; registering a kind again replaces its loader (assets already made are kept).
    static void registerKind(std::string kind, AssetLoader loader);
    // A kind whose assets are made on first use by name (event channels): T is default-constructible.
    template <class T>
    static void registerCreatedOnUse() {
        registerKind(T::assetKind, [](std::string_view) { return std::make_shared<T>(); });
    }
    [[nodiscard]] static bool hasKind(std::string_view kind);

    // The asset of that kind and name: made by the kind's loader on first use, then the same object.
    // nullptr for an unknown kind or when the loader has none; a failure is not remembered.
    [[nodiscard]] std::shared_ptr<Asset> get(std::string_view kind, std::string_view name);
    template <class T>
    [[nodiscard]] std::shared_ptr<T> get(std::string_view name) {
        return std::dynamic_pointer_cast<T>(get(T::assetKind, name));
    }
    // Only what is already made; never loads.
    [[nodiscard]] std::shared_ptr<Asset> find(std::string_view kind, std::string_view name) const;

    // Adds an asset made in code (generated clips, test fixtures); false when the name is taken.
    bool add(std::string_view kind, std::string_view name, std::shared_ptr<Asset> asset);

    // Where loaders find their files: the engine's content directory ("content" when none was given).
    [[nodiscard]] std::filesystem::path contentDir() const;
    [[nodiscard]] std::filesystem::path contentPath(std::string_view relative) const { return contentDir() / relative; }

    [[nodiscard]] size_t size() const noexcept { return count_; }

private:
    using ByName = std::map<std::string, std::shared_ptr<Asset>, std::less<>>;
    std::map<std::string, ByName, std::less<>> cache_;  // kind -> name -> asset
    size_t count_ = 0;
};

}  // namespace engine
