/*
 * Resolves and runs bound calls, then code listeners. A receiver comes either from the reference
 * held in the call or from a search of the loaded scenes. Exceptions go to reportCallbackError, so
 * one failing entry does not stop the next.
 */
#include "engine/reflect/OperationList.h"

#include <algorithm>

#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {
// Depth first, parent before children. An inactive object ends the search of its whole subtree.
Component* firstActive(const GameObject& o, const TypeInfo& type) {
    if (!o.activeInHierarchy()) return nullptr;
    if (Component* c = o.getComponent(type)) return c;
    for (int i = 0; i < o.transform().childCount(); ++i) {
        if (Component* c = firstActive(o.transform().child(i).gameObject(), type)) return c;
    }
    return nullptr;
}

Component* sceneInstanceOf(const TypeInfo& type) {
    if (!Engine::tryCurrent()) return nullptr;
    for (Scene* scene : Engine::current().scenes().allScenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) {
            if (Component* c = firstActive(*root, type)) return c;
        }
    }
    return nullptr;
}
}  // namespace

void OperationList::invoke() const {
    // Copies: a call may change this list (a listener that removes itself).
    const auto calls = calls_;
    for (const auto& call : calls) {
        // Resolved just before the call, so an earlier call in the list can activate or destroy
        // this receiver.
        Object* target = call.sceneInstance ? sceneInstanceOf(*call.sceneInstance) : call.target.get();
        if (!target || !call.operation) continue;
        try {
            call.operation->call(*target, call.arg);
        } catch (...) {
            // The cast gives null when the receiver is a scene object and not a component.
            reportCallbackError(dynamic_cast<Component*>(target), call.operation->name.c_str(),
                                std::current_exception());
        }
    }
    // Copied after the bound calls, so a listener they add still runs this time; one added by a
    // listener waits for the next invoke.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        try {
            listener();
        } catch (...) {
            reportCallbackError(nullptr, "listener", std::current_exception());
        }
    }
}

int OperationList::addListener(std::function<void()> listener) {
    // Ids are not reused after removal, so removing an old id twice does nothing.
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void OperationList::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace engine
