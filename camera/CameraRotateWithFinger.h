#pragma once
// A turntable: the pivot spins by itself, or follows horizontal drags of the primary pointer (a drag of 50
// pixels turns it 10 degrees), and the displayed model follows the pivot smoothly. CameraRotateWithFinger
// and CarSelectionRotation are the same behaviour under the two names the scenes use.

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class CameraRotateWithFinger : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> MonsterObj;    // the displayed model
    engine::Ref<engine::Transform> targetcamera;  // the pivot
    float speed = 0;                              // degrees a second of self-spin
    engine::Vec2 prevPos{0, 0};

    static void reflect(engine::TypeBuilder<CameraRotateWithFinger>& b);

protected:
    void update() override;
};

class CarSelectionRotation : public CameraRotateWithFinger {
public:
    static void reflect(engine::TypeBuilder<CarSelectionRotation>& b);
};

}  // namespace game
