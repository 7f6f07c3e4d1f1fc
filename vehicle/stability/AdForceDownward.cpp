/*
 * Looks the body up afresh on each enable, replacing an rb set beforehand; an object without one
 * gets no impulse.
 */
#include "vehicle/stability/AdForceDownward.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void AdForceDownward::reflect(engine::TypeBuilder<AdForceDownward>& b) {
    b.field("rb", &AdForceDownward::rb).field("speed", &AdForceDownward::speed);
}

void AdForceDownward::onEnable() {
    rb = getComponent<engine::Rigidbody>();
    if (rb) rb->addForce(engine::Vec3(0, -speed, 0), engine::ForceMode::Impulse);
}

}  // namespace game
