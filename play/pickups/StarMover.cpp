/*
 * Flies one icon from activation to arrival: enabling puts it at the start in full size, and each
 * frame then covers a share of the way left, so it slows down as it gets near.
 */
#include "play/pickups/StarMover.h"

#include <glm/geometric.hpp>

#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/pickups/UiPosition.h"

namespace game {

namespace {
constexpr float kShrinkWithin = 1;  // the icon shrinks over its last unit of way
constexpr float kArrivedWithin = 0.2f;
}  // namespace

void StarMover::reflect(engine::TypeBuilder<StarMover>& b) {
    b.field("startPosition", &StarMover::startPosition)
        .field("endPosition", &StarMover::endPosition)
        .field("speed", &StarMover::speed)
        .field("distanceRemaining", &StarMover::distanceRemaining);
}

void StarMover::onEnable() {
    // The last flight ended with the icon shrunk below 0.2, so a reused icon needs its size back.
    transform().setLocalScale({1, 1, 1});
    if (startPosition) pickups::setUiPosition(transform(), pickups::uiPosition(*startPosition));
}

void StarMover::update() {
    if (!startPosition || !endPosition) return;
    const engine::Vec3 target = pickups::uiPosition(*endPosition);
    // At speed 1 and a frame of 0.02 s, 100 units of way shrink to 98.
    const engine::Vec3 now =
        engine::math::lerp(pickups::uiPosition(transform()), target, speed * engine::Time::deltaTime());
    pickups::setUiPosition(transform(), now);
    distanceRemaining = glm::distance(now, target);
    // The distance itself is the scale: 0.5 units away means half size.
    if (distanceRemaining < kShrinkWithin) {
        transform().setLocalScale({distanceRemaining, distanceRemaining, distanceRemaining});
    }
    if (distanceRemaining < kArrivedWithin) gameObject().setActive(false);
}

}  // namespace game
