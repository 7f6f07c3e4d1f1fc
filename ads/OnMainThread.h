#pragma once
// SDK handlers that run whole on the main thread. The SDKs call them from their own threads; each call is
// posted to the engine's main-thread queue and runs there, in arrival order, for as long as its owner
// lives (a handler of a destroyed adapter is dropped).

#include <tuple>
#include <utility>

#include "engine/frame/Engine.h"
#include "engine/object/Ref.h"

namespace game {

template <class T, class F>
[[nodiscard]] auto onMainThread(T& owner, F handler) {
    engine::MainThreadQueue* queue = &engine::Engine::current().mainThread();
    engine::Ref<T> ref(&owner);
    return [queue, ref, handler](auto... args) {
        queue->post([ref, handler, args = std::make_tuple(std::move(args)...)]() {
            if (T* self = ref.get()) std::apply([&](const auto&... a) { handler(*self, a...); }, args);
        });
    };
}

}  // namespace game
