/*
 * Builds the settings of the two simulated ad networks from a JSON text, value by value over the
 * defaults. `load` reads the file and hands its bytes to `parse`, which starts from a default
 * object and lets the read helpers overwrite single fields. A helper leaves its target alone when
 * the key is absent or the value is refused, so one bad entry costs that entry while the rest of
 * the file still counts.
 */
#include "platform/ads/AdNetworkSettings.h"

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/formats/Json.h"

namespace platform {
namespace {

// With source "s.json", an AdMob fill rate of 1.5 logs: s.json: 'admob.fillRate' is 1.5, expected
// a number in range; the default stays.
void complain(const std::string& source, const std::string& key, const nlohmann::json& value, const char* want) {
    engine::Log::error(source + ": '" + key + "' is " + value.dump() + ", expected " + want + "; the default stays");
}

// Both bounds are allowed values: fillRate takes 0 and 1, while 1.01 is logged and `out` keeps
// what it held.
void readNumber(const nlohmann::json& o, const char* key, double& out, double lo, double hi, const std::string& source,
                const std::string& path) {
    auto it = o.find(key);
    if (it == o.end()) return;
    if (!it->is_number() || it->get<double>() < lo || it->get<double>() > hi) {
        complain(source, path + "." + key, *it, "a number in range");
        return;
    }
    out = it->get<double>();
}

void readText(const nlohmann::json& o, const char* key, std::string& out, const std::string& source,
              const std::string& path) {
    auto it = o.find(key);
    if (it == o.end()) return;
    if (!it->is_string()) {
        complain(source, path + "." + key, *it, "a text");
        return;
    }
    out = it->get<std::string>();
}

void readBehaviour(const nlohmann::json& o, AdNetworkBehaviour& b, const std::string& source, const std::string& path) {
    readNumber(o, "initSeconds", b.initSeconds, 0, 3600, source, path);
    readNumber(o, "loadSeconds", b.loadSeconds, 0, 3600, source, path);
    readNumber(o, "fillRate", b.fillRate, 0, 1, source, path);
    readText(o, "failureMessage", b.failureMessage, source, path);
    readNumber(o, "showSeconds", b.showSeconds, 0, 3600, source, path);
    readNumber(o, "rewardAmount", b.rewardAmount, -1e9, 1e9, source, path);
    readText(o, "rewardType", b.rewardType, source, path);
    // The lower bound must stay above zero: a U network placement without fill schedules its next
    // try this much later, and with 0 that try would fall due within the same advance, which could
    // then go on without end.
    readNumber(o, "retrySeconds", b.retrySeconds, 0.01, 3600, source, path);
    // readNumber writes a double, so the seed passes through one. The upper bound is the largest
    // 32-bit unsigned value, which keeps the cast in range; a fraction is cut, 7.9 giving 7.
    double seed = b.seed;
    readNumber(o, "seed", seed, 0, 4294967295.0, source, path);
    b.seed = static_cast<unsigned>(seed);
}

}  // namespace

AdNetworkSettings AdNetworkSettings::parse(const std::string& text, const std::string& source) {
    AdNetworkSettings s;
    std::string error;
    std::optional<nlohmann::json> tree = engine::parseJsonTree(text, &error);
    if (!tree || !tree->is_object()) {
        engine::Log::error(source + ": not a JSON object (" + (tree ? "wrong type" : error) +
                           "); the ad networks keep their defaults");
        return s;
    }
    if (auto it = tree->find("admob"); it != tree->end() && it->is_object()) {
        readBehaviour(*it, s.admob, source, "admob");
        if (auto a = it->find("adapters"); a != it->end()) {
            // [["name", "ready" | "not ready"], ...] in the order the initialisation reports them
            std::vector<std::pair<std::string, bool>> adapters;
            bool ok = a->is_array();
            // For a value that is no array the loop walks an empty one, and `ok` stays false.
            for (const auto& e : ok ? *a : nlohmann::json::array()) {
                if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string() ||
                    (e[1] != "ready" && e[1] != "not ready")) {
                    ok = false;
                    break;
                }
                adapters.emplace_back(e[0].get<std::string>(), e[1] == "ready");
            }
            // All or nothing: one malformed pair rejects the whole list, whereas an empty array is
            // valid and leaves no adapters.
            if (ok)
                s.admobAdapters = std::move(adapters);
            else
                complain(source, "admob.adapters", *a, "a list of [name, \"ready\" or \"not ready\"]");
        }
    }
    if (auto it = tree->find("unetwork"); it != tree->end() && it->is_object()) {
        readBehaviour(*it, s.unetwork, source, "unetwork");
        if (auto p = it->find("placements"); p != it->end()) {
            std::vector<std::pair<std::string, std::string>> placements;
            bool ok = p->is_object();
            // Only an object's iterators have a key(), so any other type starts at the end and
            // skips the loop.
            for (auto e = ok ? p->begin() : p->end(); ok && e != p->end(); ++e) {
                if (!e->is_string() || (*e != "interstitial" && *e != "rewarded" && *e != "banner")) {
                    ok = false;
                    break;
                }
                placements.emplace_back(e.key(), e->get<std::string>());
            }
            if (ok)
                s.unetworkPlacements = std::move(placements);
            else
                complain(source, "unetwork.placements", *p, "an object of placement kinds");
        }
    }
    return s;
}

AdNetworkSettings AdNetworkSettings::load(const std::filesystem::path& dataDir) {
    if (dataDir.empty()) return {};
    const std::filesystem::path file = dataDir / fileName;
    const engine::FileRead read = engine::readFileBounded(file, kMaxFileBytes, "ad network settings file");
    // A missing file is a normal case and goes unlogged; other read failures are logged below.
    if (read.status == engine::FileRead::Status::Missing) return {};
    if (!read) {
        engine::Log::error(read.error + "; the ad networks keep their defaults");
        return {};
    }
    return parse(read.bytes, file.string());
}

}  // namespace platform
