#pragma once
// The action camera of a dramatic moment: enabled by a scene event, it leaves its parent, turns toward the
// registry's action-camera target, closes in on it in slow motion and holds the action-mode flag until its
// timer, a lost target or a disable switches it off. AssignPlayerToActionCamera points a look-at
// constraint at the player vehicle instead.

#include "engine/frame/Routine.h"
#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "platform/camera/LookAtConstraint.h"

namespace game {

class LookAtActionCameraToTargetedObject : public engine::Behaviour {
public:
    float actionCameraTime = 3;    // seconds on after the timer is started
    float distanceWithTarget = 6;  // closes in only while farther than this
    float speed = 5;               // turning blend per second
    float moveSpeed = 10;          // closing blend per second
    engine::Ref<engine::Camera> _camera;
    engine::RoutineHandle disableCoroutinePointer;
    engine::Ref<engine::Transform> initialParent;
    engine::Vec3 initialPosition{0};
    // Where the approach aims, from the target: above it and off to the side, never the target itself.
    static constexpr engine::Vec3 kApproachOffset{5, 5, 5};

    static void reflect(engine::TypeBuilder<LookAtActionCameraToTargetedObject>& b);

    [[nodiscard]] engine::GameObject* Target() const;
    [[nodiscard]] bool IsInActionMode() const;
    void IsInActionMode(bool on) const;
    void CheckForCoroutineStack();

protected:
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

private:
    engine::Routine<> DisableAfter();
    void switchOff();
    bool detached_ = false;  // left initialParent when enabled and not back under it yet
};

class AssignPlayerToActionCamera : public engine::Behaviour {
public:
    engine::Ref<platform::LookAtConstraint> lookAtConstraint;
    static void reflect(engine::TypeBuilder<AssignPlayerToActionCamera>& b);

protected:
    void awake() override;
    void onEnable() override;
};

}  // namespace game
