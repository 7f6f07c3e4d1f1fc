/*
 * Carries components from awake and onEnable through start and the frame callbacks to onDisable
 * and onDestroy, with flags on objects and components telling which step comes next. Enabling a
 * behaviour puts it in pendingStart_ until runStarts() moves it into the frame lists; one that
 * started earlier goes straight back to them. Leaving a list only blanks the slot, and compact()
 * closes the gaps later. Callbacks can re-enter this code, so flags are set before a callback runs
 * and tested again after it.
 */
#include "engine/frame/Lifecycle.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/RoutineScheduler.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/HierarchyVersion.h"
#include "engine/scene/Scene.h"

namespace engine {

void reportCallbackError(const Component* where, const char* callback, const std::exception_ptr& error) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string who = where ? where->typeName() : std::string("routine");
    if (where) who += " on '" + where->gameObject().name() + "'";
    Log::error(who + " " + callback + ": " + what);
}

namespace {

template <class F>
void guarded(Component& c, const char* callback, F&& f) {
    // A throw ends just this one callback, and the flags set before it stay set: a component whose
    // awake() threw counts as awoken and can still be enabled.
    try {
        f();
    } catch (...) {
        reportCallbackError(&c, callback, std::current_exception());
    }
}

// A root has no parent to ask, so it counts as active once its scene is loaded; without a scene it
// stays inactive.
bool parentActive(const GameObject& object) {
    const Transform* parent = object.transform().parent();
    if (parent) return parent->gameObject().activeInHierarchy();
    return object.scene() && object.scene()->isLoaded();
}

}  // namespace

void Lifecycle::refreshActive(GameObject& object) {
    bool want = object.activeSelf_ && parentActive(object);
    if (want == object.activeInHierarchy_) return;
    if (want)
        activate(object);
    else
        deactivate(object);
}

void Lifecycle::activate(GameObject& object) {
    // Set before the callbacks, so a component added during awake() is woken by componentAdded();
    // the loop then reaches it, finds awoken_ and registered_ set, and passes over it.
    object.activeInHierarchy_ = true;
    hierarchyChanged();
    // Index loop: callbacks may add components to this object.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        if (!object.activeInHierarchy_) return;
        Component& c = *object.components_[i];
        if (c.destroyQueued_) continue;
        if (!c.awoken_) {
            c.awoken_ = true;
            guarded(c, "awake", [&] { c.awake(); });
        }
        // Tested anew because awake() may have disabled the component, deactivated the object, or
        // already enabled it through setEnabled().
        if (c.enabled_ && !c.registered_ && object.activeInHierarchy_) enable(c);
    }
    // The children are copied as Refs since callbacks may reparent or destroy them while the loop
    // runs; a destroyed child reads as null and one moved elsewhere is left alone.
    std::vector<Ref<GameObject>> children;
    for (auto& child : object.transform_->children_) children.emplace_back(child.get());
    for (auto& ref : children) {
        GameObject* child = ref.get();
        if (!child || !object.activeInHierarchy_) continue;
        if (child->transform().parent() != object.transform_) continue;
        refreshActive(*child);
    }
}

void Lifecycle::deactivate(GameObject& object) {
    object.activeInHierarchy_ = false;
    hierarchyChanged();
    auto& scheduler = Engine::current().routines();
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.registered_) disable(c);
        // Runs for disabled behaviours too: disabling alone leaves their routines going, so
        // registered_ cannot be the test here.
        if (auto* b = c.as<Behaviour>()) scheduler.stopOwnedBy(*b);
    }
    std::vector<Ref<GameObject>> children;
    for (auto& child : object.transform_->children_) children.emplace_back(child.get());
    for (auto& ref : children) {
        GameObject* child = ref.get();
        if (child && child->activeInHierarchy_ && child->transform().parent() == object.transform_) {
            deactivate(*child);
        }
    }
}

void Lifecycle::enable(Component& c) {
    c.registered_ = true;
    hierarchyChanged();
    if (auto* b = c.as<Behaviour>()) {
        ++registeredBehaviours_;
        if (b->started_)
            list(*b);
        else
            pendingStart_.emplace_back(b);
    }
    guarded(c, "onEnable", [&] { c.onEnable(); });
}

void Lifecycle::disable(Component& c) {
    c.registered_ = false;
    hierarchyChanged();
    if (auto* b = c.as<Behaviour>()) {
        --registeredBehaviours_;
        // A behaviour still waiting to start keeps its pendingStart_ entry, and runStarts() drops
        // it if it is still off. Switched off and on before then, it is queued twice, and started_
        // stops the second start.
        unlist(*b);
    }
    guarded(c, "onDisable", [&] { c.onDisable(); });
}

void Lifecycle::list(Behaviour& b) {
    if (b.listed_) return;
    b.listed_ = true;
    for (size_t i = 0; i < lists_.size(); ++i) {
        // Bit i of lacks_ matches list i: with lacks_ at 2, bit 1 is set, so the behaviour joins
        // FixedUpdate (0) and LateUpdate (2) but not Update (1).
        if (b.lacks_ & (1u << i)) continue;
        b.slots_[i] = static_cast<int>(lists_[i].entries.size());
        lists_[i].entries.push_back(&b);
    }
}

// Blanks the slot instead of erasing it, because runList() may be walking the list and the slots_
// of other behaviours are positions in it. The entries are raw pointers, so a listed behaviour has
// to come through here before it is freed.
void Lifecycle::unlist(Behaviour& b) {
    b.listed_ = false;
    for (size_t i = 0; i < lists_.size(); ++i) {
        if (b.slots_[i] < 0) continue;
        lists_[i].entries[static_cast<size_t>(b.slots_[i])] = nullptr;
        b.slots_[i] = -1;
        ++lists_[i].holes;
    }
}

// The lacks_ bit outlives the removal, so list() leaves the behaviour out even after it is
// disabled and enabled again.
void Lifecycle::dropCallback(Behaviour& b, FrameCallback which) {
    const auto i = static_cast<size_t>(which);
    b.lacks_ |= static_cast<std::uint8_t>(1u << i);
    if (b.slots_[i] < 0) return;
    lists_[i].entries[static_cast<size_t>(b.slots_[i])] = nullptr;
    b.slots_[i] = -1;
    ++lists_[i].holes;
}

size_t Lifecycle::callCount(FrameCallback which) const noexcept {
    const CallList& l = lists_[static_cast<size_t>(which)];
    return l.entries.size() - static_cast<size_t>(l.holes);
}

void Lifecycle::componentAdded(Component& c) {
    GameObject& object = c.gameObject();
    if (!object.activeInHierarchy_) return;
    c.awoken_ = true;
    guarded(c, "awake", [&] { c.awake(); });
    if (c.enabled_ && !c.registered_ && object.activeInHierarchy_ && !c.destroyQueued_) enable(c);
}

void Lifecycle::setEnabled(Component& c, bool enabled) {
    c.enabled_ = enabled;
    GameObject& object = c.gameObject();
    if (!object.activeInHierarchy_ || c.destroyQueued_) return;
    if (enabled && !c.registered_) {
        if (!c.awoken_) {
            c.awoken_ = true;
            guarded(c, "awake", [&] { c.awake(); });
        }
        if (c.enabled_ && object.activeInHierarchy_) enable(c);
    } else if (!enabled && c.registered_) {
        disable(c);
    }
}

void Lifecycle::queueDestroy(GameObject& object) {
    if (object.destroyQueued_ || !object.scene_) return;
    object.destroyQueued_ = true;
    destroyObjects_.emplace_back(&object);
}

void Lifecycle::queueDestroy(Component& c) {
    if (c.destroyQueued_) return;
    if (c.as<Transform>()) {
        Log::error("a Transform cannot be destroyed on its own; destroy its object instead");
        return;
    }
    c.destroyQueued_ = true;
    hierarchyChanged();  // lookups by type no longer see it
    destroyComponents_.emplace_back(&c);
}

void Lifecycle::queueDestroyAt(Object& target, double due) { delayed_.push_back({Ref<Object>(&target), due}); }

void Lifecycle::runDelayedDestroys(double now) {
    for (size_t i = 0; i < delayed_.size();) {
        // An entry leaves once its time has come or its target has died: at now = 3, one due at 3
        // goes and one due at 3.5 stays. For a dead target both casts below give null, so it is
        // merely erased.
        if (delayed_[i].due > now && delayed_[i].target) {
            ++i;
            continue;
        }
        Object* target = delayed_[i].target.get();
        delayed_.erase(delayed_.begin() + static_cast<long>(i));
        if (auto* object = dynamic_cast<GameObject*>(target))
            queueDestroy(*object);
        else if (auto* c = dynamic_cast<Component*>(target))
            queueDestroy(*c);
    }
}

void Lifecycle::flushDestroys() {
    // The queues are moved out before they are walked, since onDestroy() may queue more and
    // growing the vector would upset the loop. The outer loop goes round until nothing is left.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        auto components = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& ref : components) {
            if (Component* c = ref.get()) destroyComponentNow(*c);
        }
        auto objects = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& ref : objects) {
            if (GameObject* o = ref.get()) destroyNow(*o);
        }
    }
}

// Runs callbacks only, parents before children; the memory goes in destroyNow(). Components that
// never awoke get no onDestroy(), and clearing awoken_ keeps it from running twice.
void Lifecycle::destroyTree(GameObject& object) {
    auto& scheduler = Engine::current().routines();
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (auto* b = c.as<Behaviour>()) scheduler.stopOwnedBy(*b);
        if (c.awoken_) {
            c.awoken_ = false;
            guarded(c, "onDestroy", [&] { c.onDestroy(); });
        }
    }
    std::vector<Ref<GameObject>> children;
    for (auto& child : object.transform_->children_) children.emplace_back(child.get());
    for (auto& ref : children) {
        if (GameObject* child = ref.get()) destroyTree(*child);
    }
}

void Lifecycle::destroyNow(GameObject& object) {
    // A callback below may itself destroy this object, so the Ref is checked after each round of
    // them before the object is touched again.
    Ref<GameObject> self(&object);
    object.destroyQueued_ = true;
    if (object.activeInHierarchy_) deactivate(object);
    if (!self) return;
    destroyTree(object);
    if (!self) return;
    Scene* scene = object.scene_;
    Transform* parent = object.transform_->parent_;
    if (!scene) return;
    auto& list = parent ? parent->children_ : scene->roots_;
    // Searched from the back: closing a scene destroys its roots last first, so each is found at once
    // and closing stays linear in the number of roots.
    auto found = std::find_if(list.rbegin(), list.rend(), [&](const auto& p) { return p.get() == &object; });
    if (found == list.rend()) return;
    // base() of a reverse iterator points one past the element it refers to, hence the step first:
    // for the last of 4 roots, found.base() is index 4 and next(found).base() is 3.
    auto it = std::next(found).base();
    std::unique_ptr<GameObject> owned = std::move(*it);
    list.erase(it);
    owned.reset();  // every handle to the subtree is empty from here on
}

void Lifecycle::destroyComponentNow(Component& c) {
    GameObject& object = c.gameObject();
    if (c.registered_) disable(c);
    if (auto* b = c.as<Behaviour>()) Engine::current().routines().stopOwnedBy(*b);
    if (c.awoken_) {
        c.awoken_ = false;
        guarded(c, "onDestroy", [&] { c.onDestroy(); });
    }
    auto& list = object.components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
    hierarchyChanged();
}

void Lifecycle::runStarts() {
    while (!pendingStart_.empty()) {
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (auto& ref : batch) {
            Behaviour* b = ref.get();
            if (!b || !b->registered_ || b->started_) continue;
            // Set before start() so that switching off and on inside it leads enable() to list the
            // behaviour, not to queue it for another start.
            b->started_ = true;
            guarded(*b, "start", [&] { b->start(); });
            // start() may have switched it off, or off and on again (which listed it already).
            if (b->registered_) list(*b);
        }
    }
}

template <class F>
void Lifecycle::runList(FrameCallback which, F&& call) {
    const std::vector<Behaviour*>& entries = lists_[static_cast<size_t>(which)].entries;
    // Entries added by the callbacks wait for the next pass; the vector may grow, so index it afresh.
    const size_t count = entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (Behaviour* b = entries[i]) call(*b);
    }
}

void Lifecycle::runFixedUpdates() {
    runList(FrameCallback::FixedUpdate, [](Behaviour& b) { guarded(b, "fixedUpdate", [&] { b.fixedUpdate(); }); });
}

void Lifecycle::runUpdates() {
    runList(FrameCallback::Update, [](Behaviour& b) { guarded(b, "update", [&] { b.update(); }); });
}

void Lifecycle::runLateUpdates() {
    runList(FrameCallback::LateUpdate, [](Behaviour& b) { guarded(b, "lateUpdate", [&] { b.lateUpdate(); }); });
}

// Moves the live entries down in order and renews their slots_: [A, null, B] becomes [A, B], with
// B's slot going from 2 to 1. It must not run inside runList(), whose index and count assume
// entries stay put.
void Lifecycle::compact() {
    for (size_t i = 0; i < lists_.size(); ++i) {
        CallList& l = lists_[i];
        if (l.holes == 0) continue;
        size_t out = 0;
        for (Behaviour* b : l.entries) {
            if (!b) continue;
            b->slots_[i] = static_cast<int>(out);
            l.entries[out++] = b;
        }
        l.entries.resize(out);
        l.holes = 0;
    }
}

}  // namespace engine
