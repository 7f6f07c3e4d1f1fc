#include "replay/Versions.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "engine/base/Files.h"
#include "engine/content/Template.h"
#include "engine/formats/Json.h"
#include "engine/frame/Engine.h"
#include "play/GameManager.h"
#include "play/LevelInfo.h"

#ifndef STUNTS_PROGRAM_VERSION
// Fallback so that the file still compiles when the build defines no version. Builds without one
// share this text and cannot be told apart by it.
#define STUNTS_PROGRAM_VERSION "stunts (unversioned build)"
#endif

namespace game {

namespace {

namespace fs = std::filesystem;

// What tells one state of a file from another without reading it (the change time moves even when a
// tool puts the modification time back). A file written again within the clock's granularity of the
// moment it was read may keep its times, so a digest is trusted only for a file that had not been
// modified for a while when it was read (the rule git uses for its index).
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};
constexpr std::int64_t kSettledNs = 2'000'000'000;

std::optional<FileIdentity> identify(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size), ns(st.st_mtim),
                        ns(st.st_ctim)};
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Per file of the content: its digest and, for the two documents whose names lead to the others, the
// parsed tree. Kept for the process, keyed by path and checked against the file's identity at every use.
struct Known {
    FileIdentity identity;
    std::int64_t readAt = 0;
    std::uint64_t digest = 0;
    std::shared_ptr<const nlohmann::json> tree;
};

class ContentFiles {
public:
    // 64 bits of the file's bytes: CRC-32 and Adler-32 (zlib), each of which any change of one byte moves.
    std::optional<std::uint64_t> digest(const fs::path& file) {
        const auto k = lookUp(file, false);
        if (!k) return std::nullopt;
        return k->digest;
    }
    std::shared_ptr<const nlohmann::json> tree(const fs::path& file, std::string& error) {
        const auto k = lookUp(file, true, &error);
        return k ? k->tree : nullptr;
    }

private:
    std::optional<Known> lookUp(const fs::path& file, bool parse, std::string* error = nullptr) {
        const auto id = identify(file);
        if (!id) {
            if (error) *error = file.string() + ": cannot be read";
            return std::nullopt;
        }
        std::lock_guard lock(mutex_);
        auto it = known_.find(file.string());
        if (it != known_.end() && it->second.identity == *id && id->modified < it->second.readAt - kSettledNs &&
            (!parse || it->second.tree)) {
            return it->second;
        }
        Known k;
        k.readAt = nowNs();
        const auto bytes = engine::readFileBytes(file);
        // Identified again after reading: a file replaced meanwhile is not kept under the old identity.
        const auto after = identify(file);
        if (!bytes || !after) {
            if (error) *error = file.string() + ": cannot be read";
            return std::nullopt;
        }
        k.identity = *after;
        const auto* data = reinterpret_cast<const Bytef*>(bytes->data());
        const auto crc = crc32_z(crc32_z(0, nullptr, 0), data, bytes->size());
        const auto adler = adler32_z(adler32_z(0, nullptr, 0), data, bytes->size());
        k.digest = (std::uint64_t(crc) << 32) | std::uint64_t(adler);
        if (parse) {
            std::string why;
            auto doc = engine::parseJsonTree(*bytes, &why, {16u << 20, 256});
            if (!doc) {
                if (error) *error = file.string() + ": " + why;
                return std::nullopt;
            }
            k.tree = std::make_shared<const nlohmann::json>(std::move(*doc));
        }
        return known_[file.string()] = std::move(k);
    }

    std::mutex mutex_;
    std::map<std::string, Known> known_;
};

ContentFiles& contentFiles() {
    static ContentFiles files;
    return files;
}

// The fields of the first component of `type` anywhere in the document's objects.
const nlohmann::json* fieldsOf(const nlohmann::json& doc, const std::string& type) {
    // A depth-first walk with its own stack. Entries are taken from the back, so the last root
    // object is looked at first; where several components match, this order decides which one is
    // returned. The result points into doc, so doc must outlive it.
    std::vector<const nlohmann::json*> open;
    if (doc.contains("objects") && doc["objects"].is_array()) {
        for (const auto& o : doc["objects"]) open.push_back(&o);
    }
    while (!open.empty()) {
        const nlohmann::json& o = *open.back();
        open.pop_back();
        if (!o.is_object()) continue;
        if (o.contains("components") && o["components"].is_array()) {
            for (const auto& c : o["components"]) {
                if (c.is_object() && c.value("type", "") == type && c.contains("fields") && c["fields"].is_object())
                    return &c["fields"];
            }
        }
        if (o.contains("children") && o["children"].is_array()) {
            for (const auto& child : o["children"]) open.push_back(&child);
        }
    }
    return nullptr;
}

std::vector<std::string> namesIn(const nlohmann::json* fields, const char* list) {
    std::vector<std::string> names;
    if (!fields || !fields->contains(list) || !(*fields)[list].is_array()) return names;
    for (const auto& n : (*fields)[list]) names.push_back(n.is_string() ? n.get<std::string>() : std::string());
    return names;
}

std::vector<fs::path> filesUnder(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entry;
        if (it->is_regular_file(entry)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void mix(std::uint64_t& h, std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
}

// The names from the run's GameManager; nullopt when it is not playing this level and vehicle of the content.
std::optional<RunContent> runContentPlayed(int level, int vehicle) {
    const GameManager* g = GameManager::Instance();
    // A course is not content: its run is versioned on the content of the level it is opened as, and the
    // course file holds the pieces it was driven on.
    if (GameManager::courseLevel) return std::nullopt;
    if (!g || g->isTestingMode || !g->levelInfo || g->currentLevel != level || g->currentVehicle != vehicle)
        return std::nullopt;
    if (level < 0 || level >= int(g->levelTemplates.size()) || vehicle < 0 ||
        vehicle >= int(g->vehicleTemplates.size()) || !g->levelTemplates[level] || !g->vehicleTemplates[vehicle]) {
        return std::nullopt;
    }
    const auto names = [](const std::vector<std::shared_ptr<engine::Template>>& list) {
        std::vector<std::string> out;
        for (const auto& t : list) out.push_back(t ? t->assetName() : std::string());
        return out;
    };
    RunContent run;
    run.levelTemplates = names(g->levelTemplates);
    run.vehicleTemplates = names(g->vehicleTemplates);
    run.levelTemplate = run.levelTemplates[level];
    run.vehicleTemplate = run.vehicleTemplates[vehicle];
    run.environment = g->levelInfo->EnvironmentToLoad;
    return run;
}

}  // namespace

const std::string& programVersion() {
    static const std::string version = STUNTS_PROGRAM_VERSION;
    return version;
}

std::optional<RunContent> runContentOf(const fs::path& contentDir, int level, int vehicle, std::string& error) {
    ContentFiles& known = contentFiles();
    const fs::path gameplay = contentDir / "scenes" / "GamePlay.json";
    const auto scene = known.tree(gameplay, error);
    if (!scene) return std::nullopt;
    const nlohmann::json* manager = fieldsOf(*scene, "GameManager");
    RunContent run;
    run.levelTemplates = namesIn(manager, "levelTemplates");
    run.vehicleTemplates = namesIn(manager, "vehicleTemplates");
    if (level < 0 || level >= int(run.levelTemplates.size()) || run.levelTemplates[level].empty() || vehicle < 0 ||
        vehicle >= int(run.vehicleTemplates.size()) || run.vehicleTemplates[vehicle].empty()) {
        error = gameplay.string() + ": no level " + std::to_string(level) + " or vehicle " + std::to_string(vehicle);
        return std::nullopt;
    }
    run.levelTemplate = run.levelTemplates[level];
    run.vehicleTemplate = run.vehicleTemplates[vehicle];
    const fs::path levelFile = contentDir / "templates" / (run.levelTemplate + ".json");
    const auto levelDoc = known.tree(levelFile, error);
    if (!levelDoc) return std::nullopt;
    const nlohmann::json* info = fieldsOf(*levelDoc, "LevelInfo");
    if (!info || !info->contains("EnvironmentToLoad") || !(*info)["EnvironmentToLoad"].is_string()) {
        error = levelFile.string() + ": no LevelInfo.EnvironmentToLoad";
        return std::nullopt;
    }
    run.environment = (*info)["EnvironmentToLoad"].get<std::string>();
    return run;
}

std::optional<std::string> contentVersion(const fs::path& contentDir, int level, int vehicle, std::string& error) {
    const auto run = runContentOf(contentDir, level, vehicle, error);
    if (!run) return std::nullopt;
    return contentVersion(contentDir, *run, error);
}

std::optional<std::string> playedContentVersion(int level, int vehicle, std::string& error) {
    const fs::path& contentDir = engine::Engine::current().options().contentDir;
    if (const auto run = runContentPlayed(level, vehicle)) return contentVersion(contentDir, *run, error);
    return contentVersion(contentDir, level, vehicle, error);
}

std::optional<std::string> contentVersion(const fs::path& contentDir, const RunContent& run, std::string& error) {
    ContentFiles& known = contentFiles();
    const fs::path build = contentDir / "build.json";
    const auto buildDoc = known.tree(build, error);
    if (!buildDoc) return std::nullopt;
    const nlohmann::json& list = (*buildDoc)["scenes"];
    if (!list.is_array() || list.empty() || !list[0].is_string()) {
        error = build.string() + ": no launch scene";
        return std::nullopt;
    }
    // What the run opens, named in docs/replays.md.
    std::vector<fs::path> files = {build,
                                   contentDir / "scenes" / (list[0].get<std::string>() + ".json"),
                                   contentDir / "scenes" / "GamePlay.json",
                                   contentDir / "templates" / (run.levelTemplate + ".json"),
                                   contentDir / "scenes" / (run.environment + ".json"),
                                   contentDir / "templates" / (run.vehicleTemplate + ".json")};
    std::set<std::string> others(run.levelTemplates.begin(), run.levelTemplates.end());
    others.insert(run.vehicleTemplates.begin(), run.vehicleTemplates.end());
    for (const fs::path& t : filesUnder(contentDir / "templates")) {
        if (t.extension() == ".json" && !others.count(t.stem().string())) files.push_back(t);
    }
    const std::vector<fs::path> assets = filesUnder(contentDir / "assets");
    files.insert(files.end(), assets.begin(), assets.end());

    // The names with the digests, relative to the content folder so that the folder may move (every path
    // here starts with it).
    const size_t prefix = (contentDir / "").string().size();
    std::uint64_t h = 14695981039346656037ull;
    for (const fs::path& file : files) {
        const auto digest = known.digest(file);
        if (!digest) {
            error = file.string() + ": cannot be read";
            return std::nullopt;
        }
        char text[24];
        std::snprintf(text, sizeof text, " %016llx;", static_cast<unsigned long long>(*digest));
        mix(h, std::string_view(file.native()).substr(prefix));
        mix(h, text);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return std::string(hex);
}

}  // namespace game
