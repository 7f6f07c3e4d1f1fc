#pragma once
// The states an animator moves between: each plays a clip at a speed; transitions go from one state (or
// from any state) to another when their conditions on the parameters hold and, if they have one, once
// the state has played to its exit time. Transitions are immediate (no blending).
// Names are resolved when a state, parameter or transition is added, so a typo fails there.
//
// Loaded by name from content/assets/animators/NAME.json (the format is in docs/engine-ui-input.md).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object/Object.h"

namespace engine {

class AnimationClip;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0;  // ints and bools as numbers
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
    int parameterIndex = -1;  // resolved when added
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // may be empty: a state that only waits
    float speed = 1;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;     // normalized time of the state (1 = the clip's end)
    bool canTransitionToSelf = false;  // an any-state transition into the current state restarts it
};

class AnimatorController : public Asset {
public:
    static constexpr const char* assetKind = "AnimatorController";

    explicit AnimatorController(std::string name = {});

    // Each throws std::invalid_argument on a duplicate or unknown name: controllers built in code are
    // programmer-made, and the JSON reader turns the message into a content error.
    int addState(std::string name, std::shared_ptr<AnimationClip> clip, float speed = 1);
    int addParameter(std::string name, AnimatorParameterType type, float defaultValue = 0);
    // `from` is a state name, or "" / "*" for any state. A transition needs a condition or an exit time.
    AnimatorTransition& addTransition(std::string_view from, std::string_view to,
                                      std::vector<AnimatorCondition> conditions = {},
                                      std::optional<float> exitTime = std::nullopt);
    void setDefaultState(std::string_view name);

    [[nodiscard]] int findState(std::string_view name) const;
    [[nodiscard]] int findParameter(std::string_view name) const;
    [[nodiscard]] const std::vector<AnimatorState>& states() const noexcept { return states_; }
    [[nodiscard]] const std::vector<AnimatorParameter>& parameters() const noexcept { return parameters_; }
    [[nodiscard]] const std::vector<AnimatorTransition>& transitions() const noexcept { return transitions_; }
    [[nodiscard]] int defaultState() const noexcept { return defaultState_; }

    // Reads the JSON form; clips are found by asset name. nullptr with a reason on a bad document.
    [[nodiscard]] static std::shared_ptr<AnimatorController> fromJson(std::string name, const nlohmann::json& doc,
                                                                      std::string* error);
    [[nodiscard]] static std::shared_ptr<AnimatorController> load(std::string_view name,
                                                                  const std::filesystem::path& file);
    static void registerAssetKind();

private:
    std::vector<AnimatorState> states_;
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorTransition> transitions_;
    int defaultState_ = 0;
};

}  // namespace engine
