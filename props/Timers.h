#pragma once
// Scene props that hide, show or destroy objects on a timer or at a moment of their life.

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

// Hides its own object `waitTime` seconds after each enable.
class WaitAndDisable : public engine::Behaviour {
public:
    float waitTime = 3;
    static void reflect(engine::TypeBuilder<WaitAndDisable>& b);

protected:
    void onEnable() override;

private:
    engine::Routine<> HideLater();
};

// The same through a scheduled call of DisableThisObject.
class DisableAfterTime : public engine::Behaviour {
public:
    float waitTime = 0;
    static void reflect(engine::TypeBuilder<DisableAfterTime>& b);
    void DisableThisObject() { gameObject().setActive(false); }

protected:
    void onEnable() override { invoke("DisableThisObject", waitTime); }
};

// Hides its own object `time` seconds after its first frame.
class objfalse : public engine::Behaviour {
public:
    float time = 0;
    static void reflect(engine::TypeBuilder<objfalse>& b);
    void Hide() { gameObject().setActive(false); }

protected:
    void start() override { invoke("Hide", time); }
};

class panelfalse : public objfalse {
public:
    static void reflect(engine::TypeBuilder<panelfalse>& b);
};

// A hint for the first levels only: shown for `time` while few levels are unlocked, otherwise hidden at once.
class objfalse1 : public objfalse {
public:
    static void reflect(engine::TypeBuilder<objfalse1>& b);
    [[nodiscard]] static bool firstLevels();

protected:
    void start() override;
};

// Hidden on creation in the coins mode of game mode 2.
class disable : public engine::Behaviour {
protected:
    void awake() override;
};

// A close button that shows up late: hidden whenever this is enabled, shown `time` seconds later.
class crossbtnactive : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> cross;
    float time = 0;
    static void reflect(engine::TypeBuilder<crossbtnactive>& b);

protected:
    void onEnable() override;
    void start() override;

private:
    engine::Routine<> ShowLater();
    engine::RoutineHandle show_;
    bool started_ = false;
};

// Hides `hand` (a pointing hint) at the first press of the primary pointer.
class btndisactive : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> hand;
    bool once = false;  // set once the hint is gone
    static void reflect(engine::TypeBuilder<btndisactive>& b);

protected:
    void update() override;
};

class coldisable : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Player;
    static void reflect(engine::TypeBuilder<coldisable>& b);
    void Set();
    void Set1() { gameObject().setActive(false); }
};

// Called from animation events.
class DisableTargetObjectByAnimator : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> target;
    static void reflect(engine::TypeBuilder<DisableTargetObjectByAnimator>& b);
    void DisableObject() {
        if (target) target->setActive(false);
    }
    void EnableObject() {
        if (target) target->setActive(true);
    }
};

class DestroyGameObjectWithTime : public engine::Behaviour {
public:
    float waitTime = 0;
    static void reflect(engine::TypeBuilder<DestroyGameObjectWithTime>& b);

protected:
    void start() override;
};

// Destroyed `time` after its first frame; a body is blown away from a point 3 m along world +z.
class DestroyAfterTime : public engine::Behaviour {
public:
    float time = 0;
    std::vector<engine::Ref<engine::Collider>> carColliders;  // its own colliders, collected on the first frame
    static constexpr float kExplosionForce = 50;
    static constexpr float kExplosionRadius = 10;
    static void reflect(engine::TypeBuilder<DestroyAfterTime>& b);

protected:
    void start() override;
};

// Its object survives scene changes; a scene opened again does not add a second one of the same name.
class DontDestroyOnLoadInstance : public engine::Behaviour {
protected:
    void awake() override;
};

// An invisible marker: its renderer is hidden on the first frame.
class Waypoint : public engine::Behaviour {
protected:
    void start() override;
};

// Sets the animator trigger "Animate" after `waitTime`, then every `repeateTime`.
class WaitAndAnimate : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> _animator;
    float waitTime = 0;
    float repeateTime = 1;
    static void reflect(engine::TypeBuilder<WaitAndAnimate>& b);
    void Animate();

protected:
    void start() override;
};

}  // namespace game
