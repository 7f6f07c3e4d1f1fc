/*
 * Passes routines and by-name calls to the engine's RoutineScheduler with this behaviour as owner,
 * so they can be stopped per owner. Names are looked up in the registered type first, so an
 * unknown one is logged and nothing is scheduled. The default frame callbacks go to Lifecycle
 * instead.
 */
#include "engine/object/Behaviour.h"

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/frame/RoutineScheduler.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

// An override must not call these base versions, since that would drop the callback it implements.
void Behaviour::update() { Engine::current().lifecycle().dropCallback(*this, FrameCallback::Update); }
void Behaviour::fixedUpdate() { Engine::current().lifecycle().dropCallback(*this, FrameCallback::FixedUpdate); }
void Behaviour::lateUpdate() { Engine::current().lifecycle().dropCallback(*this, FrameCallback::LateUpdate); }

RoutineHandle Behaviour::startTopRoutine(std::coroutine_handle<> top, detail::RoutinePromiseBase* promise) {
    if (!gameObject().activeInHierarchy()) {
        Log::error("Coroutine couldn't be started because the game object '" + gameObject().name() + "' is inactive!");
        // startRoutine has already released the frame from its Routine, so it would leak if not
        // destroyed here.
        top.destroy();
        return {};
    }
    return Engine::current().routines().start(this, top, promise);
}

void Behaviour::stopRoutine(const RoutineHandle& handle) { handle.stop(); }

void Behaviour::stopAllRoutines() { Engine::current().routines().stopOwnedBy(*this); }

namespace {
const OperationInfo* findOperation(const Behaviour& b, std::string_view name) {
    const OperationInfo* op = b.typeInfo() ? b.typeInfo()->findOperation(name) : nullptr;
    if (!op) Log::error("Trying to Invoke method: " + b.typeName() + "." + std::string(name) + " couldn't be called.");
    return op;
}
}  // namespace

void Behaviour::invoke(std::string_view operation, float delay, Arg arg) {
    if (const OperationInfo* op = findOperation(*this, operation)) {
        // The due time is absolute: at game time 12.5, a delay of 2 gives 14.5. The interval 0
        // means a single call.
        Engine::current().routines().schedule(*this, *op, std::string(operation), Time::timeAsDouble() + delay, 0,
                                              std::move(arg));
    }
}

void Behaviour::invokeRepeating(std::string_view operation, float delay, float rate) {
    if (const OperationInfo* op = findOperation(*this, operation)) {
        // The lower bound keeps a rate of 0 from being scheduled as a single call.
        Engine::current().routines().schedule(*this, *op, std::string(operation), Time::timeAsDouble() + delay,
                                              std::max(rate, Time::kMinFixedDeltaTime), {});
    }
}

void Behaviour::cancelInvoke() { Engine::current().routines().cancel(*this, {}); }

void Behaviour::cancelInvoke(std::string_view operation) {
    // An empty name reaches the scheduler as "cancel everything", as in the overload above, so it
    // is stopped here.
    if (!operation.empty()) Engine::current().routines().cancel(*this, operation);
}

bool Behaviour::isInvoking(std::string_view operation) const {
    return Engine::current().routines().isScheduled(*this, operation);
}

}  // namespace engine
