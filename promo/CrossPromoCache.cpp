/*
 * Stores the promotion descriptor and its icons under plain names, as files when dir_ is set and
 * in a shared map when it is empty; exists, read, write and remove hide that difference from most
 * of the code above them. Two flows use them: takeNewerDescriptor downloads and parses a text,
 * compares versions and passes it to replace, while fetchIcons fills in pictures for a descriptor
 * the caller already has. Results are read back through load, changedSince and iconSprite. The
 * downloads are coroutines, so other code can run at each co_await.
 */
#include "promo/CrossPromoCache.h"

#include <system_error>

#include "core/ServerDownload.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/formats/Png.h"
#include "engine/frame/Engine.h"
#include "engine/net/Download.h"
#include "engine/ui/Sprite.h"

namespace game {

CrossPromoCache::CrossPromoCache() {
    // With no current engine dir_ stays empty, which selects the memory store.
    if (engine::Engine* e = engine::Engine::tryCurrent()) dir_ = e->options().dataDir;
}
CrossPromoCache::CrossPromoCache(std::filesystem::path dir) : dir_(std::move(dir)) {}

std::string CrossPromoCache::iconName(int index) { return "SelfCrossPromo_" + std::to_string(index) + ".png"; }

std::string CrossPromoCache::describe(const std::string& name) const {
    return dir_.empty() ? "(memory)/" + name : (dir_ / name).string();
}

bool CrossPromoCache::exists(const std::string& name) const {
    if (dir_.empty()) return memory_->count(name) > 0;
    // The error_code overload does not throw on a file system error; such a file simply counts as
    // absent.
    std::error_code ec;
    return std::filesystem::is_regular_file(dir_ / name, ec);
}

std::optional<std::string> CrossPromoCache::read(const std::string& name) const {
    if (dir_.empty()) {
        auto it = memory_->find(name);
        return it == memory_->end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // The largest thing kept here is an icon; a PNG is refused above this size anyway.
    engine::FileRead read = engine::readFileBounded(dir_ / name, engine::kMaxPngBytes, "cached file");
    // Only a refused file is logged. Other failures, such as a file that is not there yet, return
    // nullopt quietly.
    if (read.status == engine::FileRead::Status::Refused) engine::Log::warning("cross promotion: " + read.error);
    if (!read) return std::nullopt;
    // A member of a local is not moved implicitly on return, so without std::move the bytes would
    // be copied.
    return std::move(read.bytes);
}

// The memory store always succeeds and leaves `error` untouched.
bool CrossPromoCache::write(const std::string& name, const std::string& bytes, std::string* error) {
    if (dir_.empty()) {
        memory_.get()[name] = bytes;
        return true;
    }
    return engine::writeFileAtomically(dir_ / name, bytes, error);
}

void CrossPromoCache::remove(const std::string& name) {
    if (dir_.empty()) {
        memory_->erase(name);
        return;
    }
    // Removing a missing file is no error and other failures are dropped, so replace can call this
    // without checking first.
    std::error_code ec;
    std::filesystem::remove(dir_ / name, ec);
}

// `why` is written only when a text was found but did not parse; if nothing could be read it keeps
// its old value, which lets a caller tell the two apart.
std::optional<CrossPromoDescriptor> CrossPromoCache::load(std::string* why) {
    const std::optional<std::string> text = read(kDescriptorName);
    if (!text) return std::nullopt;
    std::string error;
    std::optional<CrossPromoDescriptor> d = parseCrossPromoDescriptor(*text, &error);
    if (!d) {
        // Ours, and provably unusable: kept beside for a look, and downloaded again.
        std::string moved = "it stays in memory";
        if (dir_.empty()) {
            memory_->erase(kDescriptorName);
            moved = "dropped";
        } else if (auto to = engine::moveAside(dir_ / kDescriptorName)) {
            moved = "moved to " + to->string();
        } else {
            moved = "it could not be moved aside";
        }
        if (why) *why = error + "; " + moved;
    }
    return d;
}

engine::Routine<bool> CrossPromoCache::downloadIcon(const AppItem& item, int index) {
    if (!canDownload(item.IconUrl, false)) co_return false;
    DownloadedPicture icon = co_await downloadPicture(item.IconUrl, kIconMaxSide);
    if (!icon.ok()) {
        engine::Log::error("SelfCrossPromo: WWW error: " + icon.error);
        co_return false;
    }
    std::string error;
    if (!write(iconName(index), icon.bytes, &error)) {
        engine::Log::error("SelfCrossPromo: cannot cache icon " + std::to_string(index) + ": " + error);
        co_return false;
    }
    co_return true;
}

// The text and descriptor are taken by value because the routine suspends during the downloads and
// must own them until the end. Items must hold at least AppsCount entries.
engine::Routine<bool> CrossPromoCache::replace(std::string text, CrossPromoDescriptor fresh, int cachedCount) {
    // Icons first, under names of their own; nothing cached changes until all have been tried.
    std::map<int, std::string> arrived;
    for (int i = 0; i < fresh.AppsCount; ++i) {
        DownloadedPicture icon = co_await downloadPicture(fresh.Items[i].IconUrl, kIconMaxSide);
        if (!icon.ok()) {
            engine::Log::error("SelfCrossPromo: WWW error: " + icon.error);
            engine::Log::error("SelfCrossPromo: Failded to load image");
            continue;
        }
        const std::string pending = iconName(i) + ".new";
        std::string error;
        if (!write(pending, icon.bytes, &error)) {
            engine::Log::error("SelfCrossPromo: cannot cache icon " + std::to_string(i) + ": " + error);
            continue;
        }
        // Records the indices whose picture is stored and waiting: with 3 apps and a failure at
        // index 1, the map holds 0 and 2.
        arrived[i] = pending;
    }
    // Nothing from here on awaits, so other routines of the same thread cannot run between the
    // icon swaps and the descriptor's write.
    for (int i = 0; i < fresh.AppsCount; ++i) {
        auto it = arrived.find(i);
        if (it == arrived.end()) {
            remove(iconName(i));  // the old picture belongs to another app now
            continue;
        }
        std::string error;
        // The map has no rename, so in memory the bytes are read from the pending name, written
        // under the final one, and the pending entry is erased.
        const std::optional<std::string> bytes = dir_.empty() ? read(it->second) : std::nullopt;
        bool moved = false;
        if (dir_.empty()) {
            moved = bytes && write(iconName(i), *bytes);
            remove(it->second);
        } else {
            std::error_code ec;
            std::filesystem::rename(dir_ / it->second, dir_ / iconName(i), ec);
            moved = !ec;
            // When the rename fails both files go: the pending one would be left over, and the old
            // one shows an app of the previous list.
            if (ec) {
                remove(it->second);
                remove(iconName(i));
            }
        }
        if (!moved) engine::Log::error("SelfCrossPromo: cannot put icon " + std::to_string(i) + " in place");
    }
    // Going from 5 apps to 3 removes icons 3 and 4; when the new list is as long or longer, the
    // loop does nothing.
    for (int i = fresh.AppsCount; i < cachedCount; ++i) remove(iconName(i));
    std::string error;
    // If this write fails the cache keeps its earlier version number, so a later check against the
    // file can still see the server's descriptor as newer and take it again.
    if (!write(kDescriptorName, text, &error)) {
        engine::Log::error("SelfCrossPromo: cannot write " + describe(kDescriptorName) + ": " + error);
        co_return false;
    }
    co_return true;
}

engine::Routine<std::shared_ptr<engine::ui::Sprite>> CrossPromoCache::iconSprite(int index) {
    std::optional<std::string> bytes = read(iconName(index));
    // A missing icon gives nullptr without a log line; one that is present but does not decode
    // gives nullptr with a warning.
    if (!bytes) co_return nullptr;
    DownloadedPicture icon = co_await decodePicture(std::move(*bytes), kIconMaxSide);
    if (!icon.ok()) {
        engine::Log::warning("SelfCrossPromo: cached icon " + describe(iconName(index)) + ": " + icon.error);
        co_return nullptr;
    }
    co_return engine::ui::Sprite::fromImage(iconName(index), icon.image);
}

engine::Routine<std::optional<std::string>> downloadCrossPromoDescriptor(std::string url, bool logOn) {
    if (!canDownload(url, false)) co_return std::nullopt;  // no reachability test: a failure is logged
    engine::HttpResult result = co_await engine::WaitForDownload(getDocument(url));
    if (result.status != engine::HttpStatus::Success) {
        engine::Log::error("SelfCrossPromo: WWW error: " + downloadError(result));
        co_return std::nullopt;
    }
    if (logOn) engine::Log::info("SelfCrossPromo: Descriptor downloaded");
    co_return std::move(result.body);
}

engine::Routine<> CrossPromoCache::fetchIcons(CrossPromoDescriptor desc, bool all) {
    for (int i = 0; i < desc.AppsCount; ++i) {
        // Asked just before each download, so an icon that was cached while an earlier one was
        // loading is not fetched again. Icons load one after another, and a failure does not stop
        // the rest.
        if (!all && hasIcon(i)) continue;
        if (!co_await downloadIcon(desc.Items[i], i)) engine::Log::error("SelfCrossPromo: Failded to load image");
    }
}

std::optional<CrossPromoDescriptor> CrossPromoCache::changedSince(const std::optional<CrossPromoDescriptor>& shown) {
    std::optional<CrossPromoDescriptor> cached = load();
    // Any difference in version counts here, lower ones too, unlike the check in
    // takeNewerDescriptor. With nothing shown, whatever descriptor is cached is returned.
    if (!cached || (shown && cached->Version == shown->Version)) return std::nullopt;
    return cached;
}

// The cache is held by reference across the downloads, so it must outlive the routine; the other
// arguments are copies.
engine::Routine<std::optional<TakenDescriptor>> takeNewerDescriptor(CrossPromoCache& cache, std::string url, bool logOn,
                                                                    std::optional<CrossPromoDescriptor> shown,
                                                                    DescriptorLogLines lines) {
    std::optional<std::string> text = co_await downloadCrossPromoDescriptor(url, logOn);
    if (!text) co_return std::nullopt;
    std::string why;
    std::optional<CrossPromoDescriptor> fresh = parseCrossPromoDescriptor(*text, &why);
    if (!fresh) {
        if (lines.jsonParseError) engine::Log::error("SelfCrossPromo: Json parse error");
        engine::Log::error("SelfCrossPromo: Error parsing downloaded descriptor file (" +
                           engine::escapeForLog(serverAddress(url)) + ": " + engine::escapeForLog(why) + ")");
        co_return std::nullopt;
    }
    TakenDescriptor taken;
    int cachedCount = 0;
    if (cache.hasDescriptor()) {
        // A page that started before the first descriptor arrived has none of its own: compare with the file.
        std::optional<CrossPromoDescriptor> cached = shown ? shown : cache.load();
        // The version must be strictly higher: against a cached 7, a downloaded 7 or 6 is dropped
        // and 8 goes on.
        if (cached && fresh->Version <= cached->Version) {
            if (logOn) engine::Log::info("SelfCrossPromo: Downloaded version is not new.");
            co_return std::nullopt;
        }
        // If the cached file could not be loaded its length is unknown, so the upper limit is used
        // and replace clears every index from the new count up to it.
        cachedCount = cached ? cached->AppsCount : kMaxPromoApps;
        taken.replaced = true;
    } else if (logOn && lines.firstTime) {
        engine::Log::info("SelfCrossPromo: First time file load");
    }
    // The descriptor is passed as a copy because it is still needed for the result, while the text
    // is not used again and is moved.
    if (!co_await cache.replace(std::move(*text), *fresh, cachedCount)) co_return std::nullopt;
    taken.descriptor = std::move(*fresh);
    co_return taken;
}

}  // namespace game
