#pragma once
// The on-screen steering wheel: dragged round by a pointer, it springs back to centre when released and
// writes its angle as the steering value into the input hub.

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class InputManager;

class Steeringwheel : public engine::Behaviour {
public:
    // Drags this close to the centre give no usable angle and are ignored.
    static constexpr float kDeadRadius = 20;

    engine::Ref<engine::ui::Graphic> UI_Element;  // the wheel image that is touched and rotated
    engine::Ref<engine::Transform> rectT;         // taken from UI_Element on the first frame
    engine::Vec2 centerPoint{0, 0};               // screen pixels, taken at each press
    float maximumSteeringAngle = 200;             // degrees that mean full lock
    float wheelReleasedSpeed = 200;               // degrees per second back to centre
    float wheelAngle = 0;
    float wheelPrevAngle = 0;
    engine::Ref<InputManager> inp;
    bool wheelBeingHeld = false;

    static void reflect(engine::TypeBuilder<Steeringwheel>& b);

    [[nodiscard]] float GetAngle() const { return wheelAngle; }
    [[nodiscard]] float GetClampedValue() const { return wheelAngle / maximumSteeringAngle; }

    void PressEvent(const engine::ui::PointerEvent& e);
    void DragEvent(const engine::ui::PointerEvent& e);
    void ReleaseEvent(const engine::ui::PointerEvent& e);

protected:
    void start() override;
    void update() override;
};

}  // namespace game
