/*
 * Pushes a rigid body along its forward axis when input asks for it and its speed is under the
 * cap. The mode decides which callback acts: Impulse answers a key press in the frame update,
 * Acceleration a held key in the physics step.
 */
#include "vehicle/nitro/VehicleNitro.h"

#include "engine/math/Math.h"

#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void VehicleNitro::reflect(engine::TypeBuilder<VehicleNitro>& b) {
    using V = VehicleNitro;
    b.field("mode", &V::mode)
        .field("value", &V::value)
        .field("maxVelocity", &V::maxVelocity)
        .field("key", &V::key)
        .field("padKey", &V::padKey)
        .field("m_rigidbody", &V::m_rigidbody);
}

void VehicleNitro::onEnable() {
    if (!m_rigidbody) m_rigidbody = getComponent<engine::Rigidbody>();
}

// Measures the whole velocity, so falling or sliding counts too. m_rigidbody must be set, which
// both callers check first.
bool VehicleNitro::belowCap() const { return glm::length(m_rigidbody->velocity()) < maxVelocity; }

bool VehicleNitro::held() const { return engine::Input::getKey(key) || engine::Input::getKey(padKey); }

bool VehicleNitro::pressed() const { return engine::Input::getKeyDown(key) || engine::Input::getKeyDown(padKey); }

void VehicleNitro::update() {
    if (!m_rigidbody || mode != Mode::Impulse) return;
    if (pressed() && belowCap()) {
        m_rigidbody->addForce(m_rigidbody->transform().forward() * value, engine::ForceMode::VelocityChange);
    }
}

void VehicleNitro::fixedUpdate() {
    if (!m_rigidbody || mode != Mode::Acceleration) return;
    if (held() && belowCap()) {
        m_rigidbody->addForce(m_rigidbody->transform().forward() * value, engine::ForceMode::Acceleration);
    }
}

}  // namespace game
