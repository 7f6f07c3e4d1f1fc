#pragma once
// The documents the promotion server sends: the cross-promotion descriptor (a version and a list of the
// maker's apps), and for each promotional list the links and the names documents. Each reader takes the
// text as it came and gives a record or nothing with the reason.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct AppItem {
    std::string AppTitle;
    std::string IconUrl;
    std::string Id;
};

struct CrossPromoDescriptor {
    int AppsCount = 0;
    int Version = 0;
    std::vector<AppItem> Items;
};

inline constexpr const char* KEY_VERSION = "Version";
inline constexpr const char* KEY_APPLIST = "AppsList";
inline constexpr const char* KEY_ANDROID = "-Android";
inline constexpr const char* KEY_IOS = "-iOS";
// More apps than a page can show are dropped (a hostile list could ask for millions of icon files).
inline constexpr int kMaxPromoApps = 32;

// "Version" (absent: 0) and the list under "AppsList-Android" (absent: empty), capped at kMaxPromoApps.
// Keys of an app that are absent read as empty; a value of the wrong type fails the whole descriptor.
[[nodiscard]] std::optional<CrossPromoDescriptor> parseCrossPromoDescriptor(std::string_view json,
                                                                            std::string* why = nullptr);

// The links document: store addresses of games 1 to 4.
struct Credentials {
    std::string Gameurl1, Gameurl2, Gameurl3, Gameurl4;
};
// The names document: name and description of games 1 to 4.
struct NamesAndDescription {
    std::string GameName1, GameDesc1, GameName2, GameDesc2, GameName3, GameDesc3, GameName4, GameDesc4;
};

[[nodiscard]] std::optional<Credentials> parseLinksDocument(std::string_view json, std::string* why = nullptr);
[[nodiscard]] std::optional<NamesAndDescription> parseNamesDocument(std::string_view json, std::string* why = nullptr);

// Google Play's details page for a store identifier, the identifier URL-encoded.
[[nodiscard]] std::string storeDetailsUrl(std::string_view id);

}  // namespace game
