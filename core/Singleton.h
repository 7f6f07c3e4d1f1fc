#pragma once
// Base of the process-wide behaviours (the ad and promotion controllers, the data container): one instance,
// reached through Instance(); with dontDestroyOnLoad it is detached from its parent and survives scene loads.

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

template <class T>
class Singleton : public engine::Behaviour {
public:
    bool dontDestroyOnLoad = false;

    static inline InstanceSlot<T> instance{};

    [[nodiscard]] static T* Instance() { return instanceOf(instance); }

    // Registers the base's designer field on a derived type.
    template <class B>
    static void reflectSingleton(B& builder) {
        builder.field("dontDestroyOnLoad", &Singleton<T>::dontDestroyOnLoad);
    }

protected:
    // Derived types do their own creation work here; it runs only for the instance that was kept.
    virtual void singletonAwake() {}

    void awake() final {
        if (!claimInstance(instance, static_cast<T&>(*this))) return;
        if (dontDestroyOnLoad) {
            transform().setParent(nullptr);
            engine::dontDestroyOnLoad(gameObject());
        }
        singletonAwake();
    }
};

}  // namespace game
