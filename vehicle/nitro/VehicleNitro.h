#pragma once
// A simpler nitro: its key (or the pad's button) only, capped by speed, no meter.

#include "engine/input/KeyCode.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/nitro/VehicleNitro1.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class VehicleNitro : public engine::Behaviour {
public:
    using Mode = VehicleNitro1::Mode;

    Mode mode = Mode::Acceleration;
    float value = 10;        // acceleration, or velocity change per key press in Impulse mode
    float maxVelocity = 50;  // no push at or above this speed
    engine::KeyCode key = engine::KeyCode::N;
    engine::KeyCode padKey = engine::KeyCode::GamepadB;  // the same on a gamepad
    engine::Ref<engine::Rigidbody> m_rigidbody;          // taken when enabled

    static void reflect(engine::TypeBuilder<VehicleNitro>& b);

protected:
    void onEnable() override;
    void update() override;
    void fixedUpdate() override;

private:
    [[nodiscard]] bool belowCap() const;
    [[nodiscard]] bool held() const;
    [[nodiscard]] bool pressed() const;
};

}  // namespace game
