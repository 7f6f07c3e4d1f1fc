#pragma once
// A component that the frame calls: start, frame update, physics step, late update, contacts;
// it owns timed routines and scheduled calls by name.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/frame/Routine.h"
#include "engine/object/Component.h"
#include "engine/reflect/Arg.h"

namespace engine {

class Behaviour : public Component {
public:
    // Starts a routine owned by this behaviour; it runs at once up to its first wait. Refused (logged)
    // when the object is inactive.
    template <class T>
    RoutineHandle startRoutine(Routine<T> routine);
    void stopRoutine(const RoutineHandle& handle);
    void stopAllRoutines();

    // Scheduled calls of a registered operation by name, on game time. They keep running while the object
    // is inactive and end when it is destroyed.
    void invoke(std::string_view operation, float delay, Arg arg = {});
    void invokeRepeating(std::string_view operation, float delay, float rate);
    void cancelInvoke();
    void cancelInvoke(std::string_view operation);
    [[nodiscard]] bool isInvoking(std::string_view operation) const;

protected:
    friend class Lifecycle;
    friend class PhysicsDispatch;
    friend class Animator;

    virtual void start() {}
    // The defaults take the behaviour off that frame list the first time they run, so a type without
    // the callback costs nothing from its second frame on.
    virtual void update();
    virtual void fixedUpdate();
    virtual void lateUpdate();
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerExit(Collider& other) {}
    virtual void onCollisionEnter(const Collision& collision) {}
    virtual void onCollisionExit(const Collision& collision) {}
    // The animator on this object asks where its character's limbs go (its IK pass), after the pose.
    virtual void onAnimatorIK(int layerIndex) {}

private:
    RoutineHandle startTopRoutine(std::coroutine_handle<> top, detail::RoutinePromiseBase* promise);

    bool started_ = false;
    bool listed_ = false;          // in the frame lists: started, active and enabled
    std::uint8_t lacks_ = 0;       // frame callbacks found to be the do-nothing defaults, one bit each
    int slots_[3] = {-1, -1, -1};  // index in each frame list, -1 when not in it
};

template <class T>
RoutineHandle Behaviour::startRoutine(Routine<T> routine) {
    auto h = routine.release();
    if (!h) return {};
    return startTopRoutine(h, &h.promise());
}

}  // namespace engine
