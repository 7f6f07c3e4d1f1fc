/*
 * Ticks the registered animators and then the particle systems, once per update. Both lists hold
 * Refs rather than owning their items, and entries whose item is gone are swept out on the next
 * add or remove.
 */
#include "engine/anim/AnimationSystem.h"

#include <exception>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/frame/Lifecycle.h"

namespace engine {
namespace {

template <class T>
void addTo(std::vector<Ref<T>>& list, T& item) {
    // Only dead entries are cleared here, so a second add without a remove between would tick the
    // item twice per frame.
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
    list.emplace_back(&item);
}

template <class T>
void removeFrom(std::vector<Ref<T>>& list, T& item) {
    std::erase_if(list, [&](const Ref<T>& r) { return !r || r.get() == &item; });
}

// Walks a copy: an animation event may enable or disable others.
template <class T, class F>
void each(const std::vector<Ref<T>>& list, const char* what, F&& call) {
    const auto copy = list;
    for (const auto& ref : copy) {
        T* item = ref.get();
        // Skips items that an earlier callback destroyed or disabled; ones added during the walk
        // wait for the next update.
        if (!item || !item->isActiveAndEnabled()) continue;
        try {
            call(*item);
        } catch (...) {
            // One item's exception is reported and the rest still run.
            reportCallbackError(item, what, std::current_exception());
        }
    }
}

}  // namespace

void AnimationSystem::add(Animator& animator) { addTo(animators_, animator); }
void AnimationSystem::remove(Animator& animator) { removeFrom(animators_, animator); }
void AnimationSystem::add(ParticleSystem& particles) { addTo(particles_, particles); }
void AnimationSystem::remove(ParticleSystem& particles) { removeFrom(particles_, particles); }

void AnimationSystem::update(float scaledDelta, float unscaledDelta) {
    each(animators_, "animator", [&](Animator& a) { a.tick(scaledDelta, unscaledDelta); });
    each(particles_, "particles", [&](ParticleSystem& p) { p.simulate(scaledDelta); });
}

}  // namespace engine
