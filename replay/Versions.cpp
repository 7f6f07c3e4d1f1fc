/*
 * Hashes the files that shape a run into one 16-digit hex string, and exposes the build's version
 * text. The gameplay scene is parsed first, because its manager component turns the level and
 * vehicle numbers into template names; the level's template then names the environment scene.
 * These files and those of three asset folders form one ordered list that feeds a single running
 * 64-bit hash, so names, bytes and list order all decide the result.
 */
#include "replay/Versions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/formats/Json.h"

#ifndef STUNTS_PROGRAM_VERSION
// Fallback so that the file still compiles when the build defines no version. Builds without one
// share this text and cannot be told apart by it.
#define STUNTS_PROGRAM_VERSION "stunts (unversioned build)"
#endif

namespace game {

namespace {

namespace fs = std::filesystem;

// The standard 64-bit FNV-1a offset basis and prime. A change to either gives different hashes for
// the same content, so nothing computed earlier would match.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a: xor the byte in, then multiply, wrapping modulo 2^64 as unsigned arithmetic does. The
// loop variable is unsigned because a negative char would be sign-extended and flip the upper bits
// of the hash.
void mix(std::uint64_t& h, const std::string& bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * kFnvPrime;
}

bool readWhole(const fs::path& file, std::string& out) {
    // Binary mode stops the platform from translating line endings, which would change both the
    // bytes and the size that go into the hash.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::optional<nlohmann::json> readJson(const fs::path& file, std::string& error) {
    std::string text;
    if (!readWhole(file, text)) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::string why;
    auto doc = engine::parseJsonTree(text, &why, {16u << 20, 256});
    if (!doc) error = file.string() + ": " + why;
    return doc;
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

// Each miss, from a null fields pointer to an entry that is not a string, ends in nullopt, so the
// result of fieldsOf can be passed in unchecked.
std::optional<std::string> nameAt(const nlohmann::json* fields, const char* list, int index) {
    if (!fields || !fields->contains(list) || !(*fields)[list].is_array()) return std::nullopt;
    const auto& names = (*fields)[list];
    if (index < 0 || static_cast<size_t>(index) >= names.size() || !names[index].is_string()) return std::nullopt;
    return names[index].get<std::string>();
}

}  // namespace

const std::string& programVersion() {
    static const std::string version = STUNTS_PROGRAM_VERSION;
    return version;
}

std::optional<std::string> contentVersion(const fs::path& contentDir, int level, int vehicle, std::string& error) {
    const fs::path gameplay = contentDir / "scenes" / "GamePlay.json";
    const auto scene = readJson(gameplay, error);
    if (!scene) return std::nullopt;
    const nlohmann::json* manager = fieldsOf(*scene, "GameManager");
    const auto levelName = nameAt(manager, "levelTemplates", level);
    const auto vehicleName = nameAt(manager, "vehicleTemplates", vehicle);
    if (!levelName || !vehicleName) {
        error = gameplay.string() + ": no level " + std::to_string(level) + " or vehicle " + std::to_string(vehicle);
        return std::nullopt;
    }
    const fs::path levelFile = contentDir / "templates" / (*levelName + ".json");
    const auto levelDoc = readJson(levelFile, error);
    if (!levelDoc) return std::nullopt;
    const nlohmann::json* info = fieldsOf(*levelDoc, "LevelInfo");
    if (!info || !info->contains("EnvironmentToLoad") || !(*info)["EnvironmentToLoad"].is_string()) {
        error = levelFile.string() + ": no LevelInfo.EnvironmentToLoad";
        return std::nullopt;
    }
    std::vector<fs::path> files = {gameplay, levelFile,
                                   contentDir / "scenes" / ((*info)["EnvironmentToLoad"].get<std::string>() + ".json"),
                                   contentDir / "templates" / (*vehicleName + ".json")};
    for (const char* folder : {"materials", "animations", "animators"}) {
        std::vector<fs::path> found;
        std::error_code ec;
        // The error_code forms of opening and stepping do not throw: a folder that cannot be
        // opened adds no files. Subfolders are not entered.
        for (fs::directory_iterator it(contentDir / "assets" / folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file()) found.push_back(it->path());
        }
        // Directory iteration has no specified order, so without the sort equal content could hash
        // differently on two machines.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    std::uint64_t h = kFnvOffset;
    for (const fs::path& file : files) {
        std::string bytes;
        if (!readWhole(file, bytes)) {
            error = file.string() + ": cannot be read";
            return std::nullopt;
        }
        // The name as well as the bytes, relative to the content folder, so the folder may move.
        mix(h, file.lexically_relative(contentDir).generic_string());
        // The size marks where a file's bytes end. Without it, content "ab" followed by the name
        // "c" would feed the same stream as content "a" followed by the name "bc".
        mix(h, std::to_string(bytes.size()));
        mix(h, bytes);
    }
    // Sixteen digits and the terminating null. The zero padding keeps the length constant: a hash
    // of 255 gives 00000000000000ff.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return std::string(hex);
}

}  // namespace game
