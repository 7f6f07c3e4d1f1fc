#pragma once
// Keeps a world-space panel (a health bar over a vehicle) facing the gameplay camera.

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace game {

class LookAtCamera_Canvas : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> cameraToLookAt;
    static void reflect(engine::TypeBuilder<LookAtCamera_Canvas>& b);

protected:
    void awake() override;
    void update() override;
};

}  // namespace game
