#pragma once
// Components live on a scene object. Behaviours are the components the frame calls every frame.

#include <string>

#include "engine/object/ComponentCast.h"
#include "engine/object/Object.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct TypeInfo;

class Component : public Object {
public:
    [[nodiscard]] GameObject& gameObject() const noexcept { return *owner_; }
    [[nodiscard]] Transform& transform() const noexcept;
    [[nodiscard]] const std::string& tag() const noexcept;
    [[nodiscard]] bool compareTag(std::string_view tag) const noexcept;

    // Enabled flag: only meaningful for components that can be switched off; disabling a behaviour keeps
    // its routines running but stops its callbacks.
    [[nodiscard]] bool enabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    [[nodiscard]] bool isActiveAndEnabled() const noexcept { return registered_; }

    // The registered type of this component, set when it is created through the registry or added by type.
    [[nodiscard]] const TypeInfo* typeInfo() const noexcept { return type_; }
    [[nodiscard]] std::string typeName() const;

    template <class T>
    T* getComponent() const;

    // This component as a T (a dynamic_cast answered from a per-type table once it is on an object).
    template <class T>
    [[nodiscard]] T* as() noexcept {
        return dynamicType_ ? dynamicType_->cast<T>(this) : dynamic_cast<T*>(this);
    }

protected:
    // Lifecycle: creation (once, when the object is first active), enabled, disabled, destroyed.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class Lifecycle;
    friend class TypeRegistry;

    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    const detail::DynamicType* dynamicType_ = nullptr;  // set once it is on an object, fully made
    bool enabled_ = true;
    bool awoken_ = false;
    bool registered_ = false;  // onEnable ran and onDisable has not
    bool destroyQueued_ = false;
};

}  // namespace engine
