#pragma once
// Scene props that turn or move their object every frame.

#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

// Turns about its own z axis by speed x 15 degrees a second.
class ZSpinner : public engine::Behaviour {
public:
    int speed = 0;
    static void reflect(engine::TypeBuilder<ZSpinner>& b);

protected:
    void update() override;
};

class rotator_Circle : public ZSpinner {
public:
    static void reflect(engine::TypeBuilder<rotator_Circle>& b);
};

// Turns about its own vertical axis by 2 degrees a frame.
class carrotate : public engine::Behaviour {
protected:
    void update() override;
};

// Circles about the vertical axis through `Player`: 30 degrees a second on level 5, 65 elsewhere (also in
// a scene without a game manager).
class CameraOrbit : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> Player;
    static void reflect(engine::TypeBuilder<CameraOrbit>& b);
    [[nodiscard]] static float degreesPerSecond();

protected:
    void update() override;
};

// Moves along its own forward axis at 1 unit a second.
class ForwardMover : public engine::Behaviour {
protected:
    void update() override;
};

// A designer curve: values at times, straight lines between, held beyond the ends.
struct FloatCurve {
    std::vector<engine::Vec2> keys;  // (time, value), by time
    static void reflect(engine::TypeBuilder<FloatCurve>& b);
    [[nodiscard]] float evaluate(float time) const;
};

// Yaw grows by curve(time) x speed each frame; pitch and roll are held at 0.
class CurveYawRotator : public engine::Behaviour {
public:
    FloatCurve curve;
    float speed = 1;
    float time = 0;
    static void reflect(engine::TypeBuilder<CurveYawRotator>& b);

protected:
    void update() override;
};

// Turns by `rot` degrees (Euler) a frame.
class ParticleRotator : public engine::Behaviour {
public:
    engine::Vec3 rot{0};
    engine::Ref<engine::Transform> m_Transform;
    static void reflect(engine::TypeBuilder<ParticleRotator>& b);

protected:
    void start() override;
    void update() override;
};

// Blends its rotation toward none by `timeToNormalize` a frame; 1 or more sets it straight.
class NormalizeRotation : public engine::Behaviour {
public:
    float timeToNormalize = 2;
    static void reflect(engine::TypeBuilder<NormalizeRotation>& b);

protected:
    void update() override;
};

}  // namespace game
