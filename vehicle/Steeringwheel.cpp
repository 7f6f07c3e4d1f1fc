/*
 * Turns pointer movement around the wheel image into a steering value. On the first frame it hooks
 * press, drag and release listeners onto the image's event trigger. A press fixes the centre and
 * the starting angle, drags add angle differences to wheelAngle, and a release lets the frame
 * update unwind it. The update also rotates the image and passes the angle to the input hub each
 * frame, held or not.
 */
#include "vehicle/Steeringwheel.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RectTransform.h"
#include "vehicle/InputManager.h"

namespace game {

namespace {

// Unsigned angle in degrees between screen up and the direction d.
float angleFromUp(engine::Vec2 d) {
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len < 1e-5f) return 0;
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const float c = std::clamp(d.y / len, -1.0f, 1.0f);
    return std::acos(c) * 180.0f / 3.14159265358979f;
}

// Where the wheel's pivot is on the screen.
engine::Vec2 screenPivot(const engine::ui::Graphic& element) {
    engine::ui::RectTransform* rect = element.rectTransform();
    if (!rect) {
        const engine::Vec3 p = element.transform().position();
        return {p.x, p.y};
    }
    const engine::ui::Rect r = rect->screenRect();
    // The pivot is a fraction of the rectangle: a left edge at 100, width 200 and pivot 0.5 give x
    // = 200.
    return r.min + r.size() * rect->pivot;
}

}  // namespace

void Steeringwheel::reflect(engine::TypeBuilder<Steeringwheel>& b) {
    using S = Steeringwheel;
    b.field("UI_Element", &S::UI_Element)
        .field("maximumSteeringAngle", &S::maximumSteeringAngle)
        .field("wheelReleasedSpeed", &S::wheelReleasedSpeed)
        .field("inp", &S::inp);
}

void Steeringwheel::start() {
    if (!inp) {
        inp = InputManager::Instance();
        if (!inp) engine::Log::error("Steeringwheel on '" + gameObject().name() + "' has no InputManager to steer");
    }
    if (!UI_Element) {
        engine::Log::error("Steeringwheel on '" + gameObject().name() + "' has no UI_Element");
        return;
    }
    rectT = &UI_Element->transform();
    engine::GameObject& element = UI_Element->gameObject();
    auto* trigger = element.getComponent<engine::ui::EventTrigger>();
    if (!trigger) trigger = &element.addComponent<engine::ui::EventTrigger>();
    // Handles, not raw pointers: the wheel may go before its image does.
    engine::Ref<Steeringwheel> self(this);
    engine::Ref<engine::ui::EventTrigger> source(trigger);
    auto forward = [self, source](void (Steeringwheel::*handler)(const engine::ui::PointerEvent&)) {
        return [self, source, handler] {
            // The listener takes no arguments, so the event is read from the trigger, and the call
            // is dropped if the wheel, trigger or event is gone.
            if (!self || !source || !source->currentEvent()) return;
            (self.get()->*handler)(*source->currentEvent());
        };
    };
    trigger->on(engine::ui::EventTriggerType::PointerDown).addListener(forward(&Steeringwheel::PressEvent));
    trigger->on(engine::ui::EventTriggerType::Drag).addListener(forward(&Steeringwheel::DragEvent));
    trigger->on(engine::ui::EventTriggerType::PointerUp).addListener(forward(&Steeringwheel::ReleaseEvent));
}

void Steeringwheel::PressEvent(const engine::ui::PointerEvent& e) {
    wheelBeingHeld = true;
    centerPoint = screenPivot(*UI_Element);
    wheelPrevAngle = angleFromUp(e.position - centerPoint);
}

void Steeringwheel::DragEvent(const engine::ui::PointerEvent& e) {
    const engine::Vec2 d = e.position - centerPoint;
    const float a = angleFromUp(d);
    if (std::sqrt(d.x * d.x + d.y * d.y) > kDeadRadius) {
        // The angle from up is unsigned, so a clockwise turn raises it on the right and lowers it
        // on the left. Going from 30 to 50 degrees on the right adds 20; going from 50 to 30 on
        // the left also adds 20.
        if (e.position.x > centerPoint.x) {
            wheelAngle += a - wheelPrevAngle;
        } else {
            wheelAngle -= a - wheelPrevAngle;
        }
    }
    wheelAngle = std::clamp(wheelAngle, -maximumSteeringAngle, maximumSteeringAngle);
    // Updated inside the dead radius too, so leaving it does not add the whole skipped angle at
    // once.
    wheelPrevAngle = a;
}

void Steeringwheel::ReleaseEvent(const engine::ui::PointerEvent& e) {
    DragEvent(e);
    wheelBeingHeld = false;
}

void Steeringwheel::update() {
    if (!wheelBeingHeld && std::abs(wheelAngle) > 1e-6f) {
        const float step = wheelReleasedSpeed * engine::Time::deltaTime();
        // The last partial step lands on zero instead of swinging past it: at 200 degrees per
        // second and 0.02 s the step is 4, so 3 degrees left become 0.
        if (std::abs(wheelAngle) > step) {
            wheelAngle -= std::copysign(step, wheelAngle);
        } else {
            wheelAngle = 0;
        }
    }
    if (rectT) rectT->setLocalEulerAngles({0, 0, -wheelAngle});
    // maximumSteeringAngle must not be zero; with 200, a wheel at -100 degrees steers -0.5.
    if (inp) inp->steer = wheelAngle / maximumSteeringAngle;
}

}  // namespace game
