#pragma once
// The device cache of the cross-promotion descriptor: the descriptor's text under a fixed name and the
// icons as "SelfCrossPromo_" + index + ".png", in the persistent data directory (in memory for a run that
// keeps nothing). Names come only from the fixed name and list indices, never from the server. Every file
// is written whole under a temporary name and renamed into place.
//
// A newer descriptor is taken in this order: its icons are downloaded under temporary names and checked
// to decode; those that arrived replace the old icons of their index, those that failed remove it, the
// icons of dropped indices go; the descriptor is written last. A crash at any point leaves a descriptor
// whose icons are its own or missing.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/ServerDownload.h"
#include "engine/frame/Routine.h"
#include "engine/frame/Statics.h"
#include "promo/PromoDocuments.h"

namespace engine::ui {
class Sprite;
}

namespace game {

// The descriptor's text from `url`, or nothing (a failure logged).
[[nodiscard]] engine::Routine<std::optional<std::string>> downloadCrossPromoDescriptor(std::string url, bool logOn);

class CrossPromoCache {
public:
    static constexpr const char* kDescriptorName = "SelfCrossPromo.json";

    // The engine's data directory, or memory when it has none.
    CrossPromoCache();
    explicit CrossPromoCache(std::filesystem::path dir);

    [[nodiscard]] static std::string iconName(int index);
    // Where a file is, for the log.
    [[nodiscard]] std::string describe(const std::string& name) const;

    [[nodiscard]] bool hasDescriptor() const { return exists(kDescriptorName); }
    [[nodiscard]] bool hasIcon(int index) const { return exists(iconName(index)); }
    // The cached descriptor; nullopt when there is none or it cannot be read. One that does not parse is
    // moved aside (its reason in `why`), so the next download starts as a first run.
    [[nodiscard]] std::optional<CrossPromoDescriptor> load(std::string* why = nullptr);
    [[nodiscard]] std::optional<std::string> read(const std::string& name) const;
    bool write(const std::string& name, const std::string& bytes, std::string* error = nullptr);
    void remove(const std::string& name);

    // Downloads icon `index` of `item`, checks that it decodes as an icon and caches it; false (logged
    // with `logPrefix`) when either fails, leaving the cached icon as it was.
    engine::Routine<bool> downloadIcon(const AppItem& item, int index);
    // Takes a newer descriptor (see above); `cachedCount` is the cached list's length.
    engine::Routine<bool> replace(std::string text, CrossPromoDescriptor fresh, int cachedCount);
    // The cached icon decoded off the frame thread, or nullptr.
    engine::Routine<std::shared_ptr<engine::ui::Sprite>> iconSprite(int index);

    // Downloads the icons of `desc` the cache lacks (every one when `all`); each failure is logged.
    engine::Routine<> fetchIcons(CrossPromoDescriptor desc, bool all);
    // The cached descriptor when it is another version than `shown` (another page took a newer one).
    [[nodiscard]] std::optional<CrossPromoDescriptor> changedSince(const std::optional<CrossPromoDescriptor>& shown);

private:
    [[nodiscard]] bool exists(const std::string& name) const;

    std::filesystem::path dir_;  // empty: memory
    // Files of a run that keeps nothing, shared by every page of the run.
    static inline engine::Static<std::map<std::string, std::string>> memory_{};
};

// A descriptor a page took from the server.
struct TakenDescriptor {
    CrossPromoDescriptor descriptor;
    bool replaced = false;  // it replaced a cached one, whose icons all came anew
};
// What the two pages log of a download beyond the shared lines.
struct DescriptorLogLines {
    bool jsonParseError = false;  // "SelfCrossPromo: Json parse error" before the parse failure's reason
    bool firstTime = false;       // "SelfCrossPromo: First time file load" for the first descriptor
};
// Both promotion pages' check for a newer descriptor: downloads it from `url` and, when it parses and is
// newer than `shown` (or than the cached file while the page shows none), takes it into `cache` with its
// icons. Nothing when the download failed, the text did not parse or it was not newer (each logged).
[[nodiscard]] engine::Routine<std::optional<TakenDescriptor>> takeNewerDescriptor(
    CrossPromoCache& cache, std::string url, bool logOn, std::optional<CrossPromoDescriptor> shown,
    DescriptorLogLines lines);

}  // namespace game
