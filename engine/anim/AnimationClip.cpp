/*
 * Builds animation clips from JSON and samples their curves. A registered loader turns an asset
 * name into a file path, load reads and parses that file, and fromJson validates the tree and
 * fills the clip through addCurve and addEvent. Those two keep keys and events in time order,
 * which the binary search in sample depends on. A bad document yields no clip at all, never a
 * partly filled one.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/formats/Json.h"

namespace engine {
namespace {

// The component count is how many numbers follow the time in a JSON key.
struct PropertyInfo {
    CurveProperty property;
    const char* name;
    int components;
};

// Serves both directions, name to property when loading and property to name in curvePropertyName.
// A new CurveProperty needs a row here, or its name is refused in files and prints as "?".
constexpr PropertyInfo kProperties[] = {
    {CurveProperty::Position, "position", 3},     {CurveProperty::AnchoredPosition, "anchoredPosition", 2},
    {CurveProperty::Rotation, "rotation", 3},     {CurveProperty::Scale, "scale", 3},
    {CurveProperty::Active, "active", 1},         {CurveProperty::Color, "color", 4},
    {CurveProperty::FillAmount, "fillAmount", 1},
};

const PropertyInfo* findProperty(std::string_view name) {
    for (const auto& p : kProperties) {
        if (name == p.name) return &p;
    }
    return nullptr;
}

bool readArg(const nlohmann::json& v, Arg& out) {
    if (v.is_null())
        out = std::monostate{};
    else if (v.is_boolean())
        out = v.get<bool>();
    else if (v.is_number_integer())
        out = v.get<int>();
    else if (v.is_number())
        out = v.get<float>();
    else if (v.is_string())
        out = v.get<std::string>();
    else
        return false;
    return true;
}

}  // namespace

const char* curvePropertyName(CurveProperty property) {
    for (const auto& p : kProperties) {
        if (p.property == property) return p.name;
    }
    return "?";
}

// Time outside the keys holds the first or last value, and a curve without keys gives zeros. The
// keys must be in time order, so code that fills them without addCurve has to sort them itself.
Vec4 AnimationCurve::sample(float time) const {
    if (keys.empty()) return {0, 0, 0, 0};
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The first key after `time`; the one before it exists since time is past the first key.
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    auto prev = next - 1;
    if (property == CurveProperty::Active) return prev->value;  // a flag steps, it does not blend
    const float span = next->time - prev->time;
    // With keys of 10 at 1 s and 20 at 3 s, time 1.5 gives f = 0.5 / 2 = 0.25 and a result of
    // 12.5.
    const float f = span > 0 ? (time - prev->time) / span : 1.0f;
    return prev->value + (next->value - prev->value) * f;
}

AnimationClip::AnimationClip(std::string name, float length, bool loop) : length(length), loop(loop) {
    setAssetName(std::move(name));
}

// The sort is stable, so two keys at the same time keep their given order and can form a sudden
// jump. The returned reference lasts only until curves grows again.
AnimationCurve& AnimationClip::addCurve(std::string path, CurveProperty property, std::vector<Keyframe> keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curves.push_back({std::move(path), property, std::move(keys)});
    return curves.back();
}

void AnimationClip::addEvent(float time, std::string operation, Arg arg) {
    AnimationEvent e{time, std::move(operation), std::move(arg)};
    // Searching for the first later event puts the new one after those of equal time, so
    // simultaneous events stay in the order they were added.
    auto at = std::upper_bound(events.begin(), events.end(), time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(at, std::move(e));
}

// Loop, curves, events and length are all optional, so an empty object is a valid clip of length
// 0. The first problem found ends the read, and error may be null if the caller does not want the
// reason.
std::shared_ptr<AnimationClip> AnimationClip::fromJson(std::string name, const nlohmann::json& doc,
                                                       std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<AnimationClip> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!doc.is_object()) return fail("expected an object");
    auto clip = std::make_shared<AnimationClip>(std::move(name), 0, false);
    float lastTime = 0;
    if (auto it = doc.find("loop"); it != doc.end()) {
        if (!it->is_boolean()) return fail("\"loop\" must be true or false");
        clip->loop = it->get<bool>();
    }
    if (auto it = doc.find("curves"); it != doc.end()) {
        if (!it->is_array()) return fail("\"curves\" must be a list");
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& c = (*it)[i];
            const std::string where = "curve " + std::to_string(i) + ": ";
            if (!c.is_object() || !c.contains("property") || !c["property"].is_string()) {
                return fail(where + "needs a \"property\"");
            }
            const PropertyInfo* prop = findProperty(c["property"].get<std::string>());
            if (!prop) {
                return fail(where + "unknown property '" + c["property"].get<std::string>() +
                            "' (position, anchoredPosition, rotation, scale, active, color, fillAmount)");
            }
            // A path that is absent or not a string becomes "" instead of failing the clip.
            const std::string path = c.contains("path") && c["path"].is_string() ? c["path"].get<std::string>() : "";
            if (!c.contains("keys") || !c["keys"].is_array() || c["keys"].empty())
                return fail(where + "needs \"keys\"");
            std::vector<Keyframe> keys;
            for (const auto& k : c["keys"]) {
                // [time, value...]
                if (!k.is_array() || static_cast<int>(k.size()) != 1 + prop->components ||
                    !std::all_of(k.begin(), k.end(), [](const nlohmann::json& n) { return n.is_number(); })) {
                    return fail(where + "each key is [time, " + std::to_string(prop->components) + " numbers]");
                }
                Keyframe key;
                key.time = k[0].get<float>();
                // Components the property lacks keep the zeros from Keyframe.
                for (int n = 0; n < prop->components; ++n) key.value[n] = k[n + 1].get<float>();
                lastTime = std::max(lastTime, key.time);
                keys.push_back(key);
            }
            clip->addCurve(path, prop->property, std::move(keys));
        }
    }
    if (auto it = doc.find("events"); it != doc.end()) {
        if (!it->is_array()) return fail("\"events\" must be a list");
        for (const auto& e : *it) {
            if (!e.is_object() || !e.contains("time") || !e["time"].is_number() || !e.contains("operation") ||
                !e["operation"].is_string()) {
                return fail("each event needs a \"time\" and an \"operation\"");
            }
            Arg arg;
            if (e.contains("arg") && !readArg(e["arg"], arg))
                return fail("an event's \"arg\" is a number, bool or string");
            const float t = e["time"].get<float>();
            lastTime = std::max(lastTime, t);
            clip->addEvent(t, e["operation"].get<std::string>(), std::move(arg));
        }
    }
    // The length defaults to the latest key or event: keys ending at 1.5 and an event at 2 give 2.
    // An explicit "length" overrides this and may be shorter or longer.
    clip->length = lastTime;
    if (auto it = doc.find("length"); it != doc.end()) {
        if (!it->is_number() || it->get<float>() < 0) return fail("\"length\" must be a number of seconds");
        clip->length = it->get<float>();
    }
    return clip;
}

namespace detail {
std::optional<nlohmann::json> readJsonAsset(const std::filesystem::path& file) {
    const FileRead read = readFileBounded(file, JsonLimits{}.maxBytes, "animation");
    // A missing file returns nothing without a log entry here, while a failed read or a parse
    // error is logged.
    if (read.status == FileRead::Status::Missing) return std::nullopt;
    if (!read) {
        Log::error(read.error);
        return std::nullopt;
    }
    std::string error;
    auto doc = parseJsonTree(read.bytes, &error);
    if (!doc) Log::error(file.string() + ": " + error);
    return doc;
}
}  // namespace detail

// Nullptr covers both a file that could not be read and a document fromJson refused; the refusal
// is logged with the file's path.
std::shared_ptr<AnimationClip> AnimationClip::load(std::string_view name, const std::filesystem::path& file) {
    auto doc = detail::readJsonAsset(file);
    if (!doc) return nullptr;
    std::string error;
    auto clip = fromJson(std::string(name), *doc, &error);
    if (!clip) Log::error(file.string() + ": " + error);
    return clip;
}

void AnimationClip::registerAssetKind() {
    AssetDatabase::registerKind(assetKind, [](std::string_view name) -> std::shared_ptr<Asset> {
        // The content path is looked up at each load, not at registration. The name carries no
        // extension: "door" reads assets/animations/door.json.
        return load(name, AssetDatabase::current().contentPath("assets/animations") / (std::string(name) + ".json"));
    });
}

}  // namespace engine
