#include "engine/reflect/OperationList.h"

#include <algorithm>

#include "engine/frame/Lifecycle.h"
#include "engine/object/Component.h"

namespace engine {

void OperationList::invoke() const {
    // Copies: a call may change this list (a listener that removes itself).
    const auto calls = calls_;
    for (const auto& call : calls) {
        Object* target = call.target.get();
        if (!target || !call.operation) continue;
        try {
            call.operation->call(*target, call.arg);
        } catch (...) {
            reportCallbackError(dynamic_cast<Component*>(target), call.operation->name.c_str(), std::current_exception());
        }
    }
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
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void OperationList::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace engine
