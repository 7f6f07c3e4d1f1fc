/*
 * Gives callers a set of static functions without state of their own; by default a ray has no
 * length limit, looks at all layers and passes through triggers.
 */
#pragma once
// Game-facing physics queries in the usual engine spelling; they use the running engine's world.

#include <vector>

#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsWorld;

class Physics {
public:
    [[nodiscard]] static Vec3 gravity();
    static void setGravity(const Vec3& gravity);

    // `hit` is written only when the result is true; on a miss it keeps what the caller had in it.
    static bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = kInfiniteDistance, int layerMask = kAllLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore);
    [[nodiscard]] static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfiniteDistance,
                                      int layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
    // Sorted by distance, nearest first; empty on a miss or for a direction without length.
    [[nodiscard]] static std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                                            float maxDistance = kInfiniteDistance,
                                                            int layerMask = kAllLayers,
                                                            QueryTriggers triggers = QueryTriggers::Ignore);

    [[nodiscard]] static PhysicsWorld& world();
};

}  // namespace engine
