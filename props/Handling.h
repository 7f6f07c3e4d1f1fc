#pragma once
// A driver's hands and feet pinned to the wheel and pedals in the animator's IK pass, and the desktop's
// handling aid that picks up an object with the pointer.

#include "engine/anim/Animator.h"
#include "engine/frame/Statics.h"
#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace game {

class AnimatorIK : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> leftHandPos, rightHandPos, leftFootPos, rightFootPos;
    bool isAnimatorIK = true;
    static void reflect(engine::TypeBuilder<AnimatorIK>& b);

protected:
    void onAnimatorIK(int layerIndex) override;
};

// Left Alt and the secondary button pick the object up and carry it at its distance from the camera;
// letting go drops it. Left Alt with the "Horizontal" and "Vertical" axes turns it.
class Nl_DragObject : public engine::Behaviour {
public:
    static inline engine::Static<engine::Ref<engine::Camera>> Cam{};
    static constexpr float kTurnSpeed = 100;  // degrees a second
    static void reflect(engine::TypeBuilder<Nl_DragObject>& b);
    [[nodiscard]] bool held() const noexcept { return held_; }

protected:
    void update() override;
    void fixedUpdate() override;

private:
    [[nodiscard]] engine::Camera* camera() const;
    void drop();
    bool held_ = false;
    float distance_ = 0;
    engine::Vec3 grabOffset_{0};
};

}  // namespace game
