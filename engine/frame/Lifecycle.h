#pragma once
// Runs the lifecycle callbacks in their order and keeps the lists of behaviours the frame calls.
// Creation and enabled run when an object becomes active; destroys are queued and carried out at the end
// of the frame. Loops over a list walk the entries present when they began and skip removed ones.
//
// Each frame callback (physics step, update, late update) has its own list of started, enabled behaviours
// on active objects: a plain array of pointers walked front to back. A behaviour whose type leaves the
// callback to the do-nothing default leaves that list the first time the default runs, and stays out.

#include <array>
#include <cstdint>
#include <exception>
#include <vector>

#include "engine/object/Ref.h"

namespace engine {

class Behaviour;
class Component;
class GameObject;
class Object;

enum class FrameCallback : std::uint8_t { FixedUpdate, Update, LateUpdate };

class Lifecycle {
public:
    Lifecycle() = default;
    Lifecycle(const Lifecycle&) = delete;
    Lifecycle& operator=(const Lifecycle&) = delete;

    // Called when the object's active-in-hierarchy state may have changed (setActive, attach, reparent).
    void refreshActive(GameObject& object);
    void componentAdded(Component& component);
    void setEnabled(Component& component, bool enabled);

    void queueDestroy(GameObject& object);
    void queueDestroy(Component& component);
    // Destroy after a delay in game time (a scene object or a component).
    void queueDestroyAt(Object& target, double due);
    void runDelayedDestroys(double now);
    // Carries out the queued destroys (and those queued by onDestroy callbacks).
    void flushDestroys();
    // Destroys at once: the scene manager's unloads and engine teardown.
    void destroyNow(GameObject& object);

    // Frame phases.
    void runStarts();
    void runFixedUpdates();
    void runUpdates();
    void runLateUpdates();
    void compact();

    // Enabled behaviours on active objects, started or not.
    [[nodiscard]] size_t behaviourCount() const noexcept { return registeredBehaviours_; }
    // Behaviours the frame calls for that callback.
    [[nodiscard]] size_t callCount(FrameCallback which) const noexcept;
    // The default callback ran: the behaviour does without it.
    void dropCallback(Behaviour& behaviour, FrameCallback which);

private:
    void activate(GameObject& object);
    void deactivate(GameObject& object);
    void enable(Component& component);
    void disable(Component& component);
    void destroyComponentNow(Component& component);
    void destroyTree(GameObject& object);
    void list(Behaviour& behaviour);
    void unlist(Behaviour& behaviour);
    template <class F>
    void runList(FrameCallback which, F&& call);

    struct CallList {
        std::vector<Behaviour*> entries;  // nullptr where one left during the frame, until compact()
        int holes = 0;
    };
    std::array<CallList, 3> lists_;
    size_t registeredBehaviours_ = 0;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    struct Delayed {
        Ref<Object> target;
        double due;
    };
    std::vector<Delayed> delayed_;
};

// Reports an exception thrown by a callback as an error line and lets the frame go on.
void reportCallbackError(const Component* where, const char* callback, const std::exception_ptr& error);

}  // namespace engine
