#pragma once
// Marks a nitro canister (tagged "Nos") as used when it enters the trigger, and fills the nitro meter
// image 5 seconds later.

#include <memory>

#include "engine/object/Behaviour.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class Nos : public engine::Behaviour {
public:
    static constexpr float kRefillDelay = 5;

    std::shared_ptr<engine::Material> activmat;  // the look of a used canister
    bool once = false;                           // a canister was taken
    bool once1 = false;                          // its refill is scheduled

    static void reflect(engine::TypeBuilder<Nos>& b);

    // The scheduled refill: clears both flags and fills the meter image.
    void wait();

protected:
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
