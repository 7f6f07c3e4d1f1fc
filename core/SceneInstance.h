#pragma once
// The single-instance slot of a scene behaviour: the first object of the class to wake claims the slot, a
// later one destroys its own scene object, and the accessor finds one in the open scenes when the slot is
// empty. A slot whose object was destroyed reads as empty, so the next gameplay scene fills it again.

#include "engine/frame/Engine.h"
#include "engine/frame/Statics.h"
#include "engine/object/Ref.h"
#include "engine/scene/Find.h"

namespace game {

template <class T>
using InstanceSlot = engine::Static<engine::Ref<T>>;

// Claims the slot for `self`; false (and its scene object queued for destruction) when another holds it.
template <class T>
bool claimInstance(InstanceSlot<T>& slot, T& self) {
    T* held = slot.get().get();
    if (held && held != &self) {
        engine::destroy(&self.gameObject());
        return false;
    }
    slot = engine::Ref<T>(&self);
    return true;
}

// The slot's object, or the first one of the class in the open scenes (stored in the slot), or nullptr.
template <class T>
T* instanceOf(InstanceSlot<T>& slot) {
    if (T* held = slot.get().get()) return held;
    T* found = engine::findObjectOfType<T>();
    if (found) slot = engine::Ref<T>(found);
    return found;
}

}  // namespace game
