#pragma once
// The showroom camera circling the vehicle: a one-finger drag turns it (at most 2 x cameraRotateSpeed
// degrees a frame) and narrows the lens to 50 degrees; let go, it drifts back to a slow turn and 60 degrees.

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class SelectionCamMovemoment : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> vehicleRoot;  // the pivot
    float cameraRotateSpeed = 5;
    float x = 0;  // degrees turned a frame

    static void reflect(engine::TypeBuilder<SelectionCamMovemoment>& b);

protected:
    void update() override;
};

}  // namespace game
