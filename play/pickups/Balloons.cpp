/*
 * Moves the balloon a bounded step toward its waypoint every frame and picks another at random on
 * arrival. start() sets m_Transform and the first waypoint; while either is unset, update() does
 * nothing.
 */
#include "play/pickups/Balloons.h"

#include <glm/geometric.hpp>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/math/Math.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

namespace {
constexpr float kArrived = 1e-5f;  // the platform's vector equality tolerance
}

void Balloons::reflect(engine::TypeBuilder<Balloons>& b) {
    b.field("waypoints", &Balloons::waypoints)
        .field("currentWaypoint", &Balloons::currentWaypoint)
        .field("m_Transform", &Balloons::m_Transform)
        .field("speed", &Balloons::speed);
}

void Balloons::start() {
    m_Transform = &transform();
    pickWaypoint();
}

void Balloons::update() {
    if (!m_Transform || !currentWaypoint) return;
    // Read anew each frame, so a waypoint that moves is followed.
    const engine::Vec3 target = currentWaypoint->position();
    // The step stops at the target instead of passing it; at speed 50 and a frame of 0.02 s it is
    // at most 1 unit.
    const engine::Vec3 now = engine::math::moveTowards(m_Transform->position(), target,
                                                       static_cast<float>(speed) * engine::Time::deltaTime());
    m_Transform->setPosition(now);
    if (glm::distance(now, target) < kArrived) pickWaypoint();
}

void Balloons::pickWaypoint() {
    // With no children to choose from, a waypoint set earlier stays the target and no error is
    // logged.
    if (!waypoints || waypoints->childCount() == 0) {
        if (!currentWaypoint) engine::Log::error("Balloons '" + gameObject().name() + "': no waypoints to drift to");
        return;
    }
    // The same waypoint can come up twice in a row; the balloon then stays there until the next
    // update draws again.
    const int index = engine::Engine::current().random().range(0, waypoints->childCount());
    currentWaypoint = &waypoints->child(index);
}

}  // namespace game
