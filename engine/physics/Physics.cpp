/*
 * Forwards the static queries and gravity calls to the PhysicsWorld of the engine that is current
 * at the moment of the call, so no world pointer is kept between calls.
 */
#include "engine/physics/Physics.h"

#include "engine/frame/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

PhysicsWorld& Physics::world() { return Engine::current().physics(); }

Vec3 Physics::gravity() { return world().gravity(); }

void Physics::setGravity(const Vec3& gravity) { world().setGravity(gravity); }

bool Physics::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggers triggers) {
    return world().raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                      QueryTriggers triggers) {
    // The hit is computed in full and then dropped, so this overload costs as much as the one that
    // hands it back.
    RaycastHit hit;
    return world().raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                                            QueryTriggers triggers) {
    return world().raycastAll(origin, direction, maxDistance, layerMask, triggers);
}

}  // namespace engine
