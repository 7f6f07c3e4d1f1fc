#include "camera/LookAtCamera_Canvas.h"

#include <glm/geometric.hpp>

#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameObjectsContainer.h"

namespace game {

void LookAtCamera_Canvas::reflect(engine::TypeBuilder<LookAtCamera_Canvas>& b) {
    b.field("cameraToLookAt", &LookAtCamera_Canvas::cameraToLookAt);
}

void LookAtCamera_Canvas::awake() {
    if (GameObjectsContainer* objects = GameObjectsContainer::Instance()) cameraToLookAt = objects->playerMainCamera;
}

void LookAtCamera_Canvas::update() {
    if (!cameraToLookAt) return;
    // A panel is read from its front, which faces -z: it turns its back (+z) away from the camera, so the
    // camera sees it the right way round.
    const engine::Vec3 away = transform().position() - cameraToLookAt->transform().position();
    if (glm::length(away) < 1e-5f) return;
    transform().setRotation(engine::math::lookRotation(glm::normalize(away)));
}

}  // namespace game
