/*
 * Runs a state machine whose states play clips. A tick advances the state's time, applies the
 * bound curves, fires the events passed on the way, then takes at most one transition. Most entry
 * points go through ensureBound first, which restarts the machine when the controller was swapped.
 * Event handlers can change the state, disable the animator or swap the controller in the middle
 * of a tick, so stateEpoch_ is compared around them to abandon work that belongs to the old state.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/AnimatorController.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// A clip shorter than this many cycles per frame is not looped event by event (it would never end).
constexpr double kMaxEventCyclesPerFrame = 1000;

// Parameters of every type are stored as floats, with bools and triggers as 0 or 1, so If and
// IfNot just test against zero.
bool conditionHolds(const AnimatorCondition& c, float value, AnimatorParameterType type) {
    switch (c.mode) {
        case ConditionMode::If: return value != 0;
        case ConditionMode::IfNot: return value == 0;
        case ConditionMode::Greater: return value > c.threshold;
        case ConditionMode::Less: return value < c.threshold;
        // Int parameters are rounded on both sides before comparing; other types need exact float
        // equality.
        case ConditionMode::Equals:
            return type == AnimatorParameterType::Int ? std::lround(value) == std::lround(c.threshold)
                                                      : value == c.threshold;
        case ConditionMode::NotEqual:
            return type == AnimatorParameterType::Int ? std::lround(value) != std::lround(c.threshold)
                                                      : value != c.threshold;
    }
    return false;
}

// A curve whose target lacks the needed UI component has no effect.
void apply(const AnimationCurve& curve, GameObject& o, float time) {
    const Vec4 v = curve.sample(time);
    switch (curve.property) {
        case CurveProperty::Position: o.transform().setLocalPosition(Vec3(v)); break;
        case CurveProperty::AnchoredPosition:
            if (auto* rt = o.getComponent<ui::RectTransform>()) rt->anchoredPosition = Vec2(v);
            break;
        case CurveProperty::Rotation: o.transform().setLocalEulerAngles(Vec3(v)); break;
        case CurveProperty::Scale: o.transform().setLocalScale(Vec3(v)); break;
        case CurveProperty::Active:
            // Set only on a change, so a steady curve does not call setActive every frame.
            if (o.activeSelf() != (v.x > 0.5f)) o.setActive(v.x > 0.5f);
            break;
        case CurveProperty::Color:
            if (auto* g = o.getComponent<ui::Graphic>()) g->color = {v.x, v.y, v.z, v.w};
            break;
        case CurveProperty::FillAmount:
            if (auto* image = o.getComponent<ui::Image>()) image->fillAmount = math::clamp01(v.x);
            break;
    }
}

}  // namespace

void Animator::reflect(TypeBuilder<Animator>& b) {
    b.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("ikPass", &Animator::ikPass)
        .field("updateMode", &Animator::updateMode)
        .op("SetTrigger", &Animator::setTrigger)
        .op("ResetTrigger", &Animator::resetTrigger)
        .op("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::play));
}

void Animator::onEnable() {
    Engine::current().animation().add(*this);
    // Clearing bound_ makes an unchanged controller look new to ensureBound, which then resets the
    // parameters and the state.
    bound_.reset();  // starts over from the default state
    ensureBound();
}

void Animator::onDisable() { Engine::current().animation().remove(*this); }

// True means there is a current state to play. A swapped controller is noticed by pointer at the
// next call, and values set for the previous one are lost.
bool Animator::ensureBound() {
    if (controller == bound_) return state_ >= 0;
    bound_ = controller;
    parameters_.clear();
    state_ = -1;
    // Bindings point into clips of the previous controller, which may have been released with it.
    bindings_.clear();
    if (!bound_ || bound_->states().empty()) return false;
    // Values follow the controller's parameter order, so one index serves both lists.
    for (const auto& p : bound_->parameters()) parameters_.push_back(p.defaultValue);
    enterState(bound_->defaultState());
    return true;
}

// The texts already logged are kept for the animator's lifetime, so enabling it again does not
// repeat them.
void Animator::warnOnce(const std::string& text) {
    if (warned_.insert(text).second) Log::warning(text);
}

// Binding comes first so that a value set just after assigning a controller is not wiped by the
// next tick. Returns -1 after a warning when there is nothing to address.
int Animator::parameter(const std::string& name) {
    ensureBound();
    if (!bound_) {
        warnOnce("animator on '" + gameObject().name() + "' has no controller");
        return -1;
    }
    const int index = bound_->findParameter(name);
    if (index < 0) warnOnce("animator on '" + gameObject().name() + "': parameter '" + name + "' does not exist");
    return index;
}

// The trigger stays set until a transition that has it as a condition is taken, it is reset, or
// the animator starts over.
void Animator::setTrigger(const std::string& name) {
    if (int i = parameter(name); i >= 0) parameters_[i] = 1;
}
void Animator::resetTrigger(const std::string& name) {
    if (int i = parameter(name); i >= 0) parameters_[i] = 0;
}
void Animator::setBool(const std::string& name, bool value) {
    if (int i = parameter(name); i >= 0) parameters_[i] = value ? 1.0f : 0.0f;
}
bool Animator::getBool(const std::string& name) {
    const int i = parameter(name);
    return i >= 0 && parameters_[i] != 0;
}
void Animator::setFloat(const std::string& name, float value) {
    if (int i = parameter(name); i >= 0) parameters_[i] = value;
}
float Animator::getFloat(const std::string& name) {
    const int i = parameter(name);
    return i >= 0 ? parameters_[i] : 0.0f;
}
void Animator::setInteger(const std::string& name, int value) {
    // A float holds whole numbers exactly up to 16777216; larger ones may be rounded.
    if (int i = parameter(name); i >= 0) parameters_[i] = static_cast<float>(value);
}
int Animator::getInteger(const std::string& name) {
    const int i = parameter(name);
    return i >= 0 ? static_cast<int>(std::lround(parameters_[i])) : 0;
}

// An unknown name leaves the current state running. Naming the current state restarts it, and a
// normalizedTime of 0.5 in a 4 s clip starts at 2 s.
void Animator::play(const std::string& stateName, float normalizedTime) {
    ensureBound();
    const int state = bound_ ? bound_->findState(stateName) : -1;
    if (state < 0) {
        warnOnce("animator on '" + gameObject().name() + "': no state '" + stateName + "'");
        return;
    }
    enterState(state, normalizedTime);
}

std::string Animator::currentStateName() {
    if (!ensureBound()) return {};
    return bound_->states()[state_].name;
}

bool Animator::isInState(std::string_view name) { return ensureBound() && bound_->states()[state_].name == name; }

// Needs a valid state_. Zero stands for both no clip and an empty one, and callers then count the
// state as one second long.
double Animator::clipLength() const {
    const auto& clip = bound_->states()[state_].clip;
    return clip ? clip->length : 0.0;
}

// Not wrapped for loops: 5 s into a 2 s clip gives 2.5.
float Animator::normalizedTime() {
    if (!ensureBound()) return 0;
    const double length = clipLength();
    // A state without a clip counts as one second long.
    return static_cast<float>(length > 0 ? stateTime_ / length : stateTime_);
}

void Animator::enterState(int state, double normalizedTime) {
    state_ = state;
    const double length = clipLength();
    stateTime_ = std::max(0.0, normalizedTime) * (length > 0 ? length : 1.0);
    fresh_ = true;
    // Counting entries, rather than comparing state numbers, also reveals that the same state was
    // entered again.
    ++stateEpoch_;
    // Paths are resolved once per entry, not every frame.
    bindings_.clear();
    const auto& clip = bound_->states()[state].clip;
    if (!clip) return;
    for (const AnimationCurve& curve : clip->curves) {
        GameObject* target = &gameObject();
        if (!curve.path.empty()) {
            Transform* found = transform().find(curve.path);
            target = found ? &found->gameObject() : nullptr;
        }
        if (!target) {
            // Only this curve is dropped. An object created at the path later is not picked up
            // until the state is entered again.
            warnOnce("animation '" + clip->assetName() + "' on '" + gameObject().name() + "': no object at path '" +
                     curve.path + "'");
            continue;
        }
        // The pointer leads into the clip's own `curves`, so that vector must not be changed while
        // the state plays.
        bindings_.push_back({&curve, Ref<GameObject>(target)});
    }
}

void Animator::runIKPass() {
    // Copy: a behaviour may add components.
    std::vector<Ref<Component>> targets;
    for (const auto& c : gameObject().components()) targets.emplace_back(c.get());
    for (auto& ref : targets) {
        // A component destroyed by an earlier callback leaves a null Ref, and the cast passes that
        // null on to the check below.
        auto* b = dynamic_cast<Behaviour*>(ref.get());
        if (!b || !b->isActiveAndEnabled()) continue;
        try {
            b->onAnimatorIK(0);
        } catch (...) {
            reportCallbackError(b, "onAnimatorIK", std::current_exception());
        }
    }
}

// The IK pass runs even when no controller is bound. The enabled check is repeated because an
// event in tickPose may have disabled the animator.
void Animator::tick(float scaledDelta, float unscaledDelta) {
    tickPose(scaledDelta, unscaledDelta);
    // After this frame's pose, the behaviours pin the limbs.
    if (ikPass && isActiveAndEnabled()) runIKPass();
}

void Animator::tickPose(float scaledDelta, float unscaledDelta) {
    if (!ensureBound()) return;
    const float dt = updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDelta : scaledDelta;
    const double from = stateTime_;
    // Negative speed plays backwards and stops at 0. Events do not fire on the way back, since
    // their window then ends before it starts.
    stateTime_ = std::max(0.0, stateTime_ + static_cast<double>(dt) * speed * bound_->states()[state_].speed);
    const unsigned epoch = stateEpoch_;
    evaluate(from);
    if (epoch != stateEpoch_ || !isActiveAndEnabled() || !ensureBound()) return;  // an event moved it on
    if (const AnimatorTransition* t = pickTransition()) {
        // Uses up only the triggers this transition asked for; others stay set for later ones.
        for (const AnimatorCondition& c : t->conditions) {
            if (bound_->parameters()[c.parameterIndex].type == AnimatorParameterType::Trigger)
                parameters_[c.parameterIndex] = 0;
        }
        enterState(t->to);
        // The new state begins at its start time, and time left over from the old state is not
        // carried across.
        evaluate(stateTime_);  // the new state's first pose, and its events at the start
    }
}

// The pose goes on before the events fire, so handlers see this frame's pose.
void Animator::evaluate(double from) {
    const std::shared_ptr<AnimationClip> clip = bound_->states()[state_].clip;  // kept alive through events
    // Taken before the clip check, so a state without a clip uses the flag up as well.
    const bool includeFrom = std::exchange(fresh_, false);
    if (!clip) return;
    const double length = clip->length;
    // With a 2 s clip and 5 s in the state, a loop samples at 1 s and a single pass holds its pose
    // at 2 s.
    const double at = length <= 0 ? 0 : clip->loop ? std::fmod(stateTime_, length) : std::min(stateTime_, length);
    for (const Binding& b : bindings_) {
        if (GameObject* target = b.target.get()) apply(*b.curve, *target, static_cast<float>(at));
    }
    fireEvents(*clip, from, stateTime_, includeFrom);
}

void Animator::fireEvents(const AnimationClip& clip, double from, double to, bool includeFrom) {
    if (clip.events.empty()) return;
    const unsigned epoch = stateEpoch_;
    const double length = clip.length;
    // The window leaves out `from` and includes `to`, so an event on the border of two frames
    // fires once. A freshly entered state includes `from` too, otherwise events at its start would
    // be missed.
    auto passed = [&](double t) { return (t > from || (includeFrom && t >= from)) && t <= to; };
    // Returns false once an event has moved the animator on: the rest of this pass no longer applies.
    auto fire = [&](size_t index) {
        const AnimationEvent e = clip.events[index];  // the call may change the clip
        if (!sendMessage(gameObject(), e.operation, e.arg)) {
            warnOnce("animation event '" + e.operation + "' of '" + clip.assetName() + "' has no receiver on '" +
                     gameObject().name() + "'");
        }
        return epoch == stateEpoch_ && isActiveAndEnabled();
    };
    if (!clip.loop || length <= 0) {
        for (size_t i = 0; i < clip.events.size(); ++i) {
            // An event placed beyond the clip's end is moved to the end, so it still fires.
            const double t = std::clamp(static_cast<double>(clip.events[i].time), 0.0, std::max(0.0, length));
            if (passed(t) && !fire(i)) return;
        }
        return;
    }
    // Events are laid out on the unwrapped time line. With a 2 s loop, an event at 0.5 s and a
    // step from 1.8 to 4.6, cycles 0 to 2 put it at 0.5, 2.5 and 4.5, and it fires for the last
    // two.
    const double first = std::floor(from / length);
    const double last = std::min(std::floor(to / length), first + kMaxEventCyclesPerFrame);
    for (double cycle = first; cycle <= last; ++cycle) {
        for (size_t i = 0; i < clip.events.size(); ++i) {
            const double t = cycle * length + std::clamp(static_cast<double>(clip.events[i].time), 0.0, length);
            if (passed(t) && !fire(i)) return;
        }
    }
}

// List order is priority within each group. A transition with neither exit time nor conditions is
// ready at once, since all_of holds for an empty list.
const AnimatorTransition* Animator::pickTransition() const {
    const double length = clipLength();
    const double normalized = length > 0 ? stateTime_ / length : stateTime_;
    auto ready = [&](const AnimatorTransition& t) {
        // Exit time counts whole passes: 1.5 on a looping 2 s clip is met 3 s after entry.
        if (t.exitTime && normalized < *t.exitTime) return false;
        return std::all_of(t.conditions.begin(), t.conditions.end(), [&](const AnimatorCondition& c) {
            return conditionHolds(c, parameters_[c.parameterIndex], bound_->parameters()[c.parameterIndex].type);
        });
    };
    // Transitions from any state come first.
    for (const AnimatorTransition& t : bound_->transitions()) {
        // Unless self transitions are allowed, a condition that keeps holding does not restart its
        // target state every frame.
        if (t.from == AnimatorTransition::kAnyState && (t.to != state_ || t.canTransitionToSelf) && ready(t)) return &t;
    }
    for (const AnimatorTransition& t : bound_->transitions()) {
        if (t.from == state_ && ready(t)) return &t;
    }
    return nullptr;
}

}  // namespace engine
