#pragma once
// A camera orbiting a target at a held pitch, turning by itself, with scroll-wheel zoom (the menu backdrop).

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class RotateCam : public engine::Behaviour {
public:
    float x = 0;  // yaw, degrees
    float y = 9;  // pitch, degrees
    float dist = 0;
    engine::Ref<engine::Transform> target;
    float distance = 10;
    float xSpeed = 5;  // degrees a second
    float ySpeed = 2.5f;
    float distSpeed = 10;
    float yMinLimit = -20, yMaxLimit = 80;
    float distMinLimit = 5, distMaxLimit = 50;
    float orbitDamping = 4, distDamping = 4;

    static void reflect(engine::TypeBuilder<RotateCam>& b);

    // Brings `angle` into min..max the way the orbit needs it: 350 in -20..80 is -10.
    [[nodiscard]] static float ClampAngle(float angle, float min, float max);

protected:
    void awake() override;
    void start() override;
    void fixedUpdate() override;
};

}  // namespace game
