#pragma once
// The health canvas over the player vehicle: the bar shows for 1 second after the last hit.

#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Image.h"

namespace game {

class HealthCanvasHandler : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> healthBar;
    engine::Ref<engine::Transform> childCanvas;  // the first canvas among its children, taken on creation
    static constexpr float kShowSeconds = 1;

    static void reflect(engine::TypeBuilder<HealthCanvasHandler>& b);

    void Damage();

protected:
    void awake() override;
    // The hide step starts here, on creation and again after a pause: a pause hides the vehicle and with
    // it this canvas, which ends its routine, and the bar would otherwise stay up for good.
    void onEnable() override;

private:
    engine::Routine<> Hide();
    void restartHide();
    engine::RoutineHandle hide_;
};

}  // namespace game
