#pragma once
// A gun pickup: remembers which gun was taken (for every controller), shows the fire buttons and goes.

#include <memory>
#include <string>

#include "core/GameEvent.h"
#include "engine/frame/Statics.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class Gun : public engine::Behaviour {
public:
    // Number of the gun taken last; shared by all guns and controllers, kept for the life of the process.
    static inline engine::Static<int> gunPickedUp{0};

    std::shared_ptr<GameEvent> eventToTrigger;  // raised on pickup ("GunPicked")
    int gunNo = 0;
    std::string tagToDetect = "Player";

    static void reflect(engine::TypeBuilder<Gun>& b);

protected:
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
