#pragma once
// A list of operations bound in content (target, operation, argument), plus listeners added in code.
// Buttons' clicks, event-channel responses and event triggers run one of these.

#include <functional>
#include <vector>

#include "engine/object/Object.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

class OperationList {
public:
    struct Call {
        Ref<Object> target;  // a component, or a scene object for its own operations
        const OperationInfo* operation = nullptr;
        Arg arg;
        // Set instead of `target` for a call on a scene's single instance of a type ("@GameManager" in
        // content): the first active component of the type in the open scenes, found at each call, so that
        // a template or an environment scene can reach the gameplay scene's run controller.
        const TypeInfo* sceneInstance = nullptr;
    };

    // Runs the bound calls in order, then the code listeners in order. A call whose target is gone is
    // skipped; an exception in one is logged and the rest still run.
    void invoke() const;

    void addCall(Call call) { calls_.push_back(std::move(call)); }
    [[nodiscard]] const std::vector<Call>& calls() const noexcept { return calls_; }

    int addListener(std::function<void()> listener);
    void removeListener(int id);
    void removeAllListeners() { listeners_.clear(); }
    [[nodiscard]] size_t listenerCount() const noexcept { return listeners_.size(); }

private:
    std::vector<Call> calls_;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
