#pragma once
// Plays an animator controller on its object: the current state's clip is applied to the objects at its
// curves' paths each frame in the animation phase, transitions are taken when their conditions hold,
// and clip events call operations by name on this object's components (once each time playback passes
// them). Enabling the animator starts over from the default state with default parameters.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"

namespace engine {

template <class T>
class TypeBuilder;
class AnimatorController;
class AnimationClip;
struct AnimationCurve;
struct AnimatorTransition;

enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 2 };

// The limbs an IK pass can pin to a point: a driver's hands on the wheel, feet on the pedals.
enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
struct IKGoal {
    Vec3 position{0, 0, 0};  // world space
    Quat rotation{1, 0, 0, 0};
    float positionWeight = 0;  // 0 the animated pose, 1 pinned to the goal
    float rotationWeight = 0;
};

class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> controller;
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    static void reflect(TypeBuilder<Animator>& b);

    // Parameters; an unknown name is logged once and ignored (reads give the zero value).
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    void setBool(const std::string& name, bool value);
    [[nodiscard]] bool getBool(const std::string& name);
    void setFloat(const std::string& name, float value);
    [[nodiscard]] float getFloat(const std::string& name);
    void setInteger(const std::string& name, int value);
    [[nodiscard]] int getInteger(const std::string& name);

    // Jumps to a state; it is applied from the next animation phase.
    void play(const std::string& stateName) { play(stateName, 0); }
    void play(const std::string& stateName, float normalizedTime);
    [[nodiscard]] std::string currentStateName();
    [[nodiscard]] bool isInState(std::string_view name);
    // Time in the current state over its clip's length (1 = one pass of the clip).
    [[nodiscard]] float normalizedTime();

    // The animation phase: advances by this frame's time (scaled or unscaled by updateMode). With
    // `ikPass`, the behaviours on the object then set the limbs' goals (Behaviour::onAnimatorIK).
    void tick(float scaledDelta, float unscaledDelta);

    bool ikPass = false;
    void setIKPosition(AvatarIKGoal goal, const Vec3& position) { ik(goal).position = position; }
    void setIKRotation(AvatarIKGoal goal, const Quat& rotation) { ik(goal).rotation = rotation; }
    void setIKPositionWeight(AvatarIKGoal goal, float weight) { ik(goal).positionWeight = weight; }
    void setIKRotationWeight(AvatarIKGoal goal, float weight) { ik(goal).rotationWeight = weight; }
    // Where the last IK pass left a limb (what a skinned renderer bends the limb toward).
    [[nodiscard]] const IKGoal& ikGoal(AvatarIKGoal goal) const { return ik_[static_cast<int>(goal)]; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    struct Binding {
        const AnimationCurve* curve;
        Ref<GameObject> target;
    };

    // Starts over when the controller was swapped.
    bool ensureBound();
    int parameter(const std::string& name);
    void enterState(int state, double normalizedTime = 0);
    // Applies the pose at the state's time and fires the events passed since `from`.
    void evaluate(double from);
    void fireEvents(const AnimationClip& clip, double from, double to, bool includeFrom);
    [[nodiscard]] const AnimatorTransition* pickTransition() const;
    [[nodiscard]] double clipLength() const;
    void warnOnce(const std::string& text);

    std::shared_ptr<const AnimatorController> bound_;
    std::vector<float> parameters_;
    int state_ = -1;
    double stateTime_ = 0;  // seconds of clip time since the state began, not wrapped
    bool fresh_ = false;    // entered and not yet evaluated: events at the start time still fire
    unsigned stateEpoch_ = 0;
    std::vector<Binding> bindings_;
    std::set<std::string> warned_;
    IKGoal& ik(AvatarIKGoal goal) { return ik_[static_cast<int>(goal)]; }
    void runIKPass();
    void tickPose(float scaledDelta, float unscaledDelta);
    IKGoal ik_[4];
};

}  // namespace engine
