#pragma once
// Keyframed changes over time to objects at paths below the animator's object ("" is the object itself):
// position, rotation (Euler degrees), scale, active, and the colour and fill amount of a UI image. Keys
// are interpolated linearly (active steps). Events name an operation called on the animator's object
// each time playback passes their time.
//
// Loaded by name from content/assets/animations/NAME.json (the format is in docs/engine-ui-input.md).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math/Math.h"
#include "engine/object/Object.h"
#include "engine/reflect/Arg.h"

namespace engine {

enum class CurveProperty { Position, AnchoredPosition, Rotation, Scale, Active, Color, FillAmount };

[[nodiscard]] const char* curvePropertyName(CurveProperty property);

struct Keyframe {
    float time = 0;
    Vec4 value{0, 0, 0, 0};  // as many components as the property has: 3, 2, 3, 3, 1, 4, 1
};

struct AnimationCurve {
    std::string path;
    CurveProperty property = CurveProperty::Position;
    std::vector<Keyframe> keys;  // by time

    [[nodiscard]] Vec4 sample(float time) const;
};

struct AnimationEvent {
    float time = 0;
    std::string operation;
    Arg arg;
};

class AnimationClip : public Asset {
public:
    static constexpr const char* assetKind = "AnimationClip";

    float length = 1;  // seconds
    bool loop = false;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;  // by time

    explicit AnimationClip(std::string name = {}, float length = 1, bool loop = false);

    // Keys are sorted by time here, so they may be given in any order.
    AnimationCurve& addCurve(std::string path, CurveProperty property, std::vector<Keyframe> keys);
    void addEvent(float time, std::string operation, Arg arg = {});

    // Reads the JSON form; nullptr with a reason on a bad document.
    [[nodiscard]] static std::shared_ptr<AnimationClip> fromJson(std::string name, const nlohmann::json& doc,
                                                                 std::string* error);
    [[nodiscard]] static std::shared_ptr<AnimationClip> load(std::string_view name, const std::filesystem::path& file);
    static void registerAssetKind();
};

namespace detail {
// Reads a JSON asset file under the content folder; logs and returns nothing when missing or malformed.
std::optional<nlohmann::json> readJsonAsset(const std::filesystem::path& file);
}  // namespace detail

}  // namespace engine
