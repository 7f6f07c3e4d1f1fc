#pragma once
// Runs the lifecycle callbacks in their order and keeps the list of behaviours the frame calls.
// Creation and enabled run when an object becomes active; destroys are queued and carried out at the end
// of the frame. Loops over the list walk the entries present when they began and skip removed ones.

#include <exception>
#include <vector>

#include "engine/object/Ref.h"

namespace engine {

class Behaviour;
class Component;
class GameObject;
class Object;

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

    [[nodiscard]] size_t behaviourCount() const;

private:
    void activate(GameObject& object);
    void deactivate(GameObject& object);
    void enable(Component& component);
    void disable(Component& component);
    void destroyComponentNow(Component& component);
    void destroyTree(GameObject& object);
    template <class F>
    void forEachBehaviour(F&& call);

    std::vector<Behaviour*> behaviours_;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    struct Delayed {
        Ref<Object> target;
        double due;
    };
    std::vector<Delayed> delayed_;
    int holes_ = 0;
};

// Reports an exception thrown by a callback as an error line and lets the frame go on.
void reportCallbackError(const Component* where, const char* callback, const std::exception_ptr& error);

}  // namespace engine
