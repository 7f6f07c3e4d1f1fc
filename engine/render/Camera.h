#pragma once
// A view into the scenes: perspective projection from its object's pose. The front-end draws every active
// camera in depth order; game code reads and sets the field of view.

#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0;  // higher draws later (on top)
    Color backgroundColor{0.45f, 0.62f, 0.85f, 1.0f};

    static void reflect(TypeBuilder<Camera>& b);

    // The camera with the tag "MainCamera" that is active and enabled, or any active camera.
    [[nodiscard]] static Camera* main();

    [[nodiscard]] Mat4 viewMatrix() const;  // world to camera space (+z forward)
    [[nodiscard]] Mat4 projectionMatrix(float aspect) const;
    // Screen points are in pixels of a screen of the given size, origin bottom-left, z = distance.
    [[nodiscard]] Vec3 worldToScreenPoint(const Vec3& world, Vec2 screenSize) const;
    [[nodiscard]] Ray screenPointToRay(Vec2 screenPoint, Vec2 screenSize) const;
};

}  // namespace engine
