/*
 * Turns a JSON file of links into an asset object and registers that loader, so the asset database
 * can produce the asset from its name alone. The text is read, parsed into a tree and then copied
 * member by member. Each step that fails logs the asset's name with a reason and yields nullptr,
 * so a caller never receives a half-filled asset.
 */
#include "promo/URLContainer.h"

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/formats/Json.h"

namespace game {

std::shared_ptr<URLContainer> URLContainer::load(std::string_view name) {
    const auto file = engine::AssetDatabase::current().contentPath("assets/urls") / (std::string(name) + ".json");
    const engine::FileRead read = engine::readFileBounded(file, engine::JsonLimits{}.maxBytes, "link list");
    if (!read) {
        engine::Log::error("URLContainer '" + std::string(name) + "': cannot read " + read.error);
        return nullptr;
    }
    const std::string* text = &read.bytes;
    // Built on the first load and shared by later ones; each pair ties a JSON key to the member it
    // fills.
    static const auto links = engine::FlatRecord<DataContainingLinks>()
                                  .field("iconsUrls", &DataContainingLinks::iconsUrls)
                                  .field("screenshotsUrls", &DataContainingLinks::screenshotsUrls)
                                  .field("promotionalUrl", &DataContainingLinks::promotionalUrl)
                                  .field("descriptionalUrl", &DataContainingLinks::descriptionalUrl)
                                  .field("chartboostLinkFileUrl", &DataContainingLinks::chartboostLinkFileUrl);
    std::string error;
    auto tree = engine::parseJsonTree(*text, &error);
    auto asset = std::make_shared<URLContainer>();
    asset->setAssetName(std::string(name));
    // If parsing failed, `error` already holds the parser's message; a parsed tree of another
    // kind, such as an array, gets its own message below.
    bool ok = tree && tree->is_object();
    if (ok) {
        // An absent key is no failure: `{}` loads as an asset with empty lists and texts.
        if (auto it = tree->find("dataContainingLinks"); it != tree->end())
            ok = links.read(*it, asset->dataContainingLinks, &error);
        if (auto it = tree->find("showAdsFlagLinkFileUrl"); ok && it != tree->end()) {
            ok = engine::json_detail::convert(*it, asset->showAdsFlagLinkFileUrl);
            if (!ok) error = "'showAdsFlagLinkFileUrl' should be a text";
        }
    } else if (tree) {
        error = "not a JSON object";
    }
    if (!ok) {
        engine::Log::error("URLContainer '" + std::string(name) + "' in " + file.string() + ": " + error);
        return nullptr;
    }
    return asset;
}

void URLContainer::registerAssetKind() {
    engine::AssetDatabase::registerKind(
        assetKind, [](std::string_view name) -> std::shared_ptr<engine::Asset> { return load(name); });
}

}  // namespace game
