#pragma once
// A data asset of the maker's addresses (content/assets/urls/NAME.json), kept for the designers; the game
// reads its addresses from the behaviours' own fields, not from here. URLsListContainer is an empty marker.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/Object.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

struct DataContainingLinks {
    std::vector<std::string> iconsUrls;
    std::vector<std::string> screenshotsUrls;
    std::string promotionalUrl;
    std::string descriptionalUrl;
    std::string chartboostLinkFileUrl;
};

class URLContainer : public engine::Asset {
public:
    static constexpr const char* assetKind = "URLContainer";

    DataContainingLinks dataContainingLinks;
    std::string showAdsFlagLinkFileUrl;

    // Reads content/assets/urls/NAME.json: {"dataContainingLinks": {...}, "showAdsFlagLinkFileUrl": "..."};
    // nullptr (logged with file and reason) when it is missing or malformed.
    [[nodiscard]] static std::shared_ptr<URLContainer> load(std::string_view name);
    static void registerAssetKind();
};

class URLsListContainer : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<URLsListContainer>&) {}
};

}  // namespace game
