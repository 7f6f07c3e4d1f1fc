#pragma once
// Gives its object's rigid body one vertical impulse of -speed each time it is enabled (the default
// -500 throws it up).

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class AdForceDownward : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> rb;  // of the same object
    float speed = -500;

    static void reflect(engine::TypeBuilder<AdForceDownward>& b);

protected:
    void onEnable() override;
};

}  // namespace game
