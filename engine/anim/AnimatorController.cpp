/*
 * Builds an animator's tables of states, parameters and transitions, turning names into vector
 * indices as each entry is added. load reads a file and hands the document to fromJson, which goes
 * through the same add calls as controllers built in code, so both routes meet the same checks. A
 * failed check throws std::invalid_argument; fromJson catches it and returns null with the
 * message, which load logs. Because a transition looks its names up at once, states and parameters
 * have to be added before the transitions that mention them.
 */
#include "engine/anim/AnimatorController.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationClip.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"

namespace engine {
namespace {

// The match is exact, case included. An unknown word gives nullopt, which fromJson turns into an
// error naming the parameter.
std::optional<AnimatorParameterType> parameterType(std::string_view name) {
    if (name == "float") return AnimatorParameterType::Float;
    if (name == "int") return AnimatorParameterType::Int;
    if (name == "bool") return AnimatorParameterType::Bool;
    if (name == "trigger") return AnimatorParameterType::Trigger;
    return std::nullopt;
}

std::optional<ConditionMode> conditionMode(std::string_view name) {
    if (name == "if") return ConditionMode::If;
    if (name == "ifNot") return ConditionMode::IfNot;
    if (name == "greater") return ConditionMode::Greater;
    if (name == "less") return ConditionMode::Less;
    if (name == "equals") return ConditionMode::Equals;
    if (name == "notEqual") return ConditionMode::NotEqual;
    return std::nullopt;
}

// A missing key and a value that is not a string both come back as an empty string. Callers rely
// on that: an empty type or mode matches nothing and is reported, while an empty "from" means any
// state.
std::string text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a missing key gives the fallback. A key that is there with the wrong type throws, so
// "speed": "2" is an error instead of quietly playing at 1. Booleans become 1 or 0 because
// parameter defaults are kept as floats.
float number(const nlohmann::json& object, const char* key, float fallback) {
    if (auto it = object.find(key); it != object.end()) {
        if (it->is_boolean()) return it->get<bool>() ? 1.0f : 0.0f;
        if (it->is_number()) return it->get<float>();
        throw std::invalid_argument(std::string("\"") + key + "\" must be a number");
    }
    return fallback;
}

}  // namespace

AnimatorController::AnimatorController(std::string name) { setAssetName(std::move(name)); }

// Returns the new state's index. States are only ever appended, so an index stored in a transition
// or as the default keeps pointing at the same state. The duplicate check has to run before the
// name is moved into the vector.
int AnimatorController::addState(std::string name, std::shared_ptr<AnimationClip> clip, float speed) {
    if (findState(name) >= 0) throw std::invalid_argument("two states named '" + name + "'");
    states_.push_back({std::move(name), std::move(clip), speed});
    return static_cast<int>(states_.size()) - 1;
}

int AnimatorController::addParameter(std::string name, AnimatorParameterType type, float defaultValue) {
    if (findParameter(name) >= 0) throw std::invalid_argument("two parameters named '" + name + "'");
    parameters_.push_back({std::move(name), type, defaultValue});
    return static_cast<int>(parameters_.size()) - 1;
}

// Every lookup is done before the push_back, so a throw leaves the controller as it was. The
// returned reference points into transitions_, and a later addTransition may reallocate that
// vector, so finish with the reference before adding another.
AnimatorTransition& AnimatorController::addTransition(std::string_view from, std::string_view to,
                                                      std::vector<AnimatorCondition> conditions,
                                                      std::optional<float> exitTime) {
    AnimatorTransition t;
    // kAnyState and findState's "not found" are both -1, so the any-state spellings must be picked
    // out before the lookup; otherwise they would be taken for an unknown state.
    if (!from.empty() && from != "*") {
        t.from = findState(from);
        if (t.from < 0) throw std::invalid_argument("transition from unknown state '" + std::string(from) + "'");
    }
    t.to = findState(to);
    if (t.to < 0) throw std::invalid_argument("transition to unknown state '" + std::string(to) + "'");
    for (AnimatorCondition& c : conditions) {
        // Overwrites whatever index the caller put in the condition; the name decides.
        c.parameterIndex = findParameter(c.parameter);
        if (c.parameterIndex < 0) throw std::invalid_argument("condition on unknown parameter '" + c.parameter + "'");
    }
    // It would fire every frame.
    if (conditions.empty() && !exitTime) {
        throw std::invalid_argument("transition to '" + std::string(to) + "' needs a condition or an exit time");
    }
    t.conditions = std::move(conditions);
    t.exitTime = exitTime;
    transitions_.push_back(std::move(t));
    return transitions_.back();
}

// Until this is called the default index is 0, the first state added.
void AnimatorController::setDefaultState(std::string_view name) {
    const int index = findState(name);
    if (index < 0) throw std::invalid_argument("default state '" + std::string(name) + "' is not a state");
    defaultState_ = index;
}

// A linear search that gives -1 when nothing matches. addState refuses duplicates, so at most one
// state can match.
int AnimatorController::findState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::findParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::fromJson(std::string name, const nlohmann::json& doc,
                                                                 std::string* error) {
    auto controller = std::make_shared<AnimatorController>(std::move(name));
    // One try block covers the whole read. A failure halfway drops the partly filled controller,
    // so callers get a complete one or null.
    try {
        if (!doc.is_object()) throw std::invalid_argument("expected an object");
        for (const auto& p : doc.value("parameters", nlohmann::json::array())) {
            const auto type = parameterType(text(p, "type"));
            if (!type)
                throw std::invalid_argument("parameter '" + text(p, "name") + "': type is float, int, bool or trigger");
            controller->addParameter(text(p, "name"), *type, number(p, "default", 0));
        }
        // A missing "states" key is read as an empty array, so the one test below rejects absent,
        // empty and non-array values alike.
        const auto states = doc.value("states", nlohmann::json::array());
        if (!states.is_array() || states.empty()) throw std::invalid_argument("needs at least one state");
        for (const auto& s : states) {
            std::shared_ptr<AnimationClip> clip;
            // No clip name leaves the pointer null, which is a valid waiting state; a name the
            // database cannot find is an error.
            if (const std::string clipName = text(s, "clip"); !clipName.empty()) {
                clip = AssetDatabase::current().get<AnimationClip>(clipName);
                if (!clip)
                    throw std::invalid_argument("state '" + text(s, "name") + "': unknown AnimationClip '" + clipName +
                                                "'");
            }
            controller->addState(text(s, "name"), std::move(clip), number(s, "speed", 1));
        }
        // Has to come after the states are added, since the name is looked up in them.
        if (doc.contains("defaultState")) controller->setDefaultState(text(doc, "defaultState"));
        for (const auto& t : doc.value("transitions", nlohmann::json::array())) {
            std::vector<AnimatorCondition> conditions;
            for (const auto& c : t.value("conditions", nlohmann::json::array())) {
                const auto mode = conditionMode(text(c, "mode"));
                if (!mode)
                    throw std::invalid_argument("condition on '" + text(c, "parameter") +
                                                "': mode is if, ifNot, greater, less, equals or notEqual");
                conditions.push_back({text(c, "parameter"), *mode, number(c, "threshold", 0)});
            }
            std::optional<float> exitTime;
            // The key is tested first so that a missing exit time stays nullopt, which differs
            // from an exit time of 0. A transition with neither this nor conditions is then
            // refused by addTransition.
            if (t.contains("exitTime")) exitTime = number(t, "exitTime", 1);
            AnimatorTransition& added =
                controller->addTransition(text(t, "from"), text(t, "to"), std::move(conditions), exitTime);
            // The reference is used straight away, before the next turn of the loop can grow the
            // vector.
            added.canTransitionToSelf = t.value("canTransitionToSelf", false);
        }
    } catch (const std::exception& e) {  // ours, and nlohmann's type errors on odd values
        if (error) *error = e.what();
        return nullptr;
    }
    return controller;
}

// Returns null both when the file gives no document and when the document is refused; only the
// second case is logged here.
std::shared_ptr<AnimatorController> AnimatorController::load(std::string_view name, const std::filesystem::path& file) {
    auto doc = detail::readJsonAsset(file);
    if (!doc) return nullptr;
    std::string error;
    auto controller = fromJson(std::string(name), *doc, &error);
    if (!controller) Log::error(file.string() + ": " + error);
    return controller;
}

void AnimatorController::registerAssetKind() {
    // An asset named "hero" is read from assets/animators/hero.json. The current database is asked
    // for on each load, not once at registration.
    AssetDatabase::registerKind(assetKind, [](std::string_view name) -> std::shared_ptr<Asset> {
        return load(name, AssetDatabase::current().contentPath("assets/animators") / (std::string(name) + ".json"));
    });
}

}  // namespace engine
