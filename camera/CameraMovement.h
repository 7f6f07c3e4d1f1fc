#pragma once
// A free drag-orbit: dragging the pointer turns the camera around its target, which it keeps in view at
// distanceToTarget.

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/render/Camera.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class CameraMovement : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::Transform> target;
    float distanceToTarget = 10;
    engine::Vec2 previousPosition{0, 0};  // viewport coordinates, 0..1

    static void reflect(engine::TypeBuilder<CameraMovement>& b);

protected:
    void update() override;
};

}  // namespace game
